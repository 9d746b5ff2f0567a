// The row pitch, header, padding and pictures of a raw file from its bytes (pitch_guess.hpp).

#include "formats/guess/pitch_guess.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace rgbconv {

namespace {

constexpr std::uint64_t blocks = 8;
constexpr std::size_t compared = 1024;  // bytes of each block compared with those a pitch on
constexpr std::uint64_t nearest = 8;    // the pitches either side a pitch is compared with

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__linux__)
#define RGBCONV_PITCH_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define RGBCONV_PITCH_CLONES
#endif

// |a[i] - b[i]| summed over `Count` bytes.
template <std::size_t Count>
RGBCONV_PITCH_CLONES std::uint32_t difference(const unsigned char* a, const unsigned char* b)
{
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < Count; ++i)
        sum += static_cast<std::uint32_t>(std::abs(a[i] - b[i]));
    return sum;
}

// The pitches at which a measure of bytes a pitch apart is least, among those where it
// is less than at every other within `nearest` of it (in a smooth picture, a line is
// barely more like the one above than like its neighbours above: the size guess then
// weighs the pitches a pixel either side), in steps of `step`, the least first; each
// with how it compares with the measure's median: far below 1 where it stands out.
struct least_pitch {
    std::uint64_t pitch = 0;
    double to_median = HUGE_VAL;
};
std::vector<least_pitch> least_of(const std::vector<double>& sums, std::uint64_t first, std::uint64_t last,
                                  std::uint64_t step)
{
    const auto is_least = [&](std::uint64_t p) {
        double beside = HUGE_VAL;
        for (std::uint64_t j = step; j <= nearest; j += step)
            beside = std::min({beside, sums[p - j], sums[p + j]});
        return sums[p] < beside;
    };
    std::vector<double> all;
    std::vector<std::uint64_t> leasts;
    for (std::uint64_t p = first; p <= last; p += step) {
        all.push_back(sums[p]);
        if (is_least(p))
            leasts.push_back(p);
    }
    if (leasts.empty())
        return {};
    std::nth_element(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(all.size() / 2), all.end());
    const double median = all[all.size() / 2];
    std::sort(leasts.begin(), leasts.end(), [&](std::uint64_t a, std::uint64_t b) { return sums[a] < sums[b]; });
    std::vector<least_pitch> found;
    for (std::uint64_t pitch : leasts) {
        // A multiple of the pitch is a least too: the pitch is the least that is about as low.
        for (std::uint64_t m = 8; m >= 2; --m) {
            const std::uint64_t p = pitch / m;
            if (pitch % m == 0 && p >= first && p % step == first % step && is_least(p) && sums[p] <= 1.15 * sums[pitch]) {
                pitch = p;
                break;
            }
        }
        if (std::none_of(found.begin(), found.end(), [&](const least_pitch& f) { return f.pitch == pitch; }))
            found.push_back({pitch, (sums[pitch] + 1) / (median + 1)});
        if (found.size() == most_pitches)
            break;
    }
    return found;
}


// The mean difference of a byte from the one a stride on, over `bytes` from `at`.
double line_difference(const std::vector<unsigned char>& region, std::uint64_t at, std::uint64_t stride,
                       std::uint64_t bytes)
{
    double sum = 0;
    for (std::uint64_t i = 0; i < bytes; ++i)
        sum += std::abs(region[at + i] - region[at + stride + i]);
    return sum / static_cast<double>(bytes);
}

bool all_zero(const std::vector<unsigned char>& region, std::uint64_t from, std::uint64_t to)
{
    return std::all_of(region.begin() + static_cast<std::ptrdiff_t>(from), region.begin() + static_cast<std::ptrdiff_t>(to),
                       [](unsigned char b) { return b == 0; });
}

// Whether a common header longer than the lines left before the first would take them:
// the bytes of the lines it takes end with an edge to the picture's first line, or
// are zero where the picture's are not. Sets the start and whether it is unsure.
failure header_of(std::uint64_t file_bytes, const byte_reader& read, double alike, row_pitch& pitch,
                  std::uint64_t& bytes_read)
{
    const std::uint64_t stride = pitch.stride;
    for (auto h = common_headers.rbegin(); h != common_headers.rend(); ++h) {
        if (*h <= pitch.start || (*h - pitch.start) % stride != 0 || *h + 4 * stride > file_bytes)
            continue;
        std::vector<unsigned char> region(*h + 2 * stride - pitch.start);
        if (failure f = read(0, pitch.start, region.data(), region.size()))
            return f;
        bytes_read += region.size();
        const std::uint64_t taken = *h - pitch.start;  // the header's lines
        const double edge = line_difference(region, taken - stride, stride, stride);
        const double inside = line_difference(region, taken, stride, stride);
        if (all_zero(region, 0, taken)) {
            if (all_zero(region, taken, taken + stride)) {
                pitch.header_unsure = true;  // black lines or a header of zeros
                return {};
            }
            pitch.start = *h;
            return {};
        }
        if (edge > 4 * std::max(alike, inside) + 1) {
            pitch.start = *h;
            return {};
        }
    }
    return {};
}

