#pragma once
// Heap byte buffers for images: the driver's working image and the scratch buffers of
// readers and writers. Released by their owner's scope on every path.

#include <cstddef>
#include <cstdlib>
#include <memory>

namespace rgbconv {

struct free_bytes {
    void operator()(unsigned char* bytes) const noexcept { std::free(bytes); }
};

using byte_buffer = std::unique_ptr<unsigned char[], free_bytes>;

// An uninitialised buffer of `size` bytes (an empty one still counts as allocated),
// or null when memory is exhausted. Never throws.
byte_buffer allocate_bytes(std::size_t size) noexcept;

}  // namespace rgbconv
