// What the bytes of a few blocks show of 8-bit grey and packed words (byte_statistics.hpp).

#include "formats/guess/byte_statistics.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace rgbconv {

namespace {

constexpr std::size_t places = 12;  // a multiple of every pixel's bytes looked for

// The mean |b[i] - b[i + lag]| by i's place among every 12; or, `counted`, the share of
// the bytes at each place that differ from the one `lag` on.
std::array<double, places> changes_by_place(byte_blocks blocks, std::size_t lag, bool counted = false)
{
    std::array<double, places> sum{}, count{};
    for (const std::span<const unsigned char> block : blocks)
        for (std::size_t i = 0; i + lag < block.size(); ++i) {
            const int change = std::abs(block[i] - block[i + lag]);
            sum[i % places] += counted ? change != 0 : change;
            ++count[i % places];
        }
    for (std::size_t p = 0; p < places; ++p)
        sum[p] = count[p] > 0 ? sum[p] / count[p] : 0;
    return sum;
}

double mean_of(const std::array<double, places>& by_place)
{
    double sum = 0;
    for (const double c : by_place)
        sum += c;
    return sum / places;
}

// How much more the changes at one place of every `period` are than at another: 1 for
// none, more the more a pixel of `period` bytes shows. A period of 4 is taken beyond one
// of 2, as places 2 apart: packed words show the one, four-byte pixels both.
double period_shown(const std::array<double, places>& by_place, std::size_t period)
{
    std::array<double, 4> of_place{};
    for (std::size_t p = 0; p < places; ++p)
        of_place[p % period] += by_place[p];
    const auto ratio = [](double a, double b) {
        const double low = std::min(a, b), high = std::max(a, b);
        return high == 0 ? 1.0 : low == 0 ? HUGE_VAL : high / low;
    };
    if (period == 4)
        return std::max(ratio(of_place[0], of_place[2]), ratio(of_place[1], of_place[3]));
    double most = 0;
    for (std::size_t p = 0; p < period; ++p)
        for (std::size_t q = p + 1; q < period; ++q)
            most = std::max(most, ratio(of_place[p], of_place[q]));
    return most;
}

// Changes at the places of a period differing by less are chance, or the picture's.
constexpr double plain = 1.25;
// How often the bytes change, at the places of a period differing by less: chance.
constexpr double no_period = 1.2;

// How much the fields of the words change from one to the next, read as `format`: the
// roughest field's mean change as a share of its largest value, over the words unlike
// the one before (a flat picture's alike ones would make any reading smooth). Fields of
// random bits change by a third of it; the low bits of a 16-bit grey sample are as good
// as random where the sample changes.
double field_change(byte_blocks blocks, const sample_format& format)
{
    std::array<double, 3> change{};
    double words = 0;
    for (const std::span<const unsigned char> block : blocks) {
        const auto word = [&](std::size_t i) {
            const unsigned first = block[2 * i], second = block[2 * i + 1];
            return format.big_endian ? first << 8 | second : second << 8 | first;
        };
        for (std::size_t i = 0; 2 * i + 3 < block.size(); ++i) {
            const unsigned a = word(i), b = word(i + 1);
            if (a == b)
                continue;
            for (std::size_t k = 0; k < 3; ++k) {
                const unsigned most = (1u << format.bits[k]) - 1;
                change[k] += std::abs(static_cast<int>((a >> format.shift[k]) & most) -
                                      static_cast<int>((b >> format.shift[k]) & most)) /
                             static_cast<double>(most);
            }
            ++words;
        }
    }
    return words > 0 ? *std::max_element(change.begin(), change.end()) / words : HUGE_VAL;
}

// How much the words change from one to the next, as a share of 65535, over the words
// unlike the one before: of 16-bit grey in its byte order little, of packed fields
// about their top field's change.
double word_change(byte_blocks blocks, bool big_endian)
{
    double change = 0, words = 0;
    for (const std::span<const unsigned char> block : blocks)
        for (std::size_t i = 0; 2 * i + 3 < block.size(); ++i) {
            const auto word = [&](std::size_t w) {
                const int first = block[2 * w], second = block[2 * w + 1];
                return big_endian ? first << 8 | second : second << 8 | first;
            };
            if (word(i) != word(i + 1)) {
                change += std::abs(word(i) - word(i + 1)) / 65535.0;
                ++words;
            }
        }
    return words > 0 ? change / words : 0;
}

// Whether the top bit of every word, which 555 leaves unused, is the same.
bool top_bit_constant(byte_blocks blocks, bool big_endian)
{
    int first = -1;
    for (const std::span<const unsigned char> block : blocks)
        for (std::size_t i = big_endian ? 0 : 1; i < block.size(); i += 2) {
            const int bit = block[i] >> 7;
            if (first >= 0 && bit != first)
                return false;
            first = bit;
        }
    return true;
}

// A packed format's fields change by less than this share of their range, from a pixel
// to the next, in the right byte order.
constexpr double smooth_fields = 0.1;

}  // namespace

