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
    // As geometry.hpp places the samples of each layout, its lines `stride` bytes apart.
    const std::uint64_t pixel = format ? format->pixel_bytes() : kind == layout::cpi ? rgb24.pixel_bytes() : 1;
    const std::uint64_t line = stride != 0 ? stride : g.width * pixel;
    if (format)
        return start + r * line + c * pixel + telling_byte(*format, k);
    if (kind == layout::rgb || kind == layout::cli)
        return start + (kind == layout::rgb ? k * g.height + r : rgb24.channels() * r + k) * line + c;
    return start + r * line + c * pixel + (kind == layout::cpi ? k : 0);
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

// The sums of sum_rows in integers, in halves where a mean of two is taken: exactly the
// sums of the doubles it gives, which hold integers and halves far below 2^53. A chunk
// of a run is summed in 32 bits, whose lanes the compiler can vectorise, and added to
// 64-bit totals: chunk_columns keeps the largest sum, of the squared dips, below 2^31.
constexpr std::size_t chunk_columns = 256;

struct run_sums {
    std::int32_t above = 0, shifted_halves = 0, left = 0, dip_halves = 0, dip_quarter_squares = 0;
    std::int32_t products[channels] = {}, squares[channels] = {};
    std::int64_t not_copied = 0;  // samples unlike the one above, over the whole run
    std::int64_t not_flat = 0;    // samples unlike the one on their left
};

struct row_totals {
    std::int64_t above = 0, shifted_halves = 0, left = 0, dip_halves = 0, dip_quarter_squares = 0;
    std::int64_t products[channels] = {}, squares[channels] = {};
};

void add(const run_sums& chunk, row_totals& t)
{
    t.above += chunk.above;
    t.shifted_halves += chunk.shifted_halves;
    t.left += chunk.left;
    t.dip_halves += chunk.dip_halves;
    t.dip_quarter_squares += chunk.dip_quarter_squares;
    for (std::size_t k = 0; k < channels; ++k) {
        t.products[k] += chunk.products[k];
        t.squares[k] += chunk.squares[k];
    }
}

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__linux__)
#define RGBCONV_SUM_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define RGBCONV_SUM_CLONES
#endif

// Sums `columns` pixels from above[k] and row[k], channel k of the first pixel in the row
// above and in the row, each next one `Step` bytes on (`step` where Step is 0), into
// `chunk`'s 32-bit sums, set anew; its counts of unlike samples go on adding up. Each
// pixel has a neighbour on both sides.
template <std::size_t Step>
RGBCONV_SUM_CLONES void sum_chunk(const unsigned char* const* above, const unsigned char* const* row, std::size_t step,
                                  std::size_t columns, run_sums& chunk)
{
    // Signed: the pixel before the first is at -s.
    const auto s = static_cast<std::ptrdiff_t>(Step != 0 ? Step : step);
    const unsigned char* __restrict a0 = above[0];
    const unsigned char* __restrict a1 = above[1];
    const unsigned char* __restrict a2 = above[2];
    const unsigned char* __restrict r0 = row[0];
    const unsigned char* __restrict r1 = row[1];
    const unsigned char* __restrict r2 = row[2];
    std::int32_t up_sum = 0, shifted_sum = 0, left_sum = 0, dip_sum = 0, dip_squares = 0;
    std::int32_t p0 = 0, p1 = 0, p2 = 0, q0 = 0, q1 = 0, q2 = 0, unlike_above = 0, unlike_left = 0;
    for (std::ptrdiff_t c = 0; c < static_cast<std::ptrdiff_t>(columns); ++c) {
        const std::ptrdiff_t i = c * s;
        const int x0 = r0[i], x1 = r1[i], x2 = r2[i];
        const int u0 = a0[i], u1 = a1[i], u2 = a2[i];
        const int l0 = r0[i - s], l1 = r1[i - s], l2 = r2[i - s];
        const int d0 = x0 - u0, d1 = x1 - u1, d2 = x2 - u2;
        const int up = std::abs(d0) + std::abs(d1) + std::abs(d2);
        const int shifted = std::abs(x0 - a0[i - s]) + std::abs(x0 - a0[i + s]) + std::abs(x1 - a1[i - s]) +
                            std::abs(x1 - a1[i + s]) + std::abs(x2 - a2[i - s]) + std::abs(x2 - a2[i + s]);
        const int dip = 2 * up - shifted;
        up_sum += up;
        shifted_sum += shifted;
        left_sum += std::abs(x0 - l0) + std::abs(x1 - l1) + std::abs(x2 - l2);
        dip_sum += dip;
        dip_squares += dip * dip;
        p0 += d0 * d1;
        p1 += d1 * d2;
        p2 += d2 * d0;
        q0 += d0 * d0;
        q1 += d1 * d1;
        q2 += d2 * d2;
        unlike_above += (d0 != 0) + (d1 != 0) + (d2 != 0);
        unlike_left += (x0 != l0) + (x1 != l1) + (x2 != l2);
    }
    chunk.above = up_sum;
    chunk.shifted_halves = shifted_sum;
    chunk.left = left_sum;
    chunk.dip_halves = dip_sum;
    chunk.dip_quarter_squares = dip_squares;
    chunk.products[0] = p0;
    chunk.products[1] = p1;
    chunk.products[2] = p2;
    chunk.squares[0] = q0;
    chunk.squares[1] = q1;
    chunk.squares[2] = q2;
    chunk.not_copied += unlike_above;
    chunk.not_flat += unlike_left;
}

