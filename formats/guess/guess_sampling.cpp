// The neighbours of the sampled pixels of a candidate, and the reads that fetch them
// (guess_sampling.hpp).

#include "formats/guess/guess_sampling.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>

#include "formats/files/file_io.hpp"
#include "formats/guess/format_guess.hpp"

namespace rgbconv {

std::size_t candidate_layout::file(std::size_t k) const
{
    return format ? 0 : record_of(kind).place(g, 0, 0, k).file;
}

std::uint64_t candidate_layout::offset(std::uint64_t r, std::uint64_t c, std::size_t k) const
{
    if (format)
        return (r * g.width + c) * format->pixel_bytes() + telling_byte(*format, k);
    return record_of(kind).place(g, r, c, k).offset;
}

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

namespace {

// The samples of each pixel, read as bytes: the 8-bit channels of every raw layout.
constexpr std::size_t channels = rgb24.channels();
static_assert(rgb24.sample_bytes == 1 && channels <= most_channels);

// The bytes from a sample of channel k to the one on its right, in its file.
std::uint64_t column_step(const candidate_layout& at, std::size_t k)
{
    return at.offset(0, 1, k) - at.offset(0, 0, k);
}

// The columns of a run of one row, from the first to the last.
struct row_run {
    std::uint64_t first;
    std::uint64_t last;
};

// The repeats along one run: each sample against the one d columns to its left, where
// that lies in the columns read, and for d = 0 against the one above, so that the runs
// looked at for repeats are compared with themselves.
constexpr std::uint64_t repeat_every = 4;  // of the runs, as a look at repeats costs a sum for each period
constexpr std::uint64_t repeat_columns = 128;  // of each run looked at for repeats

void sum_repeats(const unsigned char* const* bytes, const std::uint64_t* steps, row_run read, row_run run,
                 neighbour_sums& sums)
{
    for (std::size_t k = 0; k < channels; ++k) {
        const unsigned char* above = bytes[2 * k];
        const unsigned char* row = bytes[2 * k + 1];
        const std::uint64_t step = steps[k];
        for (std::uint64_t d = 0; d <= longest_repeat; ++d) {
            if (d > 0 && run.last < read.first + d)
                break;
            const unsigned char* to = d == 0 ? above : row;
            double sum = 0;
            const std::uint64_t from = std::max(run.first, read.first + d);
            const std::uint64_t last = std::min(run.last, from + repeat_columns - 1);
            for (std::uint64_t c = from; c <= last; ++c)
                sum += std::abs(row[(c - read.first) * step] - to[(c - d - read.first) * step]);
            sums.repeat[d] += sum;
            sums.repeat_samples[d] += last + 1 - from;
        }
    }
}

// Every column counts, the first and the last too: a narrow candidate sampled only
// within its edges would see a few columns of a wide picture's, and a pattern whose
// period they share could hide what lies between them. Where a column has no neighbour
// on one side, the one on the other side stands for it.
failure sum_rows(const candidate_layout& at, std::uint64_t target, extent_reader& reader, neighbour_sums& sums,
                 bool repeats)
{
    const std::uint64_t width = at.g.width;
    const std::uint64_t height = at.g.height;
    if (width < 2 || height < 2)
        return {};
    // About sqrt(target) / 4 rows, each a run of four times as many columns: each row
    // costs a read or more.
    constexpr std::uint64_t shortest_run = 16;
    const std::uint64_t rows_wanted =
        std::min(height - 1, std::max<std::uint64_t>(4, static_cast<std::uint64_t>(std::sqrt(static_cast<double>(target)) / 4)));
    const std::uint64_t columns = std::min(width, std::max(shortest_run, (target + rows_wanted - 1) / rows_wanted));
    const std::uint64_t rows = std::min(height - 1, (target + columns - 1) / columns);
    std::uint64_t steps[most_channels];
    for (std::size_t k = 0; k < channels; ++k)
        steps[k] = column_step(at, k);
    // Every run's extents are read at once: for each channel, its run in the row above
    // and in the row, a sample wider each side where the row has one.
    constexpr std::size_t per_run = 2 * channels;
    std::vector<row_run> runs(rows);
    std::vector<row_run> read(rows);  // the columns read of each run's rows
    std::vector<extent> extents(per_run * rows);
    // The rows lie in at most `places` places spread through the picture, a few rows
    // one after another in each where there are more, so that a narrow candidate's many
    // short rows are read in a few reads, not one each.
    constexpr std::uint64_t places = 64;
    const std::uint64_t blocks = std::min(rows, places);
    const std::uint64_t per_block = (rows + blocks - 1) / blocks;
    for (std::uint64_t j = 0; j < rows; ++j) {
        const std::uint64_t block = j / per_block;
        const std::uint64_t start = blocks == 1 ? 0 : block * (height - 1 - per_block) / (blocks - 1);
        const std::uint64_t r = 1 + start + j % per_block;
        // Runs start at columns scattered by the golden ratio, so that no column is favoured.
        const double scatter = std::fmod(0.6180339887 * static_cast<double>(j), 1.0);
        const std::uint64_t first = static_cast<std::uint64_t>(scatter * static_cast<double>(width - columns + 1));
        runs[j] = {first, std::min(first + columns, width) - 1};
        read[j] = {first > 0 ? first - 1 : 0, std::min(runs[j].last + 1, width - 1)};
        for (std::size_t k = 0; k < channels; ++k) {
            extents[per_run * j + 2 * k] = {at.file(k), at.offset(r - 1, read[j].first, k), at.offset(r - 1, read[j].last, k) + 1};
            extents[per_run * j + 2 * k + 1] = {at.file(k), at.offset(r, read[j].first, k), at.offset(r, read[j].last, k) + 1};
        }
    }
    std::vector<const unsigned char*> fetched(extents.size());
    if (failure f = reader.fetch(extents, fetched))
        return f;
    for (std::uint64_t j = 0; j < rows; ++j) {
        const unsigned char* const* bytes = fetched.data() + per_run * j;
        bool copied = true;
        bool flat = true;
        // Sums of whole numbers within a run, the shifted ones twice over, added once.
        std::int64_t above_sum = 0, shifted_twice = 0, left_sum = 0, dips_twice = 0, dip_squares_4 = 0;
        std::int64_t products[most_channels] = {}, squares[most_channels] = {};
        for (std::uint64_t c = runs[j].first; c <= runs[j].last; ++c) {
            const std::uint64_t at = c - read[j].first;
            const std::uint64_t left = (c > 0 ? c - 1 : c + 1) - read[j].first;
            const std::uint64_t right = (c + 1 < width ? c + 1 : c - 1) - read[j].first;
            int change[most_channels];
            int dip_twice = 0;
            for (std::size_t k = 0; k < channels; ++k) {
                const std::uint64_t step = steps[k];
                const unsigned char* above = bytes[2 * k];
                const unsigned char* row = bytes[2 * k + 1];
                const int x = row[at * step];
                const int up = above[at * step];
                const int beside = row[left * step];
                const int shifted = std::abs(x - above[left * step]) + std::abs(x - above[right * step]);
                above_sum += std::abs(x - up);
                shifted_twice += shifted;
                left_sum += std::abs(x - beside);
                dip_twice += 2 * std::abs(x - up) - shifted;
                change[k] = x - up;
                copied = copied && x == up;
                flat = flat && x == beside;
            }
            dips_twice += dip_twice;
            dip_squares_4 += dip_twice * dip_twice;
            for (std::size_t k = 0; k < channels; ++k) {
                products[k] += change[k] * change[(k + 1) % channels];
                squares[k] += change[k] * change[k];
            }
        }
        sums.above += static_cast<double>(above_sum);
        sums.shifted += 0.5 * static_cast<double>(shifted_twice);
        sums.left += static_cast<double>(left_sum);
        sums.dip += 0.5 * static_cast<double>(dips_twice);
        sums.dip_squares += 0.25 * static_cast<double>(dip_squares_4);
        for (std::size_t k = 0; k < channels; ++k) {
            sums.change_products[k] += static_cast<double>(products[k]);
            sums.change_squares[k] += static_cast<double>(squares[k]);
        }
        sums.pixels += runs[j].last + 1 - runs[j].first;
        ++sums.runs;
        sums.copied_runs += copied && !flat;
        if (repeats && j % repeat_every == 0)
            sum_repeats(bytes, steps, read[j], runs[j], sums);
    }
    return {};
}

// The same for a picture of one row or one column, whose only neighbours are those
// along its line; `left` then sums them.
failure sum_line(const candidate_layout& at, std::uint64_t target, extent_reader& reader, neighbour_sums& sums)
{
    const bool one_row = at.g.height == 1;
    const std::uint64_t length = one_row ? at.g.width : at.g.height;
    const auto offset = [&](std::uint64_t i, std::size_t k) { return one_row ? at.offset(0, i, k) : at.offset(i, 0, k); };
    sums.one_line = true;
    if (length < 2)
        return {};
    // The bytes from a sample to the next along the line, in each channel's file.
    std::uint64_t steps[most_channels];
    for (std::size_t k = 0; k < channels; ++k)
        steps[k] = offset(1, k) - offset(0, k);
    const std::uint64_t runs = length - 1 <= target ? 1 : 16;
    const std::uint64_t run = runs == 1 ? length - 1 : target / runs;
    const auto first_of = [&](std::uint64_t j) { return 1 + j * (length - run) / runs; };
    std::vector<extent> extents(channels * runs);
    for (std::uint64_t j = 0; j < runs; ++j)
        for (std::size_t k = 0; k < channels; ++k)
            extents[channels * j + k] = {at.file(k), offset(first_of(j) - 1, k), offset(first_of(j) + run - 1, k) + 1};
    std::vector<const unsigned char*> fetched(extents.size());
    if (failure f = reader.fetch(extents, fetched))
        return f;
    for (std::uint64_t j = 0; j < runs; ++j) {
        const std::uint64_t first = first_of(j);
        const std::uint64_t last = first + run - 1;
        const unsigned char* const* bytes = fetched.data() + channels * j;
        for (std::uint64_t i = first; i <= last; ++i) {
            double change[most_channels];
            for (std::size_t k = 0; k < channels; ++k) {
                const std::uint64_t step = steps[k];
                const std::uint64_t at_i = (i - first + 1) * step;
                change[k] = bytes[k][at_i] - bytes[k][at_i - step];
                sums.left += std::abs(change[k]);
            }
            for (std::size_t k = 0; k < channels; ++k) {
                sums.change_products[k] += change[k] * change[(k + 1) % channels];
                sums.change_squares[k] += change[k] * change[k];
            }
            ++sums.pixels;
        }
    }
    return {};
}

}  // namespace

failure sum_neighbours(const candidate_layout& at, std::uint64_t target, extent_reader& reader, neighbour_sums& sums,
                       bool repeats)
{
    return at.g.width == 1 || at.g.height == 1 ? sum_line(at, target, reader, sums)
                                               : sum_rows(at, target, reader, sums, repeats);
}

}  // namespace rgbconv
