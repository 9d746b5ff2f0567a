#pragma once
// Locks on the outputs' folders, each taken once and in one order, so that two
// conversions of the same outputs put theirs in place one after the other.
//
// A folder is locked with flock. One the process may write in but not read, whose
// descriptor cannot be locked, is locked through a file of its own in it, which is
// removed with the lock. A lock held by another program is waited for with the ending
// signals let through, which end the program as they would; after a second the notice
// set with on_lock_wait() is told whom the wait is for.

#include <sys/types.h>

#include <string>
#include <vector>

namespace rgbconv {

// The folder as a message names it, and the process that holds its lock, or 0 where
// it cannot be found.
using lock_wait_notice = void (*)(const std::string& folder, pid_t holder);

// The notice for every wait from now on; none by default.
void on_lock_wait(lock_wait_notice notice);

struct folder_to_lock {
    int fd;
    std::string shown;  // for the notice
};

class folder_locks {
public:
    explicit folder_locks(const std::vector<folder_to_lock>& folders);
    ~folder_locks();
    folder_locks(const folder_locks&) = delete;
    folder_locks& operator=(const folder_locks&) = delete;

private:
    struct lock {
        int fd;             // the descriptor locked
        int folder;         // where a lock file is, or -1
    };
    std::vector<lock> held_;
};

}  // namespace rgbconv
