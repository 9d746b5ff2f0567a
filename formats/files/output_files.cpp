// The outputs' commit: each finished temporary given a name beside its target and
// exchanged with it, under locks on their folders and with the ending signals held,
// every exchange undone when a later one fails. Opening the targets and making the
// temporaries is in output_targets.cpp.

#include "formats/files/output_files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <utility>

#include "formats/files/folder_locks.hpp"
#include "formats/files/folder_paths.hpp"

namespace rgbconv {

bool same_file(const struct stat& a, const struct stat& b)
{
    if (S_ISBLK(a.st_mode) && S_ISBLK(b.st_mode))
        return a.st_rdev == b.st_rdev;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool output_file::same_target(const output_file& other) const
{
    if (target_exists_ || other.target_exists_)
        return target_exists_ && other.target_exists_ && same_file(target_status_, other.target_status_);
    struct stat folder {}, other_folder {};
    return entry_ == other.entry_ && ::fstat(folder_.get(), &folder) == 0 &&
           ::fstat(other.folder_.get(), &other_folder) == 0 && same_file(folder, other_folder);
}

output_fate fate_of_untouched(const std::string& name)
{
    if (name == standard_output_name)
        return output_fate::unknown;
    struct stat status {};
    if (::stat(name.c_str(), &status) == 0)
        return S_ISREG(status.st_mode) ? output_fate::unchanged : output_fate::unknown;
    return errno == ENOENT ? output_fate::not_created : output_fate::unknown;
}

namespace {

bool rename_unsupported(int error)
{
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

}  // namespace

failure output_file::failed(int error) const
{
    switch (error) {
    case 0: return {};
    case name_leads_elsewhere:
        return {stage::writing, name_, "the name was pointed at another file while the conversion ran"};
    case a_terminal: return {stage::writing, name_, terminal_refused_for_writing};
    default: return system_failure(stage::writing, name_, error);
    }
}

int output_file::name_temporary()
{
    if (in_place_)
        return target_.close();
    if (temporary_name_.empty()) {
        const std::string self = fd_link(temporary_.get());
        for (int attempt = 0; temporary_name_.empty() && attempt < max_attempts; ++attempt) {
            std::string name = temporary_name();
            if (::linkat(AT_FDCWD, self.c_str(), folder_.get(), name.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
                ::linkat(temporary_.get(), "", folder_.get(), name.c_str(), AT_EMPTY_PATH) == 0)
                temporary_name_ = folder_entry(folder_.get(), std::move(name));
            else if (errno != EEXIST)
                return errno;
        }
        if (temporary_name_.empty())
            return EEXIST;
    }
    target_.close();
    return temporary_.close();
}

int output_file::put_in_place(bool may_need_undo)
{
    if (in_place_)
        return 0;
    // The name must still lead to the file it led to, or to none if it led to none;
    // another conversion that replaced it since counts as the same.
    struct stat entry {}, named {};
    const bool entry_exists = ::fstatat(folder_.get(), entry_.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0;
    if (!entry_exists && errno != ENOENT)
        return errno;
    const bool name_exists = ::stat(name_.c_str(), &named) == 0;
    if (entry_exists != name_exists || (entry_exists && (!S_ISREG(entry.st_mode) || !same_file(entry, named))))
        return name_leads_elsewhere;
    if (made_by_link_) {
        unique_fd folder;
        std::string leads_to;
        struct stat was {}, is {};
        if (const int error = where_link_leads(folder, leads_to))
            return error == retry ? name_leads_elsewhere : error;
        if (leads_to != entry_ || ::fstat(folder.get(), &is) != 0 || ::fstat(folder_.get(), &was) != 0 ||
            !same_file(is, was))
            return name_leads_elsewhere;
    }

    const char* temporary = temporary_name_.c_str();
    const char* target = entry_.c_str();
    const output_fate new_fate = entry_exists ? output_fate::replaced : output_fate::created;
    if (!entry_exists) {
        if (::renameat2(folder_.get(), temporary, folder_.get(), target, RENAME_NOREPLACE) != 0) {
            if (!rename_unsupported(errno) || ::renameat(folder_.get(), temporary, folder_.get(), target) != 0)
                return errno;
        }
        placed_ = placing::created;
    } else if (::renameat2(folder_.get(), temporary, folder_.get(), target, RENAME_EXCHANGE) == 0) {
        placed_ = placing::exchanged;  // the old file is at the temporary's name now
    } else if (!rename_unsupported(errno)) {
        return errno;
    } else if (!may_need_undo) {
        if (::renameat(folder_.get(), temporary, folder_.get(), target) != 0)
            return errno;
        placed_ = placing::renamed_over;
    } else {
        // Without an exchange, the old file moves to a name of its own first.
        const std::string aside = temporary_name();
        if (::renameat(folder_.get(), target, folder_.get(), aside.c_str()) != 0)
            return errno;
        aside_name_ = folder_entry(folder_.get(), aside);
        if (::renameat(folder_.get(), temporary, folder_.get(), target) != 0) {
            const int error = errno;
            if (!put_back_aside()) {
                // The old content stays where it is, and the failure says where.
                aside_name_.forget();
                kept_as_ = beside_target(aside);
                fate_ = output_fate::kept_aside;
            }
            return error;
        }
        placed_ = placing::moved_aside;
    }
    if (placed_ != placing::exchanged)
        temporary_name_.forget();  // it is the target's name now
    signal_slot_.forget();
    fate_ = new_fate;
    return 0;
}

// The old content back under the target's name from its aside name: renamed, or else
// linked there and its aside name removed.
bool output_file::put_back_aside()
{
    const char* target = entry_.c_str();
    if (::renameat(folder_.get(), aside_name_.c_str(), folder_.get(), target) == 0) {
        aside_name_.forget();
        return true;
    }
    if (::linkat(folder_.get(), aside_name_.c_str(), folder_.get(), target, 0) != 0)
        return false;
    aside_name_.remove();  // or later, with the leftovers
    return true;
}

void output_file::undo()
{
    const char* target = entry_.c_str();
    bool undone = false;
    switch (placed_) {
    case placing::exchanged:
        undone = ::renameat2(folder_.get(), temporary_name_.c_str(), folder_.get(), target, RENAME_EXCHANGE) == 0;
        break;
    case placing::created:
        undone = ::unlinkat(folder_.get(), target, 0) == 0;
        break;
    case placing::moved_aside:
        undone = put_back_aside();
        break;
    case placing::renamed_over:
    case placing::none:
        break;
    }
    if (undone) {
        placed_ = placing::none;
        fate_ = fate_ == output_fate::replaced ? output_fate::unchanged : output_fate::not_created;
    }
}

std::string output_file::beside_target(const std::string& entry) const
{
    return folder_shown_ == "." ? entry : folder_shown_ + (folder_shown_ == "/" ? "" : "/") + entry;
}

// The names still this process's: the old content once the new one is in place, or
// the temporary once an exchange is undone, or one never put in place.
void output_file::remove_leftovers(bool committed)
{
    for (folder_entry* name : {&temporary_name_, &aside_name_}) {
        const std::string entry = name->c_str();
        if (!name->remove_freed_behind() && committed) {
            old_content_not_removed_ = errno;
            old_content_left_at_ = beside_target(entry);
            name->forget();
        }
    }
}

failure commit_outputs(std::vector<output_file>& files)
{
    // The signals are held once the locks are taken, and until they are let go.
    std::optional<signals_held> held;
    std::vector<folder_to_lock> folders;
    for (const output_file& file : files)
        if (!file.in_place_)
            folders.push_back({file.folder_.get(), file.folder_shown_});
    const folder_locks locks(folders);
    held.emplace();

    // Whatever happens, the names made here go before the signals held are let through:
    // a signal then ends the program without the destructors.
    const auto leftovers_removed = [&](failure f) {
        for (output_file& file : files)
            file.remove_leftovers(!f);
        return f;
    };
    for (std::size_t i = 0; i < files.size(); ++i)
        if (const int error = files[i].name_temporary())
            return leftovers_removed(files[i].failed(error));
    std::size_t last_placed = 0;  // after it, no failure can call for an undo
    for (std::size_t i = 0; i < files.size(); ++i)
        if (!files[i].in_place_)
            last_placed = i;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (const int error = files[i].put_in_place(i < last_placed)) {
            for (std::size_t j = i; j-- > 0;)
                files[j].undo();
            return leftovers_removed(files[i].failed(error));
        }
    }
    return leftovers_removed({});
}

}  // namespace rgbconv