row_pitch pitch_of(std::uint64_t best, std::uint64_t file_bytes, const std::vector<unsigned char>& bytes,
                   std::uint64_t block);

}  // namespace

pitch_guess find_row_pitch(std::uint64_t file_bytes, const byte_reader& read)
{
    pitch_guess found;
    const std::uint64_t span = std::min(longest_pitch, file_bytes / 4);
    const std::uint64_t block = (compared + span + nearest + 1) / 2 * 2;
    if (span < shortest_pitch + nearest || file_bytes < 2 * block)
        return found;
    std::vector<unsigned char> bytes(blocks * block);
    for (std::uint64_t j = 0; j < blocks; ++j) {
        // Even places, so that the bytes of 16-bit samples keep their parity.
        const std::uint64_t at = j * (file_bytes - block) / (blocks - 1) / 2 * 2;
        if ((found.failed = read(0, at, bytes.data() + j * block, block)))
            return found;
    }
    found.bytes_read = bytes.size();
    // The sums of all bytes, and of the even and odd bytes apart for even pitches, where
    // 16-bit samples' high bytes show a pitch that their noisy low bytes hide.
    std::vector<double> all(span + nearest + 1), even(span + nearest + 1), odd(span + nearest + 1);
    std::vector<unsigned char> halves[2];
    for (auto& half : halves)
        half.resize(blocks * block / 2);
    for (std::uint64_t i = 0; i < bytes.size(); ++i)
        halves[i % 2][i / 2] = bytes[i];
    for (std::uint64_t p = shortest_pitch - nearest; p <= span + nearest; ++p)
        for (std::uint64_t j = 0; j < blocks; ++j) {
            const unsigned char* b = bytes.data() + j * block;
            all[p] += difference<compared>(b, b + p);
            if (p % 2 == 0 && p / 2 + compared / 2 <= block / 2) {
                const unsigned char* e = halves[0].data() + j * block / 2;
                const unsigned char* o = halves[1].data() + j * block / 2;
                even[p] += difference<compared / 2>(e, e + p / 2);
                odd[p] += difference<compared / 2>(o, o + p / 2);
            }
        }
    std::uint64_t halves_last = (block / 2 - compared / 2) * 2 - nearest;
    halves_last = std::min(span, halves_last) / 2 * 2;
    std::vector<least_pitch> leasts = least_of(all, shortest_pitch, span, 1);
    for (const std::vector<double>* half : {&even, &odd})
        for (const least_pitch& other : least_of(*half, shortest_pitch, halves_last, 2)) {
            const auto same = std::find_if(leasts.begin(), leasts.end(), [&](const least_pitch& l) { return l.pitch == other.pitch; });
            if (same == leasts.end())
                leasts.push_back(other);
            else
                same->to_median = std::min(same->to_median, other.to_median);
        }
    std::stable_sort(leasts.begin(), leasts.end(), [](const least_pitch& a, const least_pitch& b) { return a.to_median < b.to_median; });
    // Below this, a pitch stands out.
    constexpr double stands_out = 0.6;
    for (const least_pitch& least : leasts) {
        if (!(least.to_median < stands_out) || found.pitches.size() == most_pitches)
            break;
        // A pitch within `nearest` bytes of it at which the file is whole lines, where
        // at its own it is not: in a picture of diagonal texture the diagonal can be
        // the least, and a file of whole lines needs no header.
        std::uint64_t at = least.pitch;
        if (file_bytes % at != 0)
            for (std::uint64_t j = 1; j <= nearest && at == least.pitch; ++j)
                for (const std::uint64_t p : {least.pitch - j, least.pitch + j})
                    if (at == least.pitch && p >= shortest_pitch && p <= span && file_bytes % p == 0)
                        at = p;
        if (std::any_of(found.pitches.begin(), found.pitches.end(), [&](const row_pitch& p) { return p.stride == at; }))
            continue;
        row_pitch pitch = pitch_of(at, file_bytes, bytes, block);
        const double alike = all[at] / static_cast<double>(blocks * compared);
        if ((found.failed = header_of(file_bytes, read, alike, pitch, found.bytes_read)))
            return found;
        pitch.to_median = least.to_median;
        found.pitches.push_back(pitch);
    }
    // A pitch whose lines begin at the first byte or after a common header is likelier
    // than one whose lines would follow a header of any length.
    const auto weighed = [](const row_pitch& p) {
        const bool common = p.start == 0 || std::find(common_headers.begin(), common_headers.end(), p.start) != common_headers.end();
        return p.to_median * (common ? 1 : 2);
    };
    std::stable_sort(found.pitches.begin(), found.pitches.end(),
                     [&](const row_pitch& a, const row_pitch& b) { return weighed(a) < weighed(b); });
    return found;
}

