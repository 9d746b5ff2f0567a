#include "byte_buffer.hpp"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace rgbconv {

namespace {
constexpr std::size_t huge_page_bytes = std::size_t{2} << 20;
}

byte_buffer allocate_bytes(std::size_t size) noexcept
{
    if (size < huge_page_bytes)
        return byte_buffer(static_cast<unsigned char*>(std::malloc(size == 0 ? 1 : size)));

    // A large image touched page by page for the first time spends much of its time in
    // page faults; on huge-page boundaries the kernel can back it with 2 MiB pages.
    const std::size_t rounded = (size + huge_page_bytes - 1) / huge_page_bytes * huge_page_bytes;
    void* bytes = std::aligned_alloc(huge_page_bytes, rounded);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (bytes != nullptr)
        madvise(bytes, rounded, MADV_HUGEPAGE);  // only advice: without huge pages all still works
#endif
    return byte_buffer(static_cast<unsigned char*>(bytes));
}

}  // namespace rgbconv
