#pragma once
// What a replaced file has besides its bytes, given to its replacement: the owner and
// group, the mode, the ACL (libacl) and the other extended attributes (libattr).

#include <sys/stat.h>

#include "formats/result.hpp"

namespace rgbconv {

// Gives `replacement` the owner, group, mode, ACL and extended attributes of the open
// file `original`, whose status is `status`. The owner is given where the process may
// give it, and the group where it may; a set-ID bit that belongs to the owner or group
// not kept is dropped. The failure, which names no file, is of the mode: an ACL or an
// attribute that cannot be copied is left behind. `unlisted` is the errno of a failure
// to list the original's extended attributes, which none are copied then, or 0.
failure copy_status(int original, const struct stat& status, int replacement, int& unlisted);

}  // namespace rgbconv