// The same for the first or the last column of a run, `at` and `left` and `right` its
// samples' places (where it has no neighbour on one side, the other side's stands in),
// added to the totals.
void sum_edge(const unsigned char* const* above, const unsigned char* const* row, const std::uint64_t* steps,
              std::uint64_t at, std::uint64_t left, std::uint64_t right, run_sums& run, row_totals& t)
{
    int change[channels];
    int dip = 0;
    for (std::size_t k = 0; k < channels; ++k) {
        const std::uint64_t s = steps[k];
        const int x = row[k][at * s], up = above[k][at * s], beside = row[k][left * s];
        const int shifted = std::abs(x - above[k][left * s]) + std::abs(x - above[k][right * s]);
        t.above += std::abs(x - up);
        t.shifted_halves += shifted;
        t.left += std::abs(x - beside);
        dip += 2 * std::abs(x - up) - shifted;
        change[k] = x - up;
        run.not_copied += x != up;
        run.not_flat += x != beside;
    }
    t.dip_halves += dip;
    t.dip_quarter_squares += dip * dip;
    for (std::size_t k = 0; k < channels; ++k) {
        t.products[k] += change[k] * change[(k + 1) % channels];
        t.squares[k] += change[k] * change[k];
    }
}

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
    const bool steps_of_one = steps[0] == 1 && steps[1] == 1 && steps[2] == 1;
    const bool steps_of_a_pixel = steps[0] == channels && steps[1] == channels && steps[2] == channels;
    row_totals totals;
    for (std::uint64_t j = 0; j < rows; ++j) {
        const unsigned char* const* bytes = fetched.data() + per_run * j;
        const unsigned char* run_above[channels];
        const unsigned char* run_row[channels];
        for (std::size_t k = 0; k < channels; ++k) {
            run_above[k] = bytes[2 * k];
            run_row[k] = bytes[2 * k + 1];
        }
        run_sums run;
        // The columns with a neighbour on both sides, by chunks; then the edges.
        const std::uint64_t inner_first = std::max<std::uint64_t>(runs[j].first, 1);
        const std::uint64_t inner_last = std::min(runs[j].last, width - 2);
        const auto inner = static_cast<std::size_t>(inner_last + 1 > inner_first ? inner_last + 1 - inner_first : 0);
        for (std::size_t done = 0; done < inner; done += chunk_columns) {
            // Channel k of the chunk's first pixel, in the row above and in the row.
            const unsigned char* above[channels];
            const unsigned char* row[channels];
            for (std::size_t k = 0; k < channels; ++k) {
                above[k] = run_above[k] + (inner_first + done - read[j].first) * steps[k];
                row[k] = run_row[k] + (inner_first + done - read[j].first) * steps[k];
            }
            const std::size_t columns = std::min(chunk_columns, inner - done);
            if (steps_of_one)
                sum_chunk<1>(above, row, 1, columns, run);
            else if (steps_of_a_pixel)
                sum_chunk<channels>(above, row, channels, columns, run);
            else
                sum_chunk<0>(above, row, steps[0], columns, run);
            add(run, totals);
        }
        const std::uint64_t base = read[j].first;
        if (runs[j].first == 0)
            sum_edge(run_above, run_row, steps, 0 - base, 1 - base, 1 - base, run, totals);
        if (runs[j].last == width - 1)
            sum_edge(run_above, run_row, steps, width - 1 - base, width - 2 - base, width - 2 - base, run, totals);
        sums.pixels += runs[j].last + 1 - runs[j].first;
        ++sums.runs;
        sums.copied_runs += run.not_copied == 0 && run.not_flat != 0;
        if (repeats && j % repeat_every == 0)
            sum_repeats(bytes, steps, read[j], runs[j], sums);
    }
    sums.above += static_cast<double>(totals.above);
    sums.shifted += 0.5 * static_cast<double>(totals.shifted_halves);
    sums.left += static_cast<double>(totals.left);
    sums.dip += 0.5 * static_cast<double>(totals.dip_halves);
    sums.dip_squares += 0.25 * static_cast<double>(totals.dip_quarter_squares);
    for (std::size_t k = 0; k < channels; ++k) {
        sums.change_products[k] += static_cast<double>(totals.products[k]);
        sums.change_squares[k] += static_cast<double>(totals.squares[k]);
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
