// The seams of pictures back to back in one tall picture (frame_seams.hpp).

#include "formats/guess/frame_seams.hpp"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <span>
#include <vector>

namespace rgbconv {

namespace {

constexpr std::uint64_t fewest_rows = 16;  // of each picture
// The bytes of a line compared: enough of a row to tell it.
constexpr std::size_t most_compared = 512;
constexpr std::uint64_t rows_compared = 6;
// The longest period of rows in which a tile or a dither is looked for.
constexpr std::uint64_t longest_period = 16;
// A row is a copy of another where its bytes differ by less in the mean.
constexpr double copy_within = 0.5;
// The bytes of a row first compared where one is looked for among many.
constexpr std::size_t probe_bytes = 32;

double mean_difference(std::span<const unsigned char> a, std::span<const unsigned char> b)
{
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        sum += std::abs(a[i] - b[i]);
    return sum / static_cast<double>(a.size());
}

// The first channel's line of each row of a candidate: all its bytes, or as many in
// pieces spread across it, so that an edge across the width shows wherever it lies.
class row_lines {
public:
    row_lines(const size_candidate& c, const byte_reader& read) : read_(read), which_(telling_bytes_of(format_of(c)))
    {
        pixel_ = line_pixel_bytes(c.kind, c.format);
        const std::uint64_t line = c.width * pixel_;
        step_ = row_step(c);
        start_ = c.offset;
        compared_ = static_cast<std::size_t>(std::min<std::uint64_t>(line, most_compared));
        pieces_ = compared_ < most_compared ? 1 : pieces;
        piece_gap_ = pieces_ > 1 ? (line - piece_bytes) / (pieces_ - 1) : 0;
        // Pieces that keep the places of a pixel's bytes, the telling ones among them, as
        // the low bytes change as much within a picture as at its seam.
        if (pieces_ > 1)
            piece_gap_ -= (piece_gap_ - piece_bytes) % pixel_;
    }

    // Whether the bytes compared of a row are of one colour, its pixels all alike, the
    // padding or alpha of each pixel too.
    bool flat(std::span<const unsigned char> bytes) const
    {
        for (std::size_t i = pixel_; i < bytes.size(); ++i)
            if (bytes[i] != bytes[i - pixel_])
                return false;
        return true;
    }

    std::size_t compared() const { return compared_; }

    // The pieces a row's bytes compared are read in, and the bytes of each.
    std::size_t piece_count() const { return pieces_; }
    std::size_t piece_size() const { return pieces_ > 1 ? piece_bytes : compared_; }

    // Piece k of the bytes compared of row r.
    failure piece(std::uint64_t r, std::size_t k, std::span<unsigned char> to)
    {
        bytes_read_ += to.size();
        return read_(0, start_ + r * step_ + k * piece_gap_, to.data(), to.size());
    }

    // The first `to.size()` of the bytes compared of row r.
    failure row(std::uint64_t r, std::span<unsigned char> to)
    {
        bytes_read_ += to.size();
        const std::size_t piece = pieces_ > 1 ? piece_bytes : compared_;
        for (std::size_t done = 0, k = 0; done < to.size(); done += piece, ++k)
            if (failure f = read_(0, start_ + r * step_ + k * piece_gap_, to.data() + done, std::min(piece, to.size() - done)))
                return f;
        return {};
    }

    // The mean difference of the bytes of rows r and s.
    failure difference(std::uint64_t r, std::uint64_t s, double& mean)
    {
        unsigned char a[most_compared], b[most_compared];
        if (failure f = row(r, {a, compared_}))
            return f;
        if (failure f = row(s, {b, compared_}))
            return f;
        mean = telling_difference(a, b, compared_, which_) / static_cast<double>(compared_ / which_.step);
        return {};
    }

    std::uint64_t bytes_read() const { return bytes_read_; }

private:
    static constexpr std::size_t pieces = 4;
    static constexpr std::size_t piece_bytes = most_compared / pieces;

