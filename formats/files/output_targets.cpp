// Where an output goes: the file its name leads to, opened by the kernel, and the
// temporary that is made beside it and finished with the old file's status.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "formats/files/file_attributes.hpp"
#include "formats/files/folder_paths.hpp"
#include "formats/files/output_files.hpp"

namespace rgbconv {

failure output_file::create()
{
    return failed(create_target());
}

int output_file::create_target()
{
    if (name_ == standard_output_name)
        return open_standard_output();
    if (name_.find('\0') != std::string::npos)
        return EINVAL;
    folder_ = open_folder(folder_part(name_));
    if (folder_.get() < 0)
        return errno;
    entry_ = last_part(name_);
    folder_shown_ = folder_part(name_);

    // The kernel follows the links, with its rules for shared folders, and checks that
    // the file may be written. Another conversion may replace the file between the open
    // and the look at where it lies: then it is opened again.
    for (int attempt = 0; attempt < max_attempts; ++attempt) {
        const int found = open_target();
        if (found != retry)
            return found == 0 && !in_place_ ? make_temporary() : found;
    }
    return name_leads_elsewhere;
}

int output_file::open_target()
{
    constexpr int opening = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    target_ = unique_fd(::openat(folder_.get(), entry_.c_str(), opening));
    if (target_.get() < 0 && errno == ENOENT) {
        struct stat entry {};
        if (::fstatat(folder_.get(), entry_.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
            fate_ = output_fate::not_created;  // a new file, in the named folder
            return 0;
        }
        if (!S_ISLNK(entry.st_mode))
            return retry;
        // A link to a file that does not exist yet, which the kernel followed by its
        // rules: the file is made where the link leads, at the commit.
        unique_fd folder;
        std::string leads_to;
        if (const int error = where_link_leads(folder, leads_to))
            return error;
        if (::fstatat(folder.get(), leads_to.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT)
            return retry;  // made meanwhile
        std::string shown;
        if (path_of(folder.get(), shown))
            folder_shown_ = shown;
        folder_ = std::move(folder);
        entry_ = std::move(leads_to);
        made_by_link_ = true;
        fate_ = output_fate::not_created;
        return 0;
    } else if (target_.get() < 0) {
        return errno;
    }

    if (::fstat(target_.get(), &target_status_) != 0)
        return errno;
    target_exists_ = true;
    if (!S_ISREG(target_status_.st_mode))
        return written_in_place();
    fate_ = output_fate::unchanged;
    struct stat named {}, entry {};
    if (::stat(name_.c_str(), &named) != 0 || !same_file(named, target_status_))
        return retry;
    if (::fstatat(folder_.get(), entry_.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 && same_file(entry, target_status_))
        return 0;
    // The name is a link: the temporary goes in the folder of the file it leads to.
    std::string path;
    if (!S_ISLNK(entry.st_mode) || !path_of(target_.get(), path))
        return retry;
    unique_fd folder = open_folder(folder_part(path));
    if (folder.get() < 0)
        return errno;
    if (::fstatat(folder.get(), last_part(path).c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0 ||
        !same_file(entry, target_status_))
        return retry;
    folder_ = std::move(folder);
    entry_ = last_part(path);
    folder_shown_ = folder_part(path);
    return 0;
}

// The folder and the name where the name, a link, and the links it leads to end: at a
// name that is no link; retry where the name is no link.
int output_file::where_link_leads(unique_fd& folder, std::string& entry) const
{
    folder = open_folder(folder_part(name_));
    if (folder.get() < 0)
        return errno;
    entry = last_part(name_);
    constexpr int most_links = 40;  // as the kernel follows
    for (int links = 0; links <= most_links; ++links) {
        struct stat status {};
        const bool exists = ::fstatat(folder.get(), entry.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
        if (!exists && errno != ENOENT)
            return errno;
        if (!exists || !S_ISLNK(status.st_mode))
            return links > 0 ? 0 : retry;
        std::string text(4096, '\0');
        const ssize_t length = ::readlinkat(folder.get(), entry.c_str(), text.data(), text.size());
        if (length <= 0 || static_cast<std::size_t>(length) == text.size())
            return length < 0 ? errno : ENOENT;
        text.resize(static_cast<std::size_t>(length));
        if (text.back() == '/')
            return EISDIR;  // as the kernel refuses to make a file there
        unique_fd next = open_folder(folder_part(text), folder.get());
        if (next.get() < 0)
            return errno;
        folder = std::move(next);
        entry = last_part(text);
    }
    return ELOOP;
}

// Standard output is written as it is, front to back, whatever it is: a file opened
// for appending would put every write at its end.
int output_file::open_standard_output()
{
    target_ = unique_fd(::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0));
    if (target_.get() < 0 || ::fstat(target_.get(), &target_status_) != 0)
        return errno;
    target_exists_ = true;
    if (const int refused = written_in_place())
        return refused;
    if (!stream_)
        stream_ = std::make_unique<output_stream>();
    return 0;
}

// A device, FIFO or standard output: written where it is, and front to back where it
// cannot seek.
int output_file::written_in_place()
{
    if (::isatty(target_.get()) == 1)
        return a_terminal;
    in_place_ = true;
    fate_ = output_fate::written_in_place;
    if (::lseek(target_.get(), 0, SEEK_CUR) < 0 && errno == ESPIPE)
        stream_ = std::make_unique<output_stream>();
    if (stream_)
        widen_pipe(target_.get());
    return 0;
}

int output_file::make_temporary()
{
    // A file with no name vanishes with the process however it ends; where the file
    // system cannot make one, a new name made exclusively. A replacement is private
    // until it takes the old file's mode; a new file takes the umask.
    const mode_t mode = target_exists_ ? 0600 : 0666;
    temporary_ = unique_fd(::openat(folder_.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
    if (temporary_.get() < 0)
        install_signal_handlers();
    for (int attempt = 0; temporary_.get() < 0 && attempt < max_attempts; ++attempt) {
        const signals_held held;  // until the signal handler knows the name
        std::string name = temporary_name();
        temporary_ = unique_fd(::openat(folder_.get(), name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_NOCTTY | O_CLOEXEC, mode));
        if (temporary_.get() >= 0) {
            signal_slot_ = kept_for_signals(folder_.get(), name);
            temporary_name_ = folder_entry(folder_.get(), std::move(name));
        } else if (errno != EEXIST) {
            return errno;
        }
    }
    return temporary_.get() < 0 ? EEXIST : 0;
}

failure output_file::finish()
{
    if (stream_)
        return named(finish_stream(*stream_), name_);
    if (in_place_ || !target_exists_)
        return {};
    return named(copy_status(target_.get(), target_status_, temporary_.get(), attributes_unlisted_), name_);
}

}  // namespace rgbconv
