#pragma once
// Numbers as they are typed: a menu choice, a width or a height, and WIDTHxHEIGHT on
// the command line.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "formats/result.hpp"

namespace rgbconv {

// True when the whole word is a decimal integer with an optional sign that fits a
// signed 32-bit integer: "+3", "-0" and "03" are; "12abc", "4,", "0x10" are not.
bool parse_int32(std::string_view word, std::int32_t& value);

// A whole word of digits only that fits 64 bits, as a count of bytes or pictures;
// nothing for "", "+3", "-1" or "5k".
std::optional<std::uint64_t> parse_count(std::string_view word);

struct typed_size {
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// WIDTHxHEIGHT (or WIDTHXHEIGHT), two decimal numbers of digits only, each at most
// 2^31 - 1; or the reason it is not one: "'640' is not a size: give it as WIDTHxHEIGHT, ...".
result<typed_size, std::string> parse_size(const std::string& text);

}  // namespace rgbconv
