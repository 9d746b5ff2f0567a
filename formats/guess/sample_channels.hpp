#pragma once
// The samples the size guess compares of a candidate (guess_sampling.hpp), whatever its
// sample format: the 8-bit channels of every raw layout, a 16-bit sample's high byte,
// or a packed word's fields decoded and widened to 8 bits. Three channels, the alpha
// not compared, or a grey format's one.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "formats/guess/guess_sampling.hpp"
#include "formats/pixel.hpp"

namespace rgbconv {

// The channels read of each pixel: a grey format's one is read as three alike.
inline constexpr std::size_t sampled_channels = rgb24.channels();
static_assert(rgb24.sample_bytes == 1 && sampled_channels <= most_channels);

// The channels a candidate's sums compare: one of a grey format, else three.
std::size_t compared_channels(const candidate_layout& at);

// The bytes a sample of the candidate is read from: a packed format's word, else its
// telling byte.
std::uint64_t read_span(const candidate_layout& at);

// `count` words of a packed format from `words`, as its fields widened to 8 bits: a
// plane of `count` samples a channel from `planes` on.
void decode_words(const sample_format& format, const unsigned char* words, std::size_t count, unsigned char* planes);

// The runs of a packed candidate, each of `pixels` words, decoded into `decoded`: run i's
// channel k was read at fetched[at(i, k)], all its channels from one extent, which then
// points at the channel's plane, a sample apart.
template <class Place>
void decode_runs(const sample_format& format, std::span<const std::uint64_t> pixels, Place at,
                 std::vector<const unsigned char*>& fetched, std::vector<unsigned char>& decoded, std::uint64_t* steps)
{
    std::uint64_t bytes = 0;
    for (const std::uint64_t count : pixels)
        bytes += sampled_channels * count;
    decoded.resize(bytes);
    unsigned char* to = decoded.data();
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const auto count = static_cast<std::size_t>(pixels[i]);
        decode_words(format, fetched[at(i, 0)], count, to);
        for (std::size_t k = 0; k < sampled_channels; ++k)
            fetched[at(i, k)] = to + k * count;
        to += sampled_channels * count;
    }
    for (std::size_t k = 0; k < sampled_channels; ++k)
        steps[k] = 1;
}

// The sums of a picture one pixel tall or wide (guess_sampling.cpp has those of rows).
failure sum_line(const candidate_layout& at, std::uint64_t target, extent_reader& reader, neighbour_sums& sums);

}  // namespace rgbconv
