#include "formats/files/output_files.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

namespace rgbconv {

bool same_file(const struct stat& a, const struct stat& b)
{
    if (S_ISBLK(a.st_mode) && S_ISBLK(b.st_mode))
        return a.st_rdev == b.st_rdev;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

namespace {

constexpr int max_name_attempts = 100;

// The signals that end a program from a terminal or a service manager.
constexpr int ending_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Names of temporaries that exist while a conversion writes, where the file system has
// no unnamed ones, so that an ending signal removes them before it ends the program as
// it would have. A conversion has three outputs at most.
struct signal_slot {
    volatile std::sig_atomic_t used = 0;
    int folder = -1;
    char name[32] = {};
};
signal_slot signal_slots[4];

extern "C" void remove_named_temporaries(int signal)
{
    for (signal_slot& slot : signal_slots)
        if (slot.used)
            ::unlinkat(slot.folder, slot.name, 0);
    ::raise(signal);  // the handler was reset when it was called: the signal's own end
}

// Installed where the signal would end the program; a signal that is ignored or
// handled already is left as it is.
void install_signal_handlers()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    for (const int signal : ending_signals) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL)
            continue;
        struct sigaction handler {};
        handler.sa_handler = remove_named_temporaries;
        handler.sa_flags = static_cast<int>(SA_RESETHAND);
        sigemptyset(&handler.sa_mask);
        for (const int other : ending_signals)
            sigaddset(&handler.sa_mask, other);
        ::sigaction(signal, &handler, nullptr);
    }
}

int keep_for_signals(int folder, const std::string& name)
{
    for (std::size_t i = 0; i < std::size(signal_slots); ++i) {
        signal_slot& slot = signal_slots[i];
        if (slot.used || name.size() >= sizeof slot.name)
            continue;
        slot.folder = folder;
        std::memcpy(slot.name, name.c_str(), name.size() + 1);
        slot.used = 1;
        return static_cast<int>(i);
    }
    return -1;
}

void forget_for_signals(int& slot)
{
    if (slot >= 0)
        signal_slots[slot].used = 0;
    slot = -1;
}

// The ending signals wait while this lives.
class signals_held {
public:
    signals_held()
    {
        sigset_t held;
        sigemptyset(&held);
        for (const int signal : ending_signals)
            sigaddset(&held, signal);
        ::sigprocmask(SIG_BLOCK, &held, &previous_);
    }
    ~signals_held() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }
    signals_held(const signals_held&) = delete;
    signals_held& operator=(const signals_held&) = delete;

private:
    sigset_t previous_;
};

// ".rgbconv-XXXXXX", a new name on every call: short, so that a target of any length
// has room for it, and not made from the target's name.
std::string temporary_name()
{
    static std::uint64_t state = static_cast<std::uint64_t>(::getpid()) ^
                                 static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    state = state * 6364136223846793005u + 1442695040888963407u;
    std::string name = ".rgbconv-";
    for (std::uint64_t bits = state >> 16; name.size() < 15; bits /= 36)
        name.push_back("0123456789abcdefghijklmnopqrstuvwxyz"[bits % 36]);
    return name;
}

