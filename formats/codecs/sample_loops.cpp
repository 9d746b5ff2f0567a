/*
 * Moves runs of samples between strided or packed bytes and consecutive ones, changing depth, byte
 * order or field width on the way. The public functions at the end only choose: each turns its
 * runtime step, swap, widths or missing line into template arguments and calls a loop in the
 * unnamed namespace, falling back to a runtime loop, or to false, for values with no instance. The
 * loops keep no state, check no lengths and allocate nothing, so the caller provides room for
 * `count` samples at both ends. Source and destination must not overlap, since the loops promise
 * that with __restrict.
 */
#include "formats/codecs/sample_loops.hpp"

#include <cstring>

#include "formats/pixel.hpp"

namespace rgbconv {

namespace {

// Round(v / 257): no v is a half away from a multiple of 257, so adding 128 rounds; and
// (v + 128) / 257 is ((v + 128) * 0xff01) >> 24 for every 16-bit v, which vectorises.
unsigned char narrowed(std::uint32_t v) { return static_cast<unsigned char>(((v + 128u) * 0xff01u) >> 24); }

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__linux__)
// GCC builds the function once for each target named here, and the program picks one by the
// processor when it is loaded, so the build itself need not require AVX2. The "default" version
// has to be in the list and serves processors with neither extension.
#define RGBCONV_VECTOR_CLONES __attribute__((target_clones("avx2", "ssse3", "default")))
#else
#define RGBCONV_VECTOR_CLONES
#endif

// Four lines of samples to one line of their quadruplets, and back, with a constant in
// place of a missing line; the places as constants, so that the loops vectorise.
template <bool Filled0, bool Filled1, bool Filled2, bool Filled3>
RGBCONV_VECTOR_CLONES void interleave4_of(const unsigned char* __restrict s0, const unsigned char* __restrict s1,
                                          const unsigned char* __restrict s2, const unsigned char* __restrict s3,
                                          unsigned char* __restrict to, std::size_t count)
{
    // Each pixel as one 32-bit word, in memory order whatever the machine's byte order.
    for (std::size_t i = 0; i < count; ++i) {
        // Each Filled flag is a constant, so the choice costs nothing in the loop, and the pointer
        // of a missing line, which is null, is never read.
        const unsigned char bytes[4] = {Filled0 ? s0[i] : static_cast<unsigned char>(255),
                                        Filled1 ? s1[i] : static_cast<unsigned char>(255),
                                        Filled2 ? s2[i] : static_cast<unsigned char>(255),
                                        Filled3 ? s3[i] : static_cast<unsigned char>(255)};
        // A copy of four bytes needs no alignment of `to`, which may start at any byte.
        std::memcpy(to + 4 * i, bytes, 4);
    }
}

// Unlike the way in, there is no missing line here: all four destinations are written, so each
// needs room for `count` bytes.
RGBCONV_VECTOR_CLONES
void deinterleave4_of(const unsigned char* __restrict from, unsigned char* __restrict s0,
                      unsigned char* __restrict s1, unsigned char* __restrict s2, unsigned char* __restrict s3,
                      std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        s0[i] = from[4 * i + 0];
        s1[i] = from[4 * i + 1];
        s2[i] = from[4 * i + 2];
        s3[i] = from[4 * i + 3];
    }
}

// Two-byte samples `step` bytes apart narrowed into a plane, or copied, in either byte
// order; the step and order as constants where they are the common ones.
template <std::size_t Step, bool Swap>
void take_words_of(const unsigned char* __restrict from, unsigned char* __restrict to, std::size_t count, bool narrow)
{
    // Tested once outside the loops, because the two differ in what they write: one byte a sample
    // when narrowing, two when copying.
    if (narrow) {
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint16_t v = load16(from + i * Step);
            // The swap comes before the narrowing, which needs the sample's true value: 0x1234
            // narrows to 18, but its swapped form 0x3412 to 52.
            to[i] = narrowed(Swap ? swapped(v) : v);
        }
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint16_t v = load16(from + i * Step);
        store16(to + 2 * i, Swap ? swapped(v) : v);
    }
}

// The inverse of take_words_of: the plane is consecutive and the destination strided. Bytes
// between the stored samples are left as they were, so the channels of a pixel can be written one
// after another.
template <std::size_t Step, bool Swap>
void put_words_of(const unsigned char* __restrict from, unsigned char* __restrict to, std::size_t count, bool widen)
{
    for (std::size_t i = 0; i < count; ++i) {
        // The product is at most 255 * 257 = 65535, so the cast loses nothing. It repeats the
        // byte, 0x12 becoming 0x1212, so a swap afterwards leaves a widened sample unchanged.
        const std::uint16_t v = widen ? static_cast<std::uint16_t>(from[i] * 257) : load16(from + 2 * i);
        store16(to + i * Step, Swap ? swapped(v) : v);
    }
}

