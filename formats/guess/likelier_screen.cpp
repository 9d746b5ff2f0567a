// The glance and the close look of the "far likelier" check (likelier_screen.hpp).

#include "formats/guess/likelier_screen.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "formats/files/file_io.hpp"
#include "formats/guess/guess_sampling.hpp"
#include "formats/guess/input_guess.hpp"
#include "formats/guess/size_verdict.hpp"

namespace rgbconv {

std::vector<size_candidate> likelier_candidates(layout kind, const image_geometry& g)
{
    std::vector<size_candidate> candidates;
    for (const layout other : layouts_guessed_with(kind)) {
        candidates.push_back({g.width, g.height, other});
        if (g.width != g.height)
            candidates.push_back({g.height, g.width, other});
    }
    std::stable_partition(candidates.begin(), candidates.end(), [&](const size_candidate& c) { return c.kind == kind; });
    return candidates;
}

std::optional<size_candidate> far_likelier(std::vector<size_candidate> candidates, const byte_reader& read)
{
    if (candidates.empty())
        return std::nullopt;
    const size_candidate named = candidates.front();
    const size_guess guess = compare_sizes(std::move(candidates), read);
    if (guess.failed || guess.verdict != guess_verdict::clear)
        return std::nullopt;
    const size_candidate& best = guess.candidates.front();
    if (best.width == named.width && best.height == named.height && best.kind == named.kind)
        return std::nullopt;
    return best;
}

namespace {

// The glance reads a window at each of `places` places spread through each plane (a
// third of a file of one layout, or a plane file), and looks in each at a run of
// `run_columns` columns in a few rows of each candidate. A window holds three rows of
// the widest candidate of a layout of pixel rows, and most_rows of a plane's rows (as
// many bytes, for a size and its swap): its first bytes at the middle of each sixth of
// a plane.
constexpr std::uint64_t places = 3;
constexpr std::uint64_t run_columns = 128;
constexpr std::uint64_t most_rows = 9;  // of a candidate in one window: 8 below the row above
constexpr std::uint64_t fewest_pixels = 1024;  // of each candidate, in all the windows
constexpr std::uint64_t widest_window = std::uint64_t{1} << 20;
// rgb24's channels: the planes of .rgb, each with a window at each place; the samples of
// a .cpi pixel; the lines of a .cli row.
constexpr std::uint64_t channels = 3;
// A sample of random bytes differs from its left neighbour by about 85 in the mean, a
// picture's far less; a candidate whose rows are there shows them on a few standard
// errors in the glance's samples, and in random bytes each reading is as rough as the
// next within a per cent or so.
constexpr double noise_difference = 40;
constexpr double signs_of_rows = 3;
constexpr double about_as_rough = 1.05;

// Where a candidate's rows lie in the bytes of a window: each `pitch` bytes after the
// one before, its lines `line` bytes apart (as candidate_layout takes them), a run of
// its columns `span` bytes from its first sample to past its last, and `column` bytes
// from a pixel to the next. Those of .rgb and the plane files are a plane's rows.
struct row_places {
    std::uint64_t pitch;
    std::uint64_t line;
    std::uint64_t span;
    std::uint64_t column;
};

row_places rows_of(const size_candidate& c, std::uint64_t columns)
{
    const std::uint64_t w = c.width;
    if (c.kind == layout::cpi)
        return {channels * w, channels * w, channels * columns, channels};
    if (c.kind == layout::cli)
        return {channels * w, w, (channels - 1) * w + columns, 1};
    return {w, w, columns, 1};
}

bool of_plane_rows(layout kind)
{
    return kind == layout::rgb || kind == layout::planes;
}

// Whether the rows of `named` could be those of `other` side by side (size_guess.hpp's
// is_rows_side_by_side): the close look would then take the other even a little rougher.
bool may_show_rows_side_by_side(const size_candidate& named, const size_candidate& other)
{
    return other.kind == named.kind && other.width != named.width && named.width % other.width == 0;
}

struct window {
    std::size_t file;
    std::uint64_t begin;  // page-aligned, as its place in the buffer is
    std::uint64_t end;
    const unsigned char* bytes;
};

// Sums the neighbours of candidate `c` in each window, as a picture of a few rows and
// `run_columns` columns whose lines lie where the candidate's do. The windows are at
// `starts` in a plane, `plane` bytes each, their first `window_bytes` bytes looked at.
failure sum_in_windows(const size_candidate& c, const std::vector<std::uint64_t>& starts, std::uint64_t plane,
                       std::uint64_t window_bytes, const byte_reader& read, neighbour_sums& sums)
{
    extent_reader reader(read, extent_reader::page_gap);
    const std::uint64_t columns = std::min(c.width, run_columns);
    const row_places rows_at = rows_of(c, columns);
    const bool plane_rows = of_plane_rows(c.kind);
    std::uint64_t looked_at = 0;
    for (const std::uint64_t start : starts)
        for (std::uint64_t k = 0; k < (plane_rows ? 1 : channels); ++k) {
            // A plane's rows are read from the three windows of the place, at the same
            // place in each plane; the others' from each window as from the whole file.
            const std::uint64_t begin = (plane_rows ? 0 : k * plane) + start, end = begin + window_bytes;
            // Runs start at columns scattered by the golden ratio, as the close look's do.
            const double scatter = std::fmod(0.6180339887 * static_cast<double>(looked_at++), 1.0);
            const auto first_column = static_cast<std::uint64_t>(scatter * static_cast<double>(c.width - columns));
            const std::uint64_t lead = first_column * rows_at.column;
            const std::uint64_t first_row = begin <= lead ? 0 : (begin - lead + rows_at.pitch - 1) / rows_at.pitch;
            const std::uint64_t run = first_row * rows_at.pitch + lead;
            if (first_row >= c.height || run + rows_at.span > end)
                continue;
            const std::uint64_t rows =
                std::min({most_rows, (end - run - rows_at.span) / rows_at.pitch + 1, c.height - first_row});
            if (rows < 2)
                continue;
            const candidate_layout at{*make_geometry(static_cast<std::int64_t>(columns), static_cast<std::int64_t>(rows)),
                                      plane_rows ? layout::planes : c.kind, nullptr, run, rows_at.line};
            if (failure f = sum_neighbours(at, columns * (rows - 1), reader, sums))
                return f;
        }
    return {};
}

}  // namespace

bool looks_as_named_at_a_glance(layout kind, const image_geometry& g, const byte_reader& read)
{
    // A width narrower than a pattern the close look finds along the rows (which would
    // take that width out of the comparison), or one line, is left to it; and a width
    // whose three rows would make the windows large.
    if (std::min(g.width, g.height) <= longest_repeat || std::max(g.width, g.height) > widest_window / 8)
        return false;
    std::vector<size_candidate> candidates = likelier_candidates(kind, g);
    std::uint64_t window_bytes = 0;
    for (const size_candidate& c : candidates) {
        const row_places rows_at = rows_of(c, std::min(c.width, run_columns));
        window_bytes = std::max(window_bytes, (of_plane_rows(c.kind) ? most_rows - 1 : 2) * rows_at.pitch + rows_at.span);
    }
    const std::uint64_t plane = g.plane_bytes;
    if (2 * places * (window_bytes + 2 * io_page) > plane)
        return false;
    // The windows, each read page-aligned into a page-aligned place of the buffer.
    const bool plane_files = kind == layout::planes;
    const std::uint64_t file_bytes = plane_files ? plane : channels * plane;
    std::vector<std::uint64_t> starts;
    for (std::uint64_t p = 0; p < places; ++p)
        starts.push_back(plane / (2 * places) * (2 * p + 1) - window_bytes / 2);
    std::vector<window> windows;
    std::uint64_t buffer_bytes = 0;
    for (const std::uint64_t start : starts)
        for (std::uint64_t k = 0; k < channels; ++k) {
            const std::uint64_t begin = (plane_files ? 0 : k * plane) + start;
            const std::uint64_t first = begin / io_page * io_page;
            const std::uint64_t last = std::min(file_bytes, (begin + window_bytes + io_page - 1) / io_page * io_page);
            windows.push_back({plane_files ? k : 0, first, last, nullptr});
            buffer_bytes += (last - first + io_page - 1) / io_page * io_page;
        }
    std::vector<unsigned char> buffer(buffer_bytes + io_page);
    unsigned char* const area = buffer.data() + (io_page - reinterpret_cast<std::uintptr_t>(buffer.data()) % io_page) % io_page;
    std::uint64_t place = 0;
    for (window& w : windows) {
        if (read(w.file, w.begin, area + place, w.end - w.begin))
            return false;
        w.bytes = area + place;
        place += (w.end - w.begin + io_page - 1) / io_page * io_page;
    }
    const byte_reader from_windows = [&windows](std::size_t file, std::uint64_t offset, unsigned char* to, std::size_t size) {
        for (const window& w : windows)
            if (w.file == file && offset >= w.begin && offset + size <= w.end) {
                std::memcpy(to, w.bytes + (offset - w.begin), size);
                return failure{};
            }
        return failure{stage::reading, {}, "outside the windows read", 0};
    };
    // Sample k of a plane's row is in plane k: in file k of the plane files, in the
    // k-th third of a file of one layout.
    const byte_reader from_planes = [&](std::size_t k, std::uint64_t offset, unsigned char* to, std::size_t size) {
        return plane_files ? from_windows(k, offset, to, size) : from_windows(0, k * plane + offset, to, size);
    };
    bool named_noisy = false;
    for (size_candidate& c : candidates) {
        neighbour_sums sums;
        if (sum_in_windows(c, starts, plane, window_bytes, of_plane_rows(c.kind) ? from_planes : from_windows, sums) ||
            sums.pixels < fewest_pixels)
            return false;
        judge_closely(sums, c);
        if (&c == &candidates.front())
            named_noisy = sums.left >= noise_difference * static_cast<double>(sums.channels * sums.pixels);
    }
    const size_candidate& named = candidates.front();
    if (!std::isfinite(named.roughness))
        return false;
    // As named its rows show surely, and every other is much rougher: a picture named as
    // it is. Or its samples are as unlike their neighbours as noise is, no candidate
    // shows a sign of rows, and none is smoother by more than the sample's chance.
    const bool rows_as_named = named.shows_rows && named.row_evidence >= sure_lead_evidence;
    const bool noise = named_noisy && std::none_of(candidates.begin(), candidates.end(), [](const size_candidate& c) {
        return c.row_evidence >= signs_of_rows;
    });
    if (!rows_as_named && !noise)
        return false;
    return std::all_of(candidates.begin() + 1, candidates.end(), [&](const size_candidate& other) {
        if (may_show_rows_side_by_side(named, other))
            return other.roughness >= glance_margin * clear_lead * named.roughness;
        return rows_as_named ? other.roughness >= glance_margin * named.roughness
                             : other.roughness * about_as_rough >= named.roughness;
    });
}

}  // namespace rgbconv
