#pragma once
// The loops of the sample kernels (sample_kernels.hpp), each a run of samples moved at a
// time, written so that the compiler vectorises them: steps, places and byte orders as
// constants where they are the common ones.

#include <array>
#include <cstddef>

namespace rgbconv {

// Bytes `step` apart to consecutive ones, and back.
void gather(const unsigned char* from, std::size_t step, unsigned char* to, std::size_t count);
void scatter(const unsigned char* from, unsigned char* to, std::size_t step, std::size_t count);

// Two-byte samples `step` bytes apart from `from` into consecutive ones of a plane,
// narrowed to 8 bits as round(v / 257) where `narrow` says, their bytes swapped where
// `swap` does; and back from a plane, widened from 8 bits as v * 257 where `widen` says.
void take_words(const unsigned char* from, std::size_t step, unsigned char* to, std::size_t count, bool narrow,
                bool swap);
void put_words(const unsigned char* from, unsigned char* to, std::size_t step, std::size_t count, bool widen,
               bool swap);

// Packed 16-bit words of red, green and blue fields (of 5, 6 and 5 or 5, 5 and 5 bits,
// `bits`, from the lowest bits `shift`) to 8-bit samples as round(v * 255 / most), and
// back as round(v * most / 255); their bytes swapped where `swap` says.
void unpack_words(const unsigned char* from, const std::array<unsigned, 3>& bits, const std::array<unsigned, 3>& shift,
                  bool swap, unsigned char* r, unsigned char* g, unsigned char* b, std::size_t count);
void pack_words(const unsigned char* r, const unsigned char* g, const unsigned char* b,
                const std::array<unsigned, 3>& bits, const std::array<unsigned, 3>& shift, bool swap,
                unsigned char* to, std::size_t count);

// Four lines of bytes to one line of their quadruplets, 255 in place of a missing line;
// false, with nothing done, where the lines missing are other than the last or the first.
bool interleave4(const std::array<const unsigned char*, 4>& from, unsigned char* to, std::size_t count);
// One line of quadruplets to four lines.
void deinterleave4(const unsigned char* from, unsigned char* s0, unsigned char* s1, unsigned char* s2,
                   unsigned char* s3, std::size_t count);

}  // namespace rgbconv
