#pragma once
// What the parsers of P5/P6 and of P7 headers share (netpbm_header.hpp): the bytes of
// white space, decimal numbers, and the reasons of a header refused.

#include <cstdint>
#include <span>
#include <string>

#include "formats/result.hpp"

namespace rgbconv {

bool netpbm_space(unsigned char ch);

// A header's reading failure, which names no file.
failure netpbm_refused(std::string reason);

// The end of a decimal number of at most 10 digits after its leading zeros that starts
// at `at`, its value in `value`; `at` itself where there is none.
std::size_t netpbm_number(std::span<const unsigned char> bytes, std::size_t at, std::uint64_t& value);

// The first bytes ended inside the header of a `name` file ("PPM"): the file is too
// short, or the header too long.
failure netpbm_ran_out(std::span<const unsigned char> first_bytes, std::uint64_t file_size, const char* name);

// The refusal of a size or largest sample value out of range; none where both fit.
failure netpbm_size_and_maxval(std::uint64_t width, std::uint64_t height, std::uint64_t maxval, const char* name);

}  // namespace rgbconv