template <bool Swap>
void take_words_stepped(const unsigned char* from, std::size_t step, unsigned char* to, std::size_t count, bool narrow)
{
    // Steps 2, 6 and 8 are one, three and four 16-bit samples a pixel. Any other step gives the
    // same result through the loop below, with the step multiplied at run time.
    switch (step) {
    case 2: return take_words_of<2, Swap>(from, to, count, narrow);
    case 6: return take_words_of<6, Swap>(from, to, count, narrow);
    case 8: return take_words_of<8, Swap>(from, to, count, narrow);
    default:
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint16_t v = Swap ? swapped(load16(from + i * step)) : load16(from + i * step);
            if (narrow)
                to[i] = narrowed(v);
            else
                store16(to + 2 * i, v);
        }
    }
}

// The same choice of step as in take_words_stepped, for the way back; here the step is that of the
// destination.
template <bool Swap>
void put_words_stepped(const unsigned char* from, unsigned char* to, std::size_t step, std::size_t count, bool widen)
{
    switch (step) {
    case 2: return put_words_of<2, Swap>(from, to, count, widen);
    case 6: return put_words_of<6, Swap>(from, to, count, widen);
    case 8: return put_words_of<8, Swap>(from, to, count, widen);
    default:
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint16_t v = widen ? static_cast<std::uint16_t>(from[i] * 257) : load16(from + 2 * i);
            store16(to + i * step, Swap ? swapped(v) : v);
        }
    }
}

// A strided copy of bytes; the step a constant where it is one of the common ones, so
// that the compiler can vectorise it.
template <std::size_t Step>
void gather_bytes(const unsigned char* __restrict from, unsigned char* __restrict to, std::size_t count)
{
    // The last byte read is at (count - 1) * Step, so nothing is needed after the last sample.
    for (std::size_t i = 0; i < count; ++i)
        to[i] = from[i * Step];
}
template <std::size_t Step>
void scatter_bytes(const unsigned char* __restrict from, unsigned char* __restrict to, std::size_t count)
{
    // Only every Step-th byte is written; the others keep what earlier calls for other channels
    // put there.
    for (std::size_t i = 0; i < count; ++i)
        to[i * Step] = from[i];
}

// Words of three bit fields of `R`, `G` and `B` bits at runtime shifts, to 8-bit
// samples as round(v * 255 / most) and back as round(v * most / 255); the widths as
// constants, so that the divisions become multiplications.
template <unsigned R, unsigned G, unsigned B>
RGBCONV_VECTOR_CLONES void unpack_words_of(const unsigned char* __restrict from, const std::array<unsigned, 3>& shift,
                                           bool swap, unsigned char* __restrict r, unsigned char* __restrict g,
                                           unsigned char* __restrict b, std::size_t count)
{
    // The largest value of each field: 31 for 5 bits, 63 for 6.
    constexpr unsigned most[3] = {(1u << R) - 1, (1u << G) - 1, (1u << B) - 1};
    const unsigned sr = shift[0], sg = shift[1], sb = shift[2];
    for (std::size_t i = 0; i < count; ++i) {
        // The bytes are put in order before the fields are cut out, because a field may lie across
        // both: six bits of green from bit 5 take bits 5 to 10.
        const unsigned w = swap ? swapped(load16(from + 2 * i)) : load16(from + 2 * i);
        // Rounds by adding half the divisor, with both sides doubled to stay in whole numbers. For
        // a 5-bit 16 it is (16 * 510 + 31) / 62 = 132, and for 31 it is 255.
        r[i] = static_cast<unsigned char>((((w >> sr) & most[0]) * 510 + most[0]) / (2 * most[0]));
        g[i] = static_cast<unsigned char>((((w >> sg) & most[1]) * 510 + most[1]) / (2 * most[1]));
        b[i] = static_cast<unsigned char>((((w >> sb) & most[2]) * 510 + most[2]) / (2 * most[2]));
    }
}

