#pragma once
// Why a raw input's guess, among the candidates of the model given beside -s auto or
// --guess (-f, --offset, --stride, --frame), has none.

#include <optional>
#include <string>
#include <vector>

#include "formats/guess/given_model.hpp"
#include "formats/guess/input_guess.hpp"
#include "formats/layouts.hpp"

namespace rgbconv {

// "photo.raw: --offset 5000 leaves no pixels: the file holds 4000 bytes": the reason
// that no candidate of the files `names`, guessed as `found` and in the layout `named`
// where the name gives one, agrees with `given`.
std::string no_candidate_reason(const input_guess& found, const std::vector<std::string>& names,
                                std::optional<layout> named, const given_model& given);

// "-f rgba --stride 2560": the options that gave the model.
std::string given_options(const given_model& given);

}  // namespace rgbconv
