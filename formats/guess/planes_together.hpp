#pragma once
// How the thirds of a run of bytes go together. A planar colour picture's thirds are its
// planes, which hold its channels at the same places: their values rise and fall
// together, as a picture's colours do. The thirds of anything
// else are unrelated parts of it, whose values seldom do. A planar reading of little
// colour, its planes mostly alike, whose planes do not go together, is rather a picture
// three times as tall, or of other pixels, whose rows it cuts in three, each third
// alike only where it is flat: the pages of a text read so.

#include <cstdint>
#include <optional>

#include "formats/guess/byte_reader.hpp"
#include "formats/guess/size_guess.hpp"

namespace rgbconv {

// Above it, thirds go together as a colour picture's planes do; below the second, they
// are too unlike to be the planes of a picture of little colour.
inline constexpr double thirds_alike = 0.5;
inline constexpr double planes_apart = 0.25;

// The correlation of the samples of each third of the `3 * third` bytes from `start` in
// file 0 with the next third's, the mean of the two, from a few runs at the same places
// in each: 1 where they go together wholly, about 0 where they are unrelated; a pair of
// thirds of which one is flat counts as together. Nothing where a third is shorter than
// the runs.
failure thirds_together(const byte_reader& read, std::uint64_t start, std::uint64_t third,
                        std::optional<double>& together, std::uint64_t& bytes_read);

// Whether the planes of `c`, a planar rgb24 candidate of little colour, do not go
// together.
failure planes_unrelated(const size_candidate& c, const byte_reader& read, bool& unrelated, std::uint64_t& bytes_read);

}  // namespace rgbconv