namespace {

// The start, the constant tail and the first bytes of the lines of a pitch, from the
// bytes of the blocks read.
row_pitch pitch_of(std::uint64_t best, std::uint64_t file_bytes, const std::vector<unsigned char>& bytes,
                   std::uint64_t block)
{
    row_pitch pitch;
    pitch.stride = best;
    pitch.start = file_bytes % best;
    // The value each place of a line holds in every line read, or -1 where it changes.
    std::vector<int> held(best, -2);
    for (std::uint64_t j = 0; j < blocks; ++j) {
        const std::uint64_t at = j * (file_bytes - block) / (blocks - 1) / 2 * 2;
        for (std::uint64_t i = 0; i < block; ++i) {
            int& h = held[(at + i + best - pitch.start % best) % best];
            const int b = bytes[j * block + i];
            h = h == -2 ? b : h == b ? h : -1;
        }
    }
    // Place q before the first byte of a line, counted from 1.
    const auto before = [&](std::uint64_t q) { return held[(best - q % best) % best]; };
    const int tail_value = before(1);
    while (pitch.constant_tail < best / 2 && tail_value >= 0 && before(pitch.constant_tail + 1) == tail_value)
        ++pitch.constant_tail;
    pitch.tail_ends = pitch.constant_tail > 0 && pitch.constant_tail <= most_padding;
    pitch.tail_zero = tail_value == 0;
    for (std::uint64_t i = 0; i < std::min<std::uint64_t>(8, best); ++i)
        pitch.head_changes = pitch.head_changes || held[i] == -1;
    return pitch;
}

}  // namespace

frames_found find_frames(std::uint64_t start, std::uint64_t stride, std::uint64_t line_bytes, std::uint64_t lines,
                         const byte_reader& read)
{
    frames_found found;
    constexpr std::uint64_t most_frames = 8;
    constexpr std::uint64_t fewest_lines = 16;  // of each picture
    constexpr std::uint64_t lines_compared = 8;
    const std::uint64_t bytes = std::min<std::uint64_t>(line_bytes, 4096);
    std::vector<unsigned char> a(bytes), b(bytes);
    const auto line_at = [&](std::uint64_t line, std::vector<unsigned char>& to) {
        found.bytes_read += bytes;
        return read(0, start + line * stride, to.data(), bytes);
    };
    const auto mean_difference = [&] {
        double sum = 0;
        for (std::uint64_t i = 0; i < bytes; ++i)
            sum += std::abs(a[i] - b[i]);
        return sum / static_cast<double>(bytes);
    };
    // The most pictures whose every line compared is the first's.
    for (std::uint64_t frames = most_frames; frames >= 2; --frames) {
        if (lines % frames != 0 || lines / frames < fewest_lines)
            continue;
        const std::uint64_t height = lines / frames;
        bool equal = true, flat = true;
        for (std::uint64_t k = 0; k < lines_compared && equal; ++k) {
            const std::uint64_t line = k * (height - 1) / (lines_compared - 1);
            if ((found.failed = line_at(line, a)))
                return found;
            flat = flat && std::all_of(a.begin(), a.end(), [&](unsigned char x) { return x == a[0]; });
            for (std::uint64_t f = 1; f < frames && equal; ++f) {
                if ((found.failed = line_at(f * height + line, b)))
                    return found;
                equal = a == b;
            }
        }
        if (equal && !flat) {
            found.frames = frames;
            found.equal = true;
            return found;
        }
    }
    // Or pictures that differ: an edge across the width where each begins, though each
    // is like the first; or half the lines compared that are not flat equal to the first's, as
    // in the next frame of a screen where a window was drawn.
    for (std::uint64_t frames = 2; frames <= 3; ++frames) {
        if (lines % frames != 0 || lines / frames < fewest_lines)
            continue;
        const std::uint64_t height = lines / frames;
        double edge = 0, within = 0, apart = 0;
        std::uint64_t equal_lines = 0, shown_lines = 0;
        for (std::uint64_t f = 1; f < frames; ++f) {
            if ((found.failed = line_at(f * height - 1, a)) || (found.failed = line_at(f * height, b)))
                return found;
            edge += mean_difference();
            if ((found.failed = line_at(f * height - 2, b)))
                return found;
            within += mean_difference();
            for (std::uint64_t k = 0; k < lines_compared; ++k) {
                const std::uint64_t line = k * (height - 1) / (lines_compared - 1);
                if ((found.failed = line_at(line, a)) || (found.failed = line_at(f * height + line, b)))
                    return found;
                apart += mean_difference() / lines_compared;
                // Flat lines, as a page's margins, are equal in any picture.
                if (std::any_of(a.begin(), a.end(), [&](unsigned char x) { return x != a[0]; })) {
                    ++shown_lines;
                    equal_lines += a == b;
                }
            }
        }
        if ((edge > 4 * within + 1 && apart < 0.5 * edge) || (equal_lines >= 2 && 2 * equal_lines >= shown_lines)) {
            found.frames = frames;
            return found;
        }
    }
    return found;
}

}  // namespace rgbconv
