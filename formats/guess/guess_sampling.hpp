#pragma once
// The neighbours of a sample of pixels of one candidate size and layout, read from the
// input for the size guess (size_guess.hpp): how unlike each sample is to the one above,
// the ones above left and right and the one on its left, and how the channels change
// together from one row to the next.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "formats/guess/byte_reader.hpp"
#include "formats/layouts.hpp"
#include "formats/pixel.hpp"
#include "formats/sample_formats.hpp"

namespace rgbconv {

// Where sample k of pixel (r, c) lies in one candidate: as rgbconv writes layout `kind`,
// or where `format` is given, the byte that tells channel k of a pixel-interleaved file of
// that sample format (format_guess.hpp); its lines `stride` bytes apart (0: packed) after
// `start` bytes.
struct candidate_layout {
    image_geometry g;
    layout kind;
    const sample_format* format = nullptr;
    std::uint64_t start = 0;
    std::uint64_t stride = 0;

    std::size_t file(std::size_t k) const;
    std::uint64_t offset(std::uint64_t r, std::uint64_t c, std::size_t k) const;
};

// The longest period along a row that the sums look for, in samples of one channel.
inline constexpr std::size_t longest_repeat = 96;

// What the sampled pixels say of a candidate, summed over their samples.
struct neighbour_sums {
    // The channels compared: red, green and blue, or a grey format's one, whose changes
    // go together with its right neighbour's in place of the next channel's.
    std::size_t channels = 3;
    double above = 0;     // |x - the sample above|
    double shifted = 0;   // |x - the samples above left and above right|, their mean
    double left = 0;      // |x - the sample on the left|
    double dip = 0;       // above - shifted, for each pixel's samples
    double dip_squares = 0;
    // The changes from the row above of channel k and channel k + 1 (the last with the
    // first), multiplied, for each of the pixel's channels; and of channel k, squared.
    double change_products[most_channels] = {};
    double change_squares[most_channels] = {};
    std::uint64_t pixels = 0;
    std::uint64_t runs = 0;
    std::uint64_t copied_runs = 0;  // equal to the run above, though not flat
    // Pixels whose channels are not all equal, but for a run's first and last; none of a
    // grey candidate's.
    std::uint64_t coloured_pixels = 0;
    bool one_line = false;  // of a picture one pixel tall or wide: only `left` and the changes
    // |x - the sample d columns to its left| for d from 1 to longest_repeat, and for
    // d = 0 |x - the sample above|, over a few runs, with the samples each sums, where
    // they were asked for: a pattern that repeats along its rows matches itself there
    // better than the row above.
    double repeat[longest_repeat + 1] = {};
    std::uint64_t repeat_samples[longest_repeat + 1] = {};
};

// The bytes of a few extents of the input, read with as few reads as is cheap: extents
// in one file no more than `cheap_gap` bytes apart are read as one. A read costs about
// what copying 4 KiB more does; a guess among many candidates, whose samples would
// join into most of a small file, reads with a narrower gap.
struct extent {
    std::size_t file;
    std::uint64_t begin;
    std::uint64_t end;
};

class extent_reader {
public:
    static constexpr std::uint64_t narrow_gap = 512;
    static constexpr std::uint64_t page_gap = 4096;

    extent_reader(const byte_reader& read, std::uint64_t cheap_gap) : read_(read), cheap_gap_(cheap_gap) {}

    // Reads the extents; `at[i]` then points at the bytes of extent i.
    failure fetch(std::span<const extent> extents, std::span<const unsigned char*> at);

    std::uint64_t bytes_read() const { return bytes_read_; }

private:
    const byte_reader& read_;
    std::uint64_t cheap_gap_;
    std::vector<extent> merged_;
    std::vector<unsigned char> buffer_;
    std::uint64_t bytes_read_ = 0;
};

// Sums the neighbours of about `target` pixels of the candidate, read through `reader`:
// runs of columns from rows spread through the picture, each run with the row above it,
// or, for a picture one pixel tall or wide, runs along its line; with `repeats`, also
// the repeats along a few of the runs.
failure sum_neighbours(const candidate_layout& at, std::uint64_t target, extent_reader& reader, neighbour_sums& sums,
                       bool repeats = false);

}  // namespace rgbconv
