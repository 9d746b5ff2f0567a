#pragma once
// Two bands in flight: the output's writer takes one band, in a thread of its own, while
// the input's reader fills the next. Each band is moved by two copies in the kernel,
// the input's pages into the band and the band into the output's pages, with a pass
// over the samples between them: one after another they take some 1.3 times as long as
// a copy of the file, side by side about as long as the slower of the two.

#include <cstdint>
#include <functional>

#include "formats/codec.hpp"

namespace rgbconv {

// A step of a band's way, in the memory of slot 0 or 1.
using band_step = std::function<failure(std::uint64_t index, int slot)>;

// Fills bands 0 to `bands` - 1 in turn and takes each once it is filled, band i in slot
// i % 2: the taking of band i overlaps the filling of band i + 1, in another thread,
// and a slot is filled again only once its band is taken. The first failure in the
// order the steps would come one after another ends it: a band whose filling failed is
// not taken, and no band is filled after one whose taking failed but the one already
// being filled. Unless `overlapped`, or where no thread can be started, the steps come
// one after another, all in slot 0.
failure fill_and_take(std::uint64_t bands, const band_step& fill, const band_step& take, bool overlapped);

}  // namespace rgbconv
