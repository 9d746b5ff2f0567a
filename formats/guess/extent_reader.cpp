// The reads of the size guess's samples, joined where they lie close (guess_sampling.hpp).

#include <algorithm>
#include <numeric>

#include "formats/files/file_io.hpp"
#include "formats/guess/guess_sampling.hpp"

namespace rgbconv {

failure extent_reader::fetch(std::span<const extent> extents, std::span<const unsigned char*> at)
{
    std::vector<std::size_t> order(extents.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return extents[a].file != extents[b].file ? extents[a].file < extents[b].file
                                                  : extents[a].begin < extents[b].begin;
    });
    merged_.clear();
    std::vector<std::size_t> merged_of(extents.size());
    for (const std::size_t i : order) {
        const extent& e = extents[i];
        if (merged_.empty() || merged_.back().file != e.file || e.begin > merged_.back().end + cheap_gap_)
            merged_.push_back(e);
        else
            merged_.back().end = std::max(merged_.back().end, e.end);
        merged_of[i] = merged_.size() - 1;
    }
    // Each read of a page or more lands at its file offset's place within a page, where
    // the kernel copies fastest (file_io.hpp).
    std::vector<std::size_t> start(merged_.size());
    std::size_t bytes = 0;
    std::uint64_t read_bytes = 0;
    for (std::size_t m = 0; m < merged_.size(); ++m) {
        const std::uint64_t size = merged_[m].end - merged_[m].begin;
        const std::size_t in_page = merged_[m].begin % io_page;
        // A read shorter than a page is packed after the one before: the place matters
        // little to it, and a page each would take far more memory than it reads.
        if (size >= io_page)
            bytes = (bytes + io_page - 1) / io_page * io_page + in_page;
        start[m] = bytes;
        bytes = start[m] + size;
        read_bytes += size;
    }
    buffer_.resize(bytes + io_page);
    unsigned char* const area = buffer_.data() + (io_page - reinterpret_cast<std::uintptr_t>(buffer_.data()) % io_page) % io_page;
    for (std::size_t m = 0; m < merged_.size(); ++m)
        if (failure f = read_(merged_[m].file, merged_[m].begin, area + start[m], merged_[m].end - merged_[m].begin))
            return f;
    bytes_read_ += read_bytes;
    for (std::size_t i = 0; i < extents.size(); ++i)
        at[i] = area + start[merged_of[i]] + (extents[i].begin - merged_[merged_of[i]].begin);
    return {};
}

}  // namespace rgbconv