template <unsigned R, unsigned G, unsigned B>
RGBCONV_VECTOR_CLONES void pack_words_of(const unsigned char* __restrict r, const unsigned char* __restrict g,
                                         const unsigned char* __restrict b, const std::array<unsigned, 3>& shift,
                                         bool swap, unsigned char* __restrict to, std::size_t count)
{
    constexpr unsigned most[3] = {(1u << R) - 1, (1u << G) - 1, (1u << B) - 1};
    const unsigned sr = shift[0], sg = shift[1], sb = shift[2];
    for (std::size_t i = 0; i < count; ++i) {
        // The same rounding backwards: 132 gives (2 * 132 * 31 + 255) / 510 = 16 again. 255 gives
        // exactly the field's largest value, so no field spills into its neighbour and no mask is
        // needed. Division binds tighter than the shift, and the shift tighter than the or. Bits
        // outside the three fields are zero.
        const unsigned w = (2 * r[i] * most[0] + 255) / 510 << sr | (2 * g[i] * most[1] + 255) / 510 << sg |
                           (2 * b[i] * most[2] + 255) / 510 << sb;
        const auto word = static_cast<std::uint16_t>(w);
        store16(to + 2 * i, swap ? swapped(word) : word);
    }
}

}  // namespace

void unpack_words(const unsigned char* from, const std::array<unsigned, 3>& bits, const std::array<unsigned, 3>& shift,
                  bool swap, unsigned char* r, unsigned char* g, unsigned char* b, std::size_t count)
{
    // Only the width of green is looked at: 6 means 5, 6 and 5 bits, and anything else is taken as
    // 5, 5 and 5. Callers must pass no other widths.
    if (bits[1] == 6)
        return unpack_words_of<5, 6, 5>(from, shift, swap, r, g, b, count);
    unpack_words_of<5, 5, 5>(from, shift, swap, r, g, b, count);
}

void pack_words(const unsigned char* r, const unsigned char* g, const unsigned char* b,
                const std::array<unsigned, 3>& bits, const std::array<unsigned, 3>& shift, bool swap,
                unsigned char* to, std::size_t count)
{
    if (bits[1] == 6)
        return pack_words_of<5, 6, 5>(r, g, b, shift, swap, to, count);
    pack_words_of<5, 5, 5>(r, g, b, shift, swap, to, count);
}

void gather(const unsigned char* from, std::size_t step, unsigned char* to, std::size_t count)
{
    switch (step) {
    // With nothing between the bytes this is a plain copy.
    case 1: std::memcpy(to, from, count); return;
    case 2: gather_bytes<2>(from, to, count); return;
    case 3: gather_bytes<3>(from, to, count); return;
    case 4: gather_bytes<4>(from, to, count); return;
    default:
        for (std::size_t i = 0; i < count; ++i)
            to[i] = from[i * step];
    }
}

void scatter(const unsigned char* from, unsigned char* to, std::size_t step, std::size_t count)
{
    switch (step) {
    case 1: std::memcpy(to, from, count); return;
    case 2: scatter_bytes<2>(from, to, count); return;
    case 3: scatter_bytes<3>(from, to, count); return;
    case 4: scatter_bytes<4>(from, to, count); return;
    default:
        for (std::size_t i = 0; i < count; ++i)
            to[i * step] = from[i];
    }
}


void take_words(const unsigned char* from, std::size_t step, unsigned char* to, std::size_t count, bool narrow,
                bool swap)
{
    // The byte order becomes a template argument here and the step one in the next call, so the
    // common loops test neither for each sample.
    if (swap)
        return take_words_stepped<true>(from, step, to, count, narrow);
    take_words_stepped<false>(from, step, to, count, narrow);
}

void put_words(const unsigned char* from, unsigned char* to, std::size_t step, std::size_t count, bool widen,
               bool swap)
{
    if (swap)
        return put_words_stepped<true>(from, to, step, count, widen);
    put_words_stepped<false>(from, to, step, count, widen);
}

void deinterleave4(const unsigned char* from, unsigned char* s0, unsigned char* s1, unsigned char* s2,
                   unsigned char* s3, std::size_t count)
{
    deinterleave4_of(from, s0, s1, s2, s3, count);
}

bool interleave4(const std::array<const unsigned char*, 4>& from, unsigned char* to, std::size_t count)
{
    // Hands the same arguments to whichever instance the switch picks.
    const auto with = [&](auto kernel) { kernel(from[0], from[1], from[2], from[3], to, count); };
    // One bit for each line present, the first line the highest: 15 is all four, 14 lacks the last
    // and 7 the first. Three colour planes and a null last line give 14, and pixels that end in
    // 255. Any other set returns false before `to` is touched, so the caller can still store the
    // samples another way.
    switch ((from[0] ? 8u : 0u) | (from[1] ? 4u : 0u) | (from[2] ? 2u : 0u) | (from[3] ? 1u : 0u)) {
    case 15: with(interleave4_of<true, true, true, true>); return true;
    case 14: with(interleave4_of<true, true, true, false>); return true;
    case 7: with(interleave4_of<false, true, true, true>); return true;
    default: return false;
    }
}

}  // namespace rgbconv