    const byte_reader& read_;
    telling_bytes which_;  // of the bytes compared, those that tell the samples apart
    std::uint64_t pixel_ = 1;  // the bytes of a pixel in a line
    std::uint64_t start_ = 0;
    std::uint64_t step_ = 0;
    std::size_t compared_ = 0;
    std::size_t pieces_ = 1;
    std::uint64_t piece_gap_ = 0;
    std::uint64_t bytes_read_ = 0;
};

// Whether row r, whose bytes are `bytes`, repeats with a period of 4 to 16 rows, down to
// row `top`: one of those rows above it is a copy, but for a mean difference below
// `within`, though a row between differs, as in a tile or a dither. Rows that merely go
// on unchanged, as a flat region's or a column's, repeat with no period.
failure repeats_with_a_period(row_lines& rows, std::uint64_t r, std::uint64_t top, std::span<const unsigned char> bytes,
                              double within, bool& repeated)
{
    unsigned char b[most_compared];
    repeated = false;
    bool differed = false;
    const std::size_t probe = std::min(bytes.size(), probe_bytes);
    for (std::uint64_t d = 1; d <= longest_period && r - top >= d && !repeated; ++d) {
        bool copy = false;
        if (failure f = rows.row(r - d, {b, probe}))
            return f;
        if (mean_difference(bytes.first(probe), {b, probe}) < within * static_cast<double>(bytes.size()) / static_cast<double>(probe)) {
            if (failure f = rows.row(r - d, {b, bytes.size()}))
                return f;
            copy = mean_difference(bytes, {b, bytes.size()}) < within;
        }
        repeated = copy && differed && d >= 4;
        differed = differed || !copy;
    }
    return {};
}

// How many rows of the first picture of `height` rows the second copies, scrolled by one
// number of rows, `scroll` (0 where a window was drawn over it, more where text or a
// screen scrolled), and how many of its rows looked at are not flat. Rows of one picture so far
// apart are seldom equal, but for flat ones and a picture's mirror image, which copies
// at no one scroll. A copy is looked for at any scroll, first among one piece of each row
// of the first picture, read once: the piece that most rows looked at vary in; where
// those pieces would take more than 256 KiB, a few rows either way, as a double buffer's.
// A row counts at the scroll of each of its copies, round the picture, as where rows
// scrolled out at the top come back at the bottom; a row of many copies tells none.
failure rows_copied(row_lines& rows, std::uint64_t height, std::uint64_t& copies, std::uint64_t& varied,
                    std::uint64_t& scroll)
{
    constexpr std::uint64_t most_scroll = 32;
    constexpr std::size_t most_copies_told = 8;
    constexpr std::uint64_t most_bytes_kept = std::uint64_t{256} << 10;
    constexpr std::uint64_t rows_looked_at = 6;
    const std::size_t bytes = rows.compared(), piece = rows.piece_size();
    std::vector<std::vector<unsigned char>> looked;  // the rows looked at, not flat and not repeating
    std::vector<std::uint64_t> looked_rows;
    varied = 0;
    for (std::uint64_t k = 0; k < rows_looked_at; ++k) {
        const std::uint64_t r = height + k * (height - 1) / (rows_looked_at - 1);
        std::vector<unsigned char> a(bytes);
        if (failure f = rows.row(r, a))
            return f;
        if (rows.flat(a))
            continue;
        ++varied;
        // A row that repeats within its own picture, as a tile's does, is no copy.
        bool repeated = false;
        if (failure f = repeats_with_a_period(rows, r, r - height, a, copy_within, repeated))
            return f;
        if (!repeated) {
            looked.push_back(std::move(a));
            looked_rows.push_back(r - height);
        }
    }
    // The piece most rows looked at vary in, and that piece of every row of the first picture.
    const bool any_scroll = !looked.empty() && height * piece <= most_bytes_kept;
    std::size_t chosen = 0, most_varied = 0;
    for (std::size_t p = 0; p < rows.piece_count() && any_scroll; ++p) {
        const std::size_t varied_in = static_cast<std::size_t>(std::count_if(looked.begin(), looked.end(), [&](const auto& a) {
            return !rows.flat(std::span<const unsigned char>(a).subspan(p * piece, piece));
        }));
        if (varied_in > most_varied) {
            most_varied = varied_in;
            chosen = p;
        }
    }
    std::vector<unsigned char> pieces(any_scroll ? height * piece : 0);
    for (std::uint64_t s = 0; s < height && any_scroll; ++s)
        if (failure f = rows.piece(s, chosen, {pieces.data() + s * piece, piece}))
            return f;
    std::vector<std::uint64_t> scrolls;
    unsigned char b[most_compared];
    const std::size_t probe = std::min(bytes, probe_bytes);
    for (std::size_t j = 0; j < looked.size(); ++j) {
        const std::span<const unsigned char> a = looked[j];
        const std::uint64_t at = looked_rows[j];
        const std::uint64_t first = any_scroll || at < most_scroll ? 0 : at - most_scroll;
        const std::uint64_t last = any_scroll ? height - 1 : std::min(height - 1, at + most_scroll);
        std::vector<std::uint64_t> its_scrolls;
        for (std::uint64_t s = first; s <= last && its_scrolls.size() <= most_copies_told; ++s) {
            // A first look at part of the row, then all of it: at any scroll, the piece
            // as like as all of it must be, which the exact copies of frames are, and a
            // near copy unlike in that piece alone is missed.
            if (any_scroll) {
                if (mean_difference(a.subspan(chosen * piece, piece), {pieces.data() + s * piece, piece}) >= copy_within)
                    continue;
            } else {
                if (failure f = rows.row(s, {b, probe}))
                    return f;
                if (mean_difference(a.first(probe), {b, probe}) >= copy_within * static_cast<double>(bytes) / static_cast<double>(probe))
                    continue;
            }
            if (failure f = rows.row(s, {b, bytes}))
                return f;
            if (mean_difference(a, {b, bytes}) < copy_within)
                its_scrolls.push_back((s + height - at) % height);
        }
        if (its_scrolls.size() > most_copies_told) {
            --varied;
            continue;
        }
        scrolls.insert(scrolls.end(), its_scrolls.begin(), its_scrolls.end());
    }
    copies = 0;
    for (const std::uint64_t at : scrolls)
        if (const auto n = static_cast<std::uint64_t>(std::count(scrolls.begin(), scrolls.end(), at)); n > copies) {
            copies = n;
            scroll = at;
        }
    return {};
}

// Whether every row of the second picture of `height` rows, of 48 spread over it that are
// not flat (16 at least), copies the first's row `scroll` below it, round the picture:
// the second is the first scrolled, wholly.
failure wholly_scrolled(row_lines& rows, std::uint64_t height, std::uint64_t scroll, bool& wholly)
{
    constexpr std::uint64_t rows_looked_at = 48, fewest_varied = 16;
    unsigned char a[most_compared], b[most_compared];
    const std::span<unsigned char> of_second{a, rows.compared()}, of_first{b, rows.compared()};
    std::uint64_t varied = 0;
    wholly = true;
    for (std::uint64_t k = 0; k < rows_looked_at && wholly; ++k) {
        const std::uint64_t r = k * (height - 1) / (rows_looked_at - 1);
        if (failure f = rows.row(height + r, of_second))
            return f;
        if (rows.flat(of_second))
            continue;
        ++varied;
        if (failure f = rows.row((r + scroll) % height, of_first))
            return f;
        wholly = mean_difference(of_second, of_first) < copy_within;
    }
    wholly = wholly && varied >= fewest_varied;
    return {};
}

// Whether the rows either side of a seam are flat, two each way: where two pictures meet
// in their margins, nothing shows whether they are two.
bool in_a_margin(row_lines& rows, std::uint64_t seam)
{
    unsigned char a[most_compared];
    const std::span<unsigned char> bytes{a, rows.compared()};
    for (const std::uint64_t r : {seam - 2, seam - 1, seam, seam + 1})
        if (rows.row(r, bytes) || !rows.flat(bytes))
            return false;
    return true;
}

// Whether `frames` pictures of `height` rows each show where they meet, or, two that do
// not repeat a `pattern`, are alike: a double buffer's. Where every seam falls in a
// margin, they may be as much as not: `in_margins`.
failure pictures_show(row_lines& rows, std::uint64_t frames, std::uint64_t height, bool pattern, bool& shown,
                      bool& in_margins, bool& scrolled)
{
    scrolled = false;
    in_margins = true;
    for (std::uint64_t picture = 1; picture < frames && in_margins; ++picture)
        in_margins = in_a_margin(rows, picture * height);
    // Each seam an edge across the width: its rows far less alike than those beside it,
    // on either side.
    bool seams = true;
    for (std::uint64_t picture = 1; picture < frames && seams; ++picture) {
        const std::uint64_t seam = picture * height;
        double across = 0, beside = 0;
        if (failure f = rows.difference(seam - 1, seam, across))
            return f;
        for (const std::uint64_t r : {seam - 3, seam - 2, seam, seam + 1}) {
            double d = 0;
            if (failure f = rows.difference(r, r + 1, d))
                return f;
            beside = std::max(beside, d);
        }
        seams = across > 3 * beside + 2;
    }
    shown = seams;
    if (pattern || frames != 2)
        return {};
    if (!shown) {
        // Or the pictures of one scene: rows a picture apart far more alike than rows half
        // a picture apart, which in one picture are about as unlike.
        double apart = 0, half_apart = 0;
        for (std::uint64_t k = 0; k < rows_compared; ++k) {
            const std::uint64_t r = k * (height - 1) / (rows_compared - 1);
            double d = 0;
            if (failure f = rows.difference(r, r + height, d))
                return f;
            apart += d;
            if (failure f = rows.difference(r, r + height / 2, d))
                return f;
            half_apart += d;
        }
        shown = half_apart > 2 * rows_compared && apart < 0.25 * half_apart;
    }
    // Or the second picture copies half the first's rows that are not flat, two at least;
    // where it copies every one looked at, at one scroll, and wholly, they are two surely,
    // however else they show.
    std::uint64_t copies = 0, varied = 0, scroll = 0;
    if (failure f = rows_copied(rows, height, copies, varied, scroll))
        return f;
    shown = shown || (copies >= 2 && 2 * copies >= varied);
    if (copies >= 2 && copies == varied)
        return wholly_scrolled(rows, height, scroll, scrolled);
    return {};
}

// Whether rows of the picture repeat within it exactly, as a tile's or a dither's do: two
// of three rows looked at that are not flat. Its rows alike a picture apart, or equal,
// then show the pattern, not pictures; only a seam tells those.
failure repeats_a_pattern(row_lines& rows, std::uint64_t height, bool& pattern)
{
    unsigned char a[most_compared];
    const std::span<unsigned char> bytes{a, rows.compared()};
    std::uint64_t repeats = 0;
    for (std::uint64_t k = 1; k <= 3; ++k) {
        const std::uint64_t r = height * (k + 3) / 7;
        if (failure f = rows.row(r, bytes))
            return f;
        bool repeated = false;
        if (!rows.flat(bytes))
            if (failure f = repeats_with_a_period(rows, r, 0, bytes, std::numeric_limits<double>::min(), repeated))
                return f;
        repeats += repeated;
    }
    pattern = repeats >= 2;
    return {};
}

}  // namespace

frames_seen look_for_frames(const size_candidate& c, const byte_reader& read)
{
    frames_seen seen;
    row_lines rows(c, read);
    bool pattern = false;
    if (c.frames != 1 || c.height < 2 * fewest_rows || (seen.failed = repeats_a_pattern(rows, c.height, pattern))) {
        seen.bytes_read = rows.bytes_read();
        return seen;
    }
    for (const std::uint64_t frames : {std::uint64_t{2}, std::uint64_t{3}}) {
        if (c.height % frames != 0 || c.height / frames < fewest_rows)
            continue;
        bool shown = false, in_margins = false, scrolled = false;
        seen.failed = pictures_show(rows, frames, c.height / frames, pattern, shown, in_margins, scrolled);
        if (seen.failed)
            break;
        if (shown) {
            seen.frames = frames;
            seen.scrolled = scrolled;
            break;
        }
        seen.in_margins = seen.in_margins || in_margins;
    }
    seen.bytes_read = rows.bytes_read();
    return seen;
}

failure add_frames_seen(std::vector<size_candidate>& candidates, std::size_t& looked_at, const byte_reader& read,
                        std::uint64_t& bytes_read)
{
    const std::size_t end = looked_at;
    // Only those that may lead clearly: no other of their model whose rows show is
    // clearly smoother.
    const auto may_lead = [&](const size_candidate& c) {
        return std::none_of(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(end), [&](const size_candidate& other) {
            return other.leader && other.shows_rows && other.kind == c.kind && other.format == c.format &&
                   clear_lead * other.roughness < c.roughness;
        });
    };
    // The one picture of `tall`'s pictures back to back, looked at closely, that `c`
    // reads as its rows side by side, `side_by_side` of them (1: `c` itself); but not
    // where `c` is 4 times as smooth: then it is rather `c` that is the picture. (A
    // squarer reading is smoother for its shape alone, and rows two apart of a smooth
    // picture are about as alike as rows one apart.)
    const auto tall_one = [&](const size_candidate& c, std::uint64_t side_by_side) -> const size_candidate* {
        if (side_by_side == 1)
            return &c;
        const auto tall = std::find_if(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(end), [&](const size_candidate& t) {
            return t.leader && same_model(t, c) && t.frames == 1 && t.width * side_by_side == c.width &&
                   t.height == c.height * side_by_side;
        });
        return tall == candidates.begin() + static_cast<std::ptrdiff_t>(end) || 4 * c.roughness < tall->roughness ? nullptr
                                                                                                               : &*tall;
    };
    std::vector<size_candidate> added, stacked;
    for (std::size_t i = 0; i < end; ++i) {
        size_candidate& c = candidates[i];
        if (!c.shows_rows || c.frames != 1 || !may_lead(c))
            continue;
        for (const std::uint64_t side_by_side : {std::uint64_t{1}, std::uint64_t{2}, std::uint64_t{3}}) {
            const size_candidate* const tall = tall_one(c, side_by_side);
            if (!tall)
                continue;
            const frames_seen seen = look_for_frames(*tall, read);
            bytes_read += seen.bytes_read;
            if (seen.failed)
                return seen.failed;
            if (seen.frames == 1) {
                c.may_be_frames = c.may_be_frames || seen.in_margins;
                continue;
            }
            c.may_be_frames = true;
            size_candidate first = *tall;
            first.height /= seen.frames;
            first.frames = seen.frames;
            first.found = true;
            // Two pictures, the second wholly the first scrolled, are surely two; but where
            // their pixels are rgb24 or 8-bit grey, which a 16-bit picture's bytes may read
            // as, the frames show nothing of that, and leave it open.
            const bool sure = seen.scrolled && first.format && !is_8_bit_grey(first.format);
            first.may_be_frames = !sure;
            if (sure)
                stacked.push_back(*tall);
            const auto same = [&](const size_candidate& other) {
                return same_model(other, first) && other.width == first.width && other.height == first.height &&
                       other.frames == first.frames;
            };
            // Where they are surely two, they are read as the one picture's rows were, in
            // its place among the candidates.
            const auto listed = std::find_if(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(end), same);
            if (listed != candidates.begin() + static_cast<std::ptrdiff_t>(end) && sure) {
                first.unsure = first.unsure || listed->unsure;
                *listed = first;
            }
            else if (std::none_of(candidates.begin(), candidates.end(), same) && std::none_of(added.begin(), added.end(), same))
                added.push_back(first);
            break;
        }
    }
    // The one picture is unsure where its pictures are, and so are its rows side by side.
    for (const size_candidate& first : added)
        for (size_candidate& c : candidates)
            if (same_model(c, first) && c.frames == 1 && c.width % first.width == 0 &&
                c.width * c.height == first.width * first.height * first.frames &&
                (c.width == first.width || tall_one(c, c.width / first.width)))
                c.may_be_frames = true;
    candidates.insert(candidates.begin() + static_cast<std::ptrdiff_t>(end), added.begin(), added.end());
    looked_at += added.size();
    // A picture whose second half is its first scrolled is no picture, but two.
    const auto is_stacked = [&](const size_candidate& c) {
        return std::any_of(stacked.begin(), stacked.end(), [&](const size_candidate& tall) {
            return same_model(c, tall) && c.width == tall.width && c.height == tall.height && c.frames == 1;
        });
    };
    looked_at -= static_cast<std::size_t>(
        std::count_if(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(looked_at), is_stacked));
    std::erase_if(candidates, is_stacked);
    return {};
}

}  // namespace rgbconv
