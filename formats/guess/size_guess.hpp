#pragma once
// The sizes and layouts that fit a headerless file, ranked by how its bytes look in
// each. In the right width and layout a row is like the row above it, and more like
// it than like the row above shifted by a pixel; its samples are like their left
// neighbours; and where one channel changes from a row to the next, so do the others.
// A wrong width puts unrelated bytes above each other, a wrong layout unrelated bytes
// side by side or into one pixel.
//
// The guess reads a sample of rows spread through the file, a few MiB at most
// whatever its size, through a reader it is given, so that it can be tested on bytes
// in memory.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "formats/geometry.hpp"
#include "formats/guess/byte_reader.hpp"
#include "formats/guess/given_model.hpp"
#include "formats/layouts.hpp"
#include "formats/sample_formats.hpp"

namespace rgbconv {

struct size_candidate {
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    layout kind = layout::rgb;
    bool shows_rows = false;  // rows above each other are alike, as in a picture
    double roughness = 0;     // how unlike its neighbours a sample is; lower is likelier
    double row_evidence = 0;  // standard errors by which a sample is more like the one above than its diagonals
    double copies = 0;        // the share of sampled runs that copy the run above, though they are not flat
    double coloured = 0;      // the share of sampled pixels whose channels are not all equal
    bool leader = false;      // looked at closely, as one of the first of a guess
    // The columns after which its rows repeat themselves, better than the row above is
    // like them, as in a tiled pattern or an ordered dither; 0 where they do not, or
    // it was not looked at closely.
    std::uint64_t period = 0;
    // The sample format of a pixel-interleaved candidate other than rgb24, as the bytes
    // suggest it (format_guess.hpp); none for rgb24 in its layout.
    const sample_format* format = nullptr;
    // Where its lines lie, as the bytes show them (pitch_guess.hpp): the bytes from a line
    // to the next (0: packed lines), the header before the first, and the pictures of its
    // size back to back, of which it is the first.
    std::uint64_t stride = 0;
    std::uint64_t offset = 0;
    std::uint64_t frames = 1;
    bool found = false;   // its lines were found from the bytes: looked at closely
    bool unsure = false;  // where they begin, the bytes leave open: never clear
    // Its rows may be two or three pictures back to back, or it the first of them
    // (frame_seams.hpp): which, the bytes leave open, and it is never clear.
    bool may_be_frames = false;
    // Of a pitch a pixel off the one the bytes show likeliest, or less likely than it: a
    // rival only where its rows show.
    bool beside_pitch = false;
    // Lines after a header of no common length, a pixel off the packed lines of another
    // candidate: a check that is no rival to them.
    bool off_packed = false;
};

// Whether two candidates place their pixels alike, but for their size.
inline bool same_model(const size_candidate& a, const size_candidate& b)
{
    return a.kind == b.kind && a.format == b.format && a.stride == b.stride && a.offset == b.offset;
}

// The sample format of a candidate's pixels.
inline const sample_format& format_of(const size_candidate& c)
{
    return c.format ? *c.format : packed_rgb24();
}

// Whether `format` is 8-bit grey, whose pictures the planar and line-interleaved rgb24
// layouts read as planes or lines, and the other way about.
inline bool is_8_bit_grey(const sample_format* format)
{
    return format && format->grey() && format->sample_bytes == 1;
}

// Which bytes of a candidate's lines tell its samples apart: all of them; of 16-bit
// samples and words the high bytes alone, since the low ones change as much between
// unrelated samples as between neighbours, the more where fields of a few bits are
// dithered. From `first` on, every `step`.
struct telling_bytes {
    std::size_t first = 0;
    std::size_t step = 1;
};

inline telling_bytes telling_bytes_of(const sample_format& format)
{
    return format.sample_bytes == 2 ? telling_bytes{format.big_endian ? 0u : 1u, 2} : telling_bytes{};
}

// The sum of |a[i] - b[i]| over the telling bytes of `bytes` bytes.
inline double telling_difference(const unsigned char* a, const unsigned char* b, std::size_t bytes, telling_bytes which)
{
    double sum = 0;
    for (std::size_t i = which.first; i < bytes; i += which.step)
        sum += a[i] > b[i] ? a[i] - b[i] : b[i] - a[i];
    return sum;
}

// The bytes a pixel of a candidate takes in one of its lines: whole pixels in a layout of
// one file, one sample of each pixel in each line of the planar layouts.
inline std::uint64_t line_pixel_bytes(layout kind, const sample_format* format)
{
    return format ? format->pixel_bytes() : kind == layout::cpi ? rgb24.pixel_bytes() : 1;
}

// The bytes from one line of a candidate to the next.
inline std::uint64_t line_pitch(const size_candidate& c)
{
    return c.stride != 0 ? c.stride : c.width * line_pixel_bytes(c.kind, c.format);
}

// The bytes from a row of a candidate to the next: its line's pitch, three lines' in line
// interleave.
inline std::uint64_t row_step(const size_candidate& c)
{
    return (c.kind == layout::cli ? rgb24.channels() : 1) * line_pitch(c);
}

// The raw file model (geometry.hpp) that reads a candidate: its stride where its lines
// are padded, its header, and the first of its pictures where there are several.
inline raw_file_model model_of(const size_candidate& c)
{
    raw_file_model model;
    model.offset = c.offset;
    if (c.stride != 0)
        model.stride = c.stride;
    if (c.frames > 1)
        model.frame = 0;
    return model;
}

enum class guess_verdict {
    none_fits,    // no size fits the length
    too_large,    // the file holds more pixels than are guessed
    clear,        // the first candidate leads clearly
    close,        // another comes near the first
    repeats,      // the rows repeat a pattern, as a tile or an ordered dither: other widths fit it too
    cannot_tell,  // no candidate shows rows: a flat, striped or noisy picture, or one line
    too_few,      // fewer pixels than a size is told from
};

struct size_guess {
    std::vector<size_candidate> candidates;  // every size that fits, likeliest first
    guess_verdict verdict = guess_verdict::none_fits;
    // The verdict among the candidates of each layout alone, its lead doubted as the
    // first's, by reading the bytes again.
    struct layout_verdict {
        layout kind;
        guess_verdict verdict;
    };
    std::vector<layout_verdict> in_each_layout;
    failure failed;  // a read that failed; then nothing else is known
    std::uint64_t bytes_read = 0;
};

// Whether `c` is narrower than the pattern that the rows of another candidate of its
// layout repeat, in `guess`: such a width cuts the pattern, whose rows it then shows
// only by chance.
bool narrower_than_its_pattern(const size_candidate& c, const size_guess& guess);

// A picture one pixel tall or wide: one line of pixels, whose size no content can tell.
inline bool one_line(const size_candidate& c)
{
    return c.width == 1 || c.height == 1;
}

// Whether `c` shows the rows of `first`, two or more side by side: in the right width,
// a multiple of it shows rows too. Of several pictures, it shows them all, as one.
inline bool is_rows_side_by_side(const size_candidate& c, const size_candidate& first)
{
    const bool of_every_picture =
        c.frames == first.frames || (c.frames == 1 && c.width * c.height == first.width * first.height * first.frames);
    return first.shows_rows && c.shows_rows && same_model(c, first) && of_every_picture && c.width != first.width &&
           c.width % first.width == 0;
}

// Whether `c` is the pictures of `first`, back to back, read as one picture.
inline bool is_pictures_stacked(const size_candidate& c, const size_candidate& first)
{
    return first.frames > 1 && c.frames == 1 && same_model(c, first) && c.width == first.width &&
           c.height == first.height * first.frames;
}

// Every width x height that holds `pixels` pixels, narrowest first; none for 0.
struct fitting_size {
    std::uint64_t width;
    std::uint64_t height;
};
std::vector<fitting_size> fitting_sizes(std::uint64_t pixels);

// The bytes a pixel takes in each file of raw layout `kind`: all of its samples in a
// layout of one file, one sample in each of the plane files.
std::uint64_t pixel_bytes_in_each_file(layout kind);

// The pixels that a raw file of `file_bytes` holds in layout `kind` (each of the plane
// files, for them): nothing where its length is not a whole number of pixels.
std::optional<std::uint64_t> pixels_in_file(std::uint64_t file_bytes, layout kind);

// The guess for a file of `file_bytes` in one of `kinds` (.rgb, .cpi, .cli), or for
// the plane files of `file_bytes` each when `kinds` is layout::planes alone: raw layouts
// whose pixels take as many bytes of each file, as layouts_guessed_with gives them. A
// file of one layout is also weighed as pixel interleaved in the sample formats its
// bytes suggest. Only the candidates that agree with the model `given` are weighed
// (given_model.hpp); where it gives a header, they are of the bytes after it, their
// offsets counted from its end.
size_guess guess_size(std::uint64_t file_bytes, std::span<const layout> kinds, const byte_reader& read,
                      const given_model& given = {});

// The guess among the candidates of one layout of `guess` only, ranked again: for a
// file named in one layout, from the guess among all of them.
size_guess in_layout(const size_guess& guess, layout kind);

// The same for a few sizes only, such as a size given and its swap: each looked at as
// closely as the leaders of a guess.
size_guess compare_sizes(std::vector<size_candidate> candidates, const byte_reader& read);

struct neighbour_sums;

// Sets what the sums of a candidate's sampled neighbours (guess_sampling.hpp) say of it,
// as compare_sizes judges each candidate it looks at: its rows shown, its roughness,
// evidence and copies.
void judge_closely(const neighbour_sums& sums, size_candidate& candidate);

// The factor a candidate's roughness takes for its shape: pictures far wider than tall,
// or the reverse, are rarer.
double rarity(const size_candidate& c);

// The factor a candidate's roughness takes for its share of rows that copy the row
// above, in a part of the picture that is not flat: such rows are rather the channels of
// a grey picture read as rows.
inline double copies_weight(double copies)
{
    return 1 + 2 * copies;
}

// How much rougher every other candidate must be for the first to lead clearly.
inline constexpr double clear_lead = 1.25;

// A smaller picture has too few pixels for its rows to tell its size.
inline constexpr std::uint64_t fewest_pixels_told = 1000;

// The most pixels a guess lists the sizes of: a file of more is no picture that rgbconv
// converts, and its factor pairs would take long to find.
inline constexpr std::uint64_t most_pixels_guessed = std::uint64_t{1} << 40;

// About the most bytes a guess reads, whatever the file's size.
inline constexpr std::uint64_t guess_read_budget = std::uint64_t{4} << 20;

}  // namespace rgbconv