bool looks_grey(byte_blocks blocks)
{
    const std::array<double, places> next = changes_by_place(blocks, 1);
    const double to_next = mean_of(next);
    if (!(to_next > 0))
        return false;
    // Three bytes of a grey rgb24 pixel are alike, the third unlike the next pixel's
    // first; a pixel of 2 or 4 bytes shows in its high bytes and its alpha or padding.
    // A picture scaled up or dithered may show a period of 2 or 4 of its own, weaker.
    // A picture of flat areas changes at a few edges, whose sizes make a period of
    // chance; how often the bytes change shows none: a grey rgb24 pixel's do at the third.
    const double two = std::max(period_shown(next, 2), period_shown(changes_by_place(blocks, 2), 2));
    const double four = period_shown(next, 4);
    const bool three = period_shown(next, 3) > plain && period_shown(changes_by_place(blocks, 1, true), 3) > no_period;
    if (three || two > 4 || four > 4)
        return false;
    // Neighbours alike, as a picture's are; a sharp one, as text, changes as much to
    // its neighbour as further, but then shows no period at all.
    const double further = std::min(mean_of(changes_by_place(blocks, 3)), mean_of(changes_by_place(blocks, 4)));
    return to_next < 0.9 * further || (two < 1.1 && four < 1.1 && period_shown(next, 3) < 1.1);
}

bool changes_show_no_pixel(byte_blocks blocks)
{
    const std::array<double, places> changed = changes_by_place(blocks, 1, true);
    if (!(mean_of(changed) > 0))
        return false;
    return period_shown(changed, 2) <= no_period && period_shown(changed, 3) <= no_period &&
           period_shown(changed, 4) <= no_period;
}

const sample_format* packed_format_shown(byte_blocks blocks)
{
    const std::array<double, places> next = changes_by_place(blocks, 1);
    // A word's high byte changes less to the next word's than its low byte does.
    if (!(mean_of(next) > 0) || period_shown(changes_by_place(blocks, 2), 2) <= plain ||
        period_shown(next, 3) > plain || period_shown(next, 4) > plain)
        return nullptr;
    const sample_format* best = nullptr;
    double least = smooth_fields;
    for (const char* name : {"rgb565le", "rgb565be", "rgb555le", "rgb555be"}) {
        const sample_format* format = find_sample_format(name);
        if (format->bits[1] == 5 && !top_bit_constant(blocks, format->big_endian))
            continue;
        if (const double change = field_change(blocks, *format); change < least) {
            least = change;
            best = format;
        }
    }
    // A smooth 16-bit grey picture's fields change little too, but its words far less.
    const double as_grey = std::min(word_change(blocks, false), word_change(blocks, true));
    return best && least < 8 * as_grey ? best : nullptr;
}

}  // namespace rgbconv
