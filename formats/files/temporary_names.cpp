/*
 * Makes short names for temporary files and removes the files held under them. An empty name means
 * nothing is owned, and moving, removing and destroying all turn on that.
 */
#include "formats/files/temporary_names.hpp"

#include "formats/files/freed_behind.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>

namespace rgbconv {

std::string temporary_name()
{
    static std::uint64_t state = static_cast<std::uint64_t>(::getpid()) ^
                                 static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    state = state * 6364136223846793005u + 1442695040888963407u;
    std::string name = ".rgbconv-";
    // Six base-36 digits follow the nine-character prefix; the low 16 bits are dropped, as they
    // repeat soonest in a generator modulo 2^64.
    for (std::uint64_t bits = state >> 16; name.size() < 15; bits /= 36)
        name.push_back("0123456789abcdefghijklmnopqrstuvwxyz"[bits % 36]);
    return name;
}

folder_entry::folder_entry(folder_entry&& other) noexcept : folder_(other.folder_), name_(std::move(other.name_))
{
    // A moved-from string may keep its text, and the other's destructor would then remove the
    // file.
    other.name_.clear();
}

folder_entry& folder_entry::operator=(folder_entry&& other) noexcept
{
    if (this != &other) {
        remove();
        folder_ = other.folder_;
        name_ = std::move(other.name_);
        other.name_.clear();
    }
    return *this;
}

bool folder_entry::remove_freed_behind()
{
    if (!name_.empty() && rgbconv::remove_freed_behind(folder_, name_))
        name_.clear();
    return name_.empty();
}

bool folder_entry::remove()
{
    // A failed unlink keeps the name, so a later call tries again.
    if (!name_.empty() && ::unlinkat(folder_, name_.c_str(), 0) == 0)
        name_.clear();
    return name_.empty();
}

}  // namespace rgbconv
