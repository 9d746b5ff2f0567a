/*
 * Holds an exclusive flock for each distinct folder from construction to destruction. The
 * constructor sorts the folders by device and inode, waits for each lock in turn and records it in
 * held_, which the destructor walks to release them. The folder descriptors stay the caller's and
 * must remain open as long as the object, which uses them again to unlock. A folder that cannot be
 * identified or locked is left out of held_, with no error reported.
 */
#include "formats/files/folder_locks.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>

namespace rgbconv {

namespace {

lock_wait_notice wait_notice = nullptr;

// The lock file of a folder that cannot be locked itself: not a name temporary_name()
// makes.
constexpr const char* lock_file_name = ".rgbconv-lock";

bool same_inode(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The process /proc/locks names as holding a flock on the file of `fd`.
pid_t lock_holder(int fd)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return 0;
    char file[64];
    // The device in hex and the inode in decimal, as /proc/locks writes them: device 8:1, inode
    // 1234 gives "08:01:1234".
    std::snprintf(file, sizeof file, "%02x:%02x:%llu", ::major(status.st_dev), ::minor(status.st_dev),
                  static_cast<unsigned long long>(status.st_ino));
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);) {
        std::istringstream fields(line);
        std::string number, type, advisory, mode, where;
        long pid = 0;
        // A waiter's line has "->" after its number.
        if (fields >> number >> type >> advisory >> mode >> pid >> where && type == "FLOCK" && where == file &&
            pid > 0 && pid != ::getpid())
            return static_cast<pid_t>(pid);
    }
    return 0;
}

// flock, waited for; false where the descriptor cannot be locked.
bool lock_waiting(int fd, const std::string& shown)
{
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        return true;
    // Other errors end the wait at once, their errno kept for the constructor to read.
    if (errno != EWOULDBLOCK && errno != EINTR)
        return false;
    using namespace std::chrono;
    const auto told_at = steady_clock::now() + seconds(1);
    while (steady_clock::now() < told_at) {
        std::this_thread::sleep_for(milliseconds(10));
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
    }
    if (wait_notice != nullptr)
        wait_notice(shown, lock_holder(fd));
    int result;
    do
        result = ::flock(fd, LOCK_EX);
    while (result != 0 && errno == EINTR);
    return result == 0;
}

}  // namespace

void on_lock_wait(lock_wait_notice notice)
{
    wait_notice = notice;
}

folder_locks::folder_locks(const std::vector<folder_to_lock>& folders)
{
    std::vector<std::pair<std::pair<dev_t, ino_t>, const folder_to_lock*>> order;
    for (const folder_to_lock& folder : folders) {
        struct stat status {};
        if (::fstat(folder.fd, &status) == 0)
            order.push_back({{status.st_dev, status.st_ino}, &folder});
    }
    // One order for every process: if one locked A then B and another B then A, each could wait
    // for the other for ever.
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 0; i < order.size(); ++i) {
        // Opened twice, a folder would wait on its own first lock, as flock belongs to the open
        // file, not the process.
        if (i > 0 && order[i].first == order[i - 1].first)
            continue;
        const folder_to_lock& folder = *order[i].second;
        if (lock_waiting(folder.fd, folder.shown)) {
            held_.push_back({folder.fd, -1});
            continue;
        }
        // EBADF is what flock gives for an O_PATH descriptor, such as open_folder() returns for an
        // unreadable folder.
        if (errno != EBADF)
            continue;
        // The lock file, until the one locked is the one its name leads to: a holder
        // removes it before it lets go.
        for (int attempt = 0; attempt < 100; ++attempt) {
            const int file = ::openat(folder.fd, lock_file_name, O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (file < 0)
                break;
            // A waiter may win the lock on a file already unlinked while another process locks a
            // new one of that name; the inodes then differ and the next attempt opens the new
            // file.
            struct stat locked {}, named {};
            if (lock_waiting(file, folder.shown) && ::fstat(file, &locked) == 0 &&
                ::fstatat(folder.fd, lock_file_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && same_inode(locked, named)) {
                held_.push_back({file, folder.fd});
                break;
            }
            ::close(file);
        }
    }
}

folder_locks::~folder_locks()
{
    // Unlinking after the close would let a waiter pass the inode check and then lose the name.
    for (const lock& held : held_) {
        if (held.folder >= 0) {
            ::unlinkat(held.folder, lock_file_name, 0);
            ::close(held.fd);
        } else {
            ::flock(held.fd, LOCK_UN);
        }
    }
}

}  // namespace rgbconv
