#pragma once
// The names of an output's temporaries, and of an old content moved aside for an undo:
// made new on every call, and removed with the object that holds one.

#include <string>

namespace rgbconv {

// ".rgbconv-XXXXXX", a new name on every call: short, so that a target of any length
// has room for it, and not made from the target's name.
std::string temporary_name();

// A name this process gave a file in a folder: the file is removed by it when this
// goes, unless the name was forgotten first. The folder must outlive it.
class folder_entry {
public:
    folder_entry() = default;
    folder_entry(int folder, std::string name) : folder_(folder), name_(std::move(name)) {}
    folder_entry(folder_entry&& other) noexcept;
    folder_entry& operator=(folder_entry&& other) noexcept;
    ~folder_entry() { remove(); }

    bool empty() const { return name_.empty(); }
    const char* c_str() const { return name_.c_str(); }
    // The name is not this process's to remove any more: it holds a target now.
    void forget() { name_.clear(); }
    // Removes the file by its name now; true when the name is gone.
    bool remove();
    // The same, a large file's pages freed after this process has moved on (freed_behind.hpp).
    bool remove_freed_behind();

private:
    int folder_ = -1;
    std::string name_;
};

}  // namespace rgbconv
