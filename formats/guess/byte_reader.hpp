#pragma once
// How the size guess reads its input: through a function, so that it can be given
// bytes in memory as well as files.

#include <cstddef>
#include <cstdint>
#include <functional>

#include "formats/result.hpp"

namespace rgbconv {

// Fills `size` bytes from `offset` of the input's file `file` (0 for a layout of one
// file, the channel for the plane files).
using byte_reader = std::function<failure(std::size_t file, std::uint64_t offset, unsigned char* to, std::size_t size)>;

}  // namespace rgbconv
