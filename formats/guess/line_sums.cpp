// The neighbours of the sampled pixels of a picture one pixel tall or wide
// (sample_channels.hpp).

#include <cstdlib>
#include <vector>

#include "formats/guess/sample_channels.hpp"

namespace rgbconv {

namespace {

constexpr std::size_t channels = sampled_channels;

}  // namespace

// A picture of one row or one column has neighbours only along its line; `left` then
// sums them.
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
    const std::size_t compared = compared_channels(at);
    const std::uint64_t span = read_span(at);
    const std::uint64_t runs = length - 1 <= target ? 1 : 16;
    const std::uint64_t run = runs == 1 ? length - 1 : target / runs;
    const auto first_of = [&](std::uint64_t j) { return 1 + j * (length - run) / runs; };
    std::vector<extent> extents(channels * runs);
    for (std::uint64_t j = 0; j < runs; ++j)
        for (std::size_t k = 0; k < channels; ++k)
            extents[channels * j + k] = {at.file(k), offset(first_of(j) - 1, k), offset(first_of(j) + run - 1, k) + span};
    std::vector<const unsigned char*> fetched(extents.size());
    if (failure f = reader.fetch(extents, fetched))
        return f;
    std::vector<unsigned char> decoded;
    if (span != 1) {
        const std::vector<std::uint64_t> pixels(runs, run + 1);
        decode_runs(*at.format, pixels, [](std::size_t i, std::size_t k) { return channels * i + k; }, fetched, decoded, steps);
    }
    for (std::uint64_t j = 0; j < runs; ++j) {
        const std::uint64_t first = first_of(j);
        const std::uint64_t last = first + run - 1;
        const unsigned char* const* bytes = fetched.data() + channels * j;
        double before = 0;  // a grey line's change before this one, which its changes go with
        for (std::uint64_t i = first; i <= last; ++i) {
            double change[most_channels];
            for (std::size_t k = 0; k < compared; ++k) {
                const std::uint64_t step = steps[k];
                const std::uint64_t at_i = (i - first + 1) * step;
                change[k] = bytes[k][at_i] - bytes[k][at_i - step];
                sums.left += std::abs(change[k]);
            }
            for (std::size_t k = 0; k < compared; ++k) {
                sums.change_products[k] += change[k] * (compared == 1 ? before : change[(k + 1) % compared]);
                sums.change_squares[k] += change[k] * change[k];
            }
            before = change[0];
            ++sums.pixels;
        }
    }
    return {};
}

}  // namespace rgbconv