std::string folder_part(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string last_part(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A folder to make files in and to lock; where it may not be read, one to make files in.
unique_fd open_folder(const std::string& path)
{
    unique_fd folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0 && errno == EACCES)
        folder = unique_fd(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    return folder;
}

// The name in /proc by which the process reaches its open file `fd`.
std::string fd_link(int fd)
{
    return "/proc/self/fd/" + std::to_string(fd);
}

// The path of an open file as the kernel knows it, its links resolved.
bool path_of(int fd, std::string& path)
{
    std::string link(4096, '\0');
    const ssize_t length = ::readlink(fd_link(fd).c_str(), link.data(), link.size());
    if (length <= 0 || static_cast<std::size_t>(length) == link.size() || link.front() != '/')
        return false;
    link.resize(static_cast<std::size_t>(length));
    path = std::move(link);
    return true;
}

bool rename_unsupported(int error)
{
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

// The group permissions an access ACL grants (its mask and group entry together), or
// -1 when it says nothing of them. The ACL is version 2, then entries of a 16-bit tag,
// 16-bit permissions and a 32-bit id, little-endian.
int acl_group_bits(const std::string& acl)
{
    constexpr unsigned group_entry = 0x04, mask_entry = 0x10;
    int group = -1, mask = 7;
    for (std::size_t at = 4; at + 8 <= acl.size(); at += 8) {
        const auto byte = [&](std::size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(acl[at + i])); };
        const unsigned tag = byte(0) | byte(1) << 8;
        const int permissions = static_cast<int>(byte(2) & 7);
        if (tag == group_entry)
            group = permissions;
        else if (tag == mask_entry)
            mask = permissions;
    }
    return group < 0 ? -1 : group & mask;
}

// Copies every extended attribute that can be read and set, the ACL among them. Where
// the ACL cannot be set, the group bits keep to what it granted.
void copy_attributes(int from, int to, mode_t mode)
{
    std::string names(65536, '\0');
    const ssize_t length = ::flistxattr(from, names.data(), names.size());
    if (length <= 0)
        return;
    names.resize(static_cast<std::size_t>(length));
    for (std::size_t at = 0; at < names.size(); at = names.find('\0', at) + 1) {
        const char* name = names.c_str() + at;
        std::string value(65536, '\0');
        const ssize_t size = ::fgetxattr(from, name, value.data(), value.size());
        if (size < 0)
            continue;
        value.resize(static_cast<std::size_t>(size));
        if (::fsetxattr(to, name, value.data(), value.size(), 0) == 0 ||
            std::strcmp(name, "system.posix_acl_access") != 0)
            continue;
        const int granted = acl_group_bits(value);
        if (granted >= 0)
            ::fchmod(to, (mode & ~mode_t{070}) | static_cast<mode_t>(granted << 3));
    }
}

}  // namespace

output_file::output_file(output_file&& other) noexcept
    : name_(std::move(other.name_)),
      folder_(std::move(other.folder_)),
      entry_(std::move(other.entry_)),
      target_(std::move(other.target_)),
      target_status_(other.target_status_),
      target_exists_(other.target_exists_),
      in_place_(other.in_place_),
      made_by_link_(other.made_by_link_),
      temporary_(std::move(other.temporary_)),
      temporary_name_(std::exchange(other.temporary_name_, {})),
      signal_slot_(std::exchange(other.signal_slot_, -1)),
      aside_name_(std::exchange(other.aside_name_, {})),
      placed_(other.placed_),
      fate_(other.fate_),
      stream_(std::move(other.stream_))
{
    other.made_by_link_ = false;
}

output_file::~output_file()
{
    temporary_.close();
    if (!temporary_name_.empty())
        ::unlinkat(folder_.get(), temporary_name_.c_str(), 0);
    forget_for_signals(signal_slot_);
    if (!aside_name_.empty())
        ::unlinkat(folder_.get(), aside_name_.c_str(), 0);
    // A file made through a link that led nowhere, when the conversion failed.
    struct stat now {};
    if (made_by_link_ && fate_ != output_fate::created &&
        ::fstatat(folder_.get(), entry_.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && same_file(now, target_status_))
        ::unlinkat(folder_.get(), entry_.c_str(), 0);
}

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

    // The kernel follows the links, with its rules for shared folders, and checks that
    // the file may be written. Another conversion may replace the file between the open
    // and the look at where it lies: then it is opened again.
    for (int attempt = 0; attempt < max_name_attempts; ++attempt) {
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
        // A link to a file that does not exist yet: the kernel makes it, and it is
        // replaced as any other.
        target_ = unique_fd(::openat(folder_.get(), entry_.c_str(), opening | O_CREAT, 0666));
        if (target_.get() < 0)
            return errno;
        made_by_link_ = true;
    } else if (target_.get() < 0) {
        return errno;
    }

    if (::fstat(target_.get(), &target_status_) != 0)
        return errno;
    target_exists_ = true;
    if (!S_ISREG(target_status_.st_mode))
        return written_in_place();
    fate_ = made_by_link_ ? output_fate::not_created : output_fate::unchanged;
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
    return 0;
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
    const mode_t mode = target_exists_ && !made_by_link_ ? 0600 : 0666;
    temporary_ = unique_fd(::openat(folder_.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
    if (temporary_.get() < 0)
        install_signal_handlers();
    for (int attempt = 0; temporary_.get() < 0 && attempt < max_name_attempts; ++attempt) {
        const signals_held held;  // until the signal handler knows the name
        const std::string name = temporary_name();
        temporary_ = unique_fd(::openat(folder_.get(), name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_NOCTTY | O_CLOEXEC, mode));
        if (temporary_.get() >= 0) {
            temporary_name_ = name;
            signal_slot_ = keep_for_signals(folder_.get(), name);
        } else if (errno != EEXIST) {
            return errno;
        }
    }
    return temporary_.get() < 0 ? EEXIST : 0;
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

failure output_file::finish()
{
    if (stream_)
        return named(finish_stream(*stream_), name_);
    return failed(copy_status());
}

int output_file::copy_status()
{
    if (in_place_ || !target_exists_ || made_by_link_)
        return 0;
    // The owner first: changing it clears the set-user-ID and set-group-ID bits and the
    // file capabilities. Where the process may not give the file away, it keeps the old
    // group if it can, and loses the set-ID bit of what it could not keep.
    const int fd = temporary_.get();
    mode_t mode = target_status_.st_mode & 07777;
    if (::fchown(fd, target_status_.st_uid, target_status_.st_gid) != 0) {
        mode &= ~mode_t{S_ISUID};
        if (::fchown(fd, static_cast<uid_t>(-1), target_status_.st_gid) != 0)
            mode &= ~mode_t{S_ISGID};
    }
    if (::fchmod(fd, mode) != 0)
        return errno;
    copy_attributes(target_.get(), fd, mode);
    return 0;
}

int output_file::name_temporary()
{
    if (in_place_)
        return target_.close();
    if (temporary_name_.empty()) {
        const std::string self = fd_link(temporary_.get());
        for (int attempt = 0; temporary_name_.empty() && attempt < max_name_attempts; ++attempt) {
            const std::string name = temporary_name();
            if (::linkat(AT_FDCWD, self.c_str(), folder_.get(), name.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
                ::linkat(temporary_.get(), "", folder_.get(), name.c_str(), AT_EMPTY_PATH) == 0)
                temporary_name_ = name;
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

    const char* temporary = temporary_name_.c_str();
    const char* target = entry_.c_str();
    const output_fate new_fate = entry_exists && !made_by_link_ ? output_fate::replaced : output_fate::created;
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
        aside_name_ = aside;
        if (::renameat(folder_.get(), temporary, folder_.get(), target) != 0) {
            const int error = errno;
            if (::renameat(folder_.get(), aside.c_str(), folder_.get(), target) == 0)
                aside_name_.clear();
            return error;
        }
        placed_ = placing::moved_aside;
    }
    if (placed_ != placing::exchanged)
        temporary_name_.clear();
    forget_for_signals(signal_slot_);
    fate_ = new_fate;
    return 0;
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
        undone = ::renameat(folder_.get(), aside_name_.c_str(), folder_.get(), target) == 0;
        if (undone)
            aside_name_.clear();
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

void output_file::drop_old()
{
    if (placed_ == placing::exchanged && ::unlinkat(folder_.get(), temporary_name_.c_str(), 0) == 0)
        temporary_name_.clear();
    if (!aside_name_.empty() && ::unlinkat(folder_.get(), aside_name_.c_str(), 0) == 0)
        aside_name_.clear();
}

namespace {

// Locks on the outputs' folders, each taken once and in one order, so that two
// conversions of the same outputs put theirs in place one after the other.
class folder_locks {
public:
    explicit folder_locks(const std::vector<int>& folders)
    {
        std::vector<std::pair<std::pair<dev_t, ino_t>, int>> order;
        for (const int folder : folders) {
            struct stat status {};
            if (::fstat(folder, &status) == 0)
                order.push_back({{status.st_dev, status.st_ino}, folder});
        }
        std::sort(order.begin(), order.end());
        for (std::size_t i = 0; i < order.size(); ++i) {
            if (i > 0 && order[i].first == order[i - 1].first)
                continue;
            int result;
            do
                result = ::flock(order[i].second, LOCK_EX);
            while (result != 0 && errno == EINTR);
            if (result == 0)
                locked_.push_back(order[i].second);
        }
    }
    ~folder_locks()
    {
        for (const int folder : locked_)
            ::flock(folder, LOCK_UN);
    }
    folder_locks(const folder_locks&) = delete;
    folder_locks& operator=(const folder_locks&) = delete;

private:
    std::vector<int> locked_;
};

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

failure commit_outputs(std::vector<output_file>& files)
{
    const signals_held held;
    std::vector<int> folders;
    for (const output_file& file : files)
        if (!file.in_place_)
            folders.push_back(file.folder_.get());
    const folder_locks locks(folders);

    for (std::size_t i = 0; i < files.size(); ++i)
        if (const int error = files[i].name_temporary())
            return files[i].failed(error);
    std::size_t last_placed = 0;  // after it, no failure can call for an undo
    for (std::size_t i = 0; i < files.size(); ++i)
        if (!files[i].in_place_)
            last_placed = i;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (const int error = files[i].put_in_place(i < last_placed)) {
            for (std::size_t j = i; j-- > 0;)
                files[j].undo();
            return files[i].failed(error);
        }
    }
    for (output_file& file : files)
        file.drop_old();
    return {};
}

}  // namespace rgbconv
