#include "formats/files/file_attributes.hpp"

#include <acl/libacl.h>
#include <attr/libattr.h>
#include <sys/acl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <type_traits>

namespace rgbconv {

namespace {

// The access ACL's extended attribute, which copy_acl() copies.
constexpr const char* access_acl_name = "system.posix_acl_access";

struct acl_freed {
    void operator()(acl_t acl) const { acl_free(acl); }
};
using owned_acl = std::unique_ptr<std::remove_pointer_t<acl_t>, acl_freed>;

// The permissions an entry grants, as the three bits of a mode's class.
mode_t class_bits(acl_entry_t entry)
{
    acl_permset_t permissions = nullptr;
    if (acl_get_permset(entry, &permissions) != 0)
        return 0;
    return (acl_get_perm(permissions, ACL_READ) == 1 ? mode_t{4} : 0) |
           (acl_get_perm(permissions, ACL_WRITE) == 1 ? mode_t{2} : 0) |
           (acl_get_perm(permissions, ACL_EXECUTE) == 1 ? mode_t{1} : 0);
}

// The group permissions an access ACL grants: its owning group's entry, as far as its
// mask lets it; false when it has no entry for the owning group.
bool group_bits(acl_t acl, mode_t& granted)
{
    bool has_group = false;
    mode_t group = 0, mask = 7;
    acl_entry_t entry = nullptr;
    for (int which = ACL_FIRST_ENTRY; acl_get_entry(acl, which, &entry) == 1; which = ACL_NEXT_ENTRY) {
        acl_tag_t tag = ACL_UNDEFINED_TAG;
        if (acl_get_tag_type(entry, &tag) != 0)
            continue;
        if (tag == ACL_GROUP_OBJ) {
            group = class_bits(entry);
            has_group = true;
        } else if (tag == ACL_MASK) {
            mask = class_bits(entry);
        }
    }
    granted = group & mask;
    return has_group;
}

// An ACL that says more than the mode does goes with the file. Where it cannot be set,
// the group bits of `mode` keep to what it granted the owning group: never more than
// the old file allowed.
void copy_acl(int from, int to, mode_t mode)
{
    if (acl_extended_fd(from) != 1)
        return;  // none, or none beyond the mode, which is set already
    const owned_acl acl(acl_get_fd(from));
    mode_t granted = 0;
    if (!acl || acl_set_fd(to, acl.get()) == 0 || !group_bits(acl.get(), granted))
        return;
    ::fchmod(to, (mode & ~mode_t{070}) | granted << 3);
}

// Every extended attribute but the ACL, which copy_acl() copies.
extern "C" int not_the_acl(const char* name, struct error_context*)
{
    return std::strcmp(name, access_acl_name) != 0;
}

}  // namespace

failure copy_status(int original, const struct stat& status, int replacement, int& unlisted)
{
    // The owner first: changing it clears the set-user-ID and set-group-ID bits and the
    // file capabilities, which the mode and the attributes then give back. Where the
    // process may not give the file away, it keeps the old group if it can, and loses
    // the set-ID bit of what it could not keep.
    mode_t mode = status.st_mode & 07777;
    if (::fchown(replacement, status.st_uid, status.st_gid) != 0) {
        mode &= ~mode_t{S_ISUID};
        if (::fchown(replacement, static_cast<uid_t>(-1), status.st_gid) != 0)
            mode &= ~mode_t{S_ISGID};
    }
    // The mode before the ACL: a mode set on a file with an ACL would set its mask.
    if (::fchmod(replacement, mode) != 0)
        return system_failure(stage::writing, "", errno);
    copy_acl(original, replacement, mode);
    // The capabilities (security.capability) among them, after the owner, whose change
    // would clear them; an attribute that cannot be read or set stays behind.
    unlisted = ::flistxattr(original, nullptr, 0) < 0 && errno != ENOTSUP ? errno : 0;
    attr_copy_fd("", original, "", replacement, not_the_acl, nullptr);
    return {};
}

}  // namespace rgbconv
