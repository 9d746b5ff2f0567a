// The neighbours of the sampled pixels of a candidate (guess_sampling.hpp).

#include "formats/guess/guess_sampling.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "formats/guess/format_guess.hpp"
#include "formats/guess/sample_channels.hpp"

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

namespace {

constexpr std::size_t channels = sampled_channels;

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
    std::int64_t coloured = 0;    // pixels whose channels are not all equal, over the whole run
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
    std::int32_t p0 = 0, p1 = 0, p2 = 0, q0 = 0, q1 = 0, q2 = 0, unlike_above = 0, unlike_left = 0, coloured = 0;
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
        coloured += (x0 != x1) | (x1 != x2);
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
    chunk.coloured += coloured;
}

// The same for a grey candidate's one channel. How its changes from the row above go
// together is told by its own and its right neighbour's, as a colour picture's are by
// its channels': one channel alone would go with itself perfectly.
template <std::size_t Step>
RGBCONV_SUM_CLONES void sum_grey_chunk(const unsigned char* const* above, const unsigned char* const* row, std::size_t step,
                                       std::size_t columns, run_sums& chunk)
{
    const auto s = static_cast<std::ptrdiff_t>(Step != 0 ? Step : step);
    const unsigned char* __restrict a = above[0];
    const unsigned char* __restrict r = row[0];
    std::int32_t up_sum = 0, shifted_sum = 0, left_sum = 0, dip_sum = 0, dip_squares = 0, product = 0, square = 0;
    std::int32_t unlike_above = 0, unlike_left = 0;
    for (std::ptrdiff_t c = 0; c < static_cast<std::ptrdiff_t>(columns); ++c) {
        const std::ptrdiff_t i = c * s;
        const int x = r[i], u = a[i], l = r[i - s];
        const int d = x - u, with_right = d * (r[i + s] - a[i + s]);
        const int up = std::abs(d);
        const int shifted = std::abs(x - a[i - s]) + std::abs(x - a[i + s]);
        const int dip = 2 * up - shifted;
        up_sum += up;
        shifted_sum += shifted;
        left_sum += std::abs(x - l);
        dip_sum += dip;
        dip_squares += dip * dip;
        product += with_right;
        square += d * d;
        unlike_above += d != 0;
        unlike_left += x != l;
    }
    chunk.above = up_sum;
    chunk.shifted_halves = shifted_sum;
    chunk.left = left_sum;
    chunk.dip_halves = dip_sum;
    chunk.dip_quarter_squares = dip_squares;
    chunk.products[0] = product;
    chunk.squares[0] = square;
    chunk.not_copied += unlike_above;
    chunk.not_flat += unlike_left;
}

// The same for the first or the last column of a run, `at` and `left` and `right` its
// samples' places (where it has no neighbour on one side, the other side's stands in),
// added to the totals.
void sum_edge(const unsigned char* const* above, const unsigned char* const* row, const std::uint64_t* steps,
              std::size_t compared, std::uint64_t at, std::uint64_t left, std::uint64_t right, run_sums& run,
              row_totals& t)
{
    int change[channels] = {};
    int dip = 0;
    for (std::size_t k = 0; k < compared; ++k) {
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
    if (compared == 1) {
        // With its neighbour, the one beside it here.
        const std::uint64_t s = steps[0];
        t.products[0] += change[0] * (row[0][left * s] - above[0][left * s]);
        t.squares[0] += change[0] * change[0];
        return;
    }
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
    for (std::size_t k = 0; k < sums.channels; ++k) {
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
    // and in the row, a sample wider each side where the row has one. A grey format's
    // and a packed one's channels are read from the same bytes, which the reader reads once.
    constexpr std::size_t per_run = 2 * channels;
    const std::size_t compared = compared_channels(at);
    const std::uint64_t span = read_span(at);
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
            extents[per_run * j + 2 * k] = {at.file(k), at.offset(r - 1, read[j].first, k), at.offset(r - 1, read[j].last, k) + span};
            extents[per_run * j + 2 * k + 1] = {at.file(k), at.offset(r, read[j].first, k), at.offset(r, read[j].last, k) + span};
        }
    }
    std::vector<const unsigned char*> fetched(extents.size());
    if (failure f = reader.fetch(extents, fetched))
        return f;
    std::vector<unsigned char> decoded;
    if (span != 1) {
        std::vector<std::uint64_t> pixels(2 * rows);
        for (std::uint64_t j = 0; j < 2 * rows; ++j)
            pixels[j] = read[j / 2].last + 1 - read[j / 2].first;
        decode_runs(*at.format, pixels, [](std::size_t i, std::size_t k) { return per_run * (i / 2) + 2 * k + i % 2; },
                    fetched, decoded, steps);
    }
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
            if (compared == 1 && steps[0] == 1)
                sum_grey_chunk<1>(above, row, 1, columns, run);
            else if (compared == 1)
                sum_grey_chunk<0>(above, row, steps[0], columns, run);
            else if (steps_of_one)
                sum_chunk<1>(above, row, 1, columns, run);
            else if (steps_of_a_pixel)
                sum_chunk<channels>(above, row, channels, columns, run);
            else
                sum_chunk<0>(above, row, steps[0], columns, run);
            add(run, totals);
        }
        const std::uint64_t base = read[j].first;
        if (runs[j].first == 0)
            sum_edge(run_above, run_row, steps, compared, 0 - base, 1 - base, 1 - base, run, totals);
        if (runs[j].last == width - 1)
            sum_edge(run_above, run_row, steps, compared, width - 1 - base, width - 2 - base, width - 2 - base, run,
                     totals);
        sums.pixels += runs[j].last + 1 - runs[j].first;
        ++sums.runs;
        sums.copied_runs += run.not_copied == 0 && run.not_flat != 0;
        sums.coloured_pixels += static_cast<std::uint64_t>(run.coloured);
        if (repeats && j % repeat_every == 0)
            sum_repeats(bytes, steps, read[j], runs[j], sums);
    }
    sums.above += static_cast<double>(totals.above);
    sums.shifted += 0.5 * static_cast<double>(totals.shifted_halves);
    sums.left += static_cast<double>(totals.left);
    sums.dip += 0.5 * static_cast<double>(totals.dip_halves);
    sums.dip_squares += 0.25 * static_cast<double>(totals.dip_quarter_squares);
    for (std::size_t k = 0; k < compared; ++k) {
        sums.change_products[k] += static_cast<double>(totals.products[k]);
        sums.change_squares[k] += static_cast<double>(totals.squares[k]);
    }
    return {};
}

}  // namespace

failure sum_neighbours(const candidate_layout& at, std::uint64_t target, extent_reader& reader, neighbour_sums& sums,
                       bool repeats)
{
    sums.channels = compared_channels(at);
    const double products = sums.change_products[0];
    if (failure f = at.g.width == 1 || at.g.height == 1 ? sum_line(at, target, reader, sums)
                                                        : sum_rows(at, target, reader, sums, repeats))
        return f;
    // Neighbours' changes go together in any smooth picture, a colour picture's planes
    // or lines read as one grey picture of 8-bit samples too; its channels' only where
    // they are its colours. Such a grey candidate's count for half as much.
    if (sums.channels == 1 && at.format->sample_bytes == 1)
        sums.change_products[0] = products + 0.5 * (sums.change_products[0] - products);
    return {};
}

}  // namespace rgbconv
