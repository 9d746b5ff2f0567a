#pragma once
// The outputs of a conversion: each written to a temporary in the folder of the file it
// replaces, and all of them put in place at the end, or none.
//
// The file a name leads to is the one the kernel opens, links followed by the kernel
// and its rules (a link that another user planted in a shared sticky folder is refused
// there); where a link leads nowhere, the file is made where it leads, at the commit.
// The temporary goes in that file's folder; when every output is complete, the
// commit takes a lock on those folders, holds back the signals that end a program from
// a terminal, checks that each name still leads where it did, and exchanges each
// temporary with its target, undoing the exchanges done when a later one fails. A
// replaced file's owner, group, mode, ACL and extended attributes go to its
// replacement. Other hard links of a replaced file keep its old content.

#include <sys/stat.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "formats/files/signal_cleanup.hpp"
#include "formats/files/streams.hpp"
#include "formats/files/temporary_names.hpp"
#include "formats/files/unique_fd.hpp"
#include "formats/result.hpp"

namespace rgbconv {

// What became of an output, as the conversion knows it.
enum class output_fate {
    unknown,           // not looked at: nothing was done to it
    unchanged,         // it exists and was not touched
    not_created,       // it did not exist, and still does not
    replaced,          // the new content is in place
    created,           // the new content is in place, where there was no file
    written_in_place,  // a device, FIFO or standard output, written as it is
    kept_aside,        // its name leads nowhere: the old content could not be put back from kept_as()
};

class output_file {
public:
    explicit output_file(std::string name) : name_(std::move(name)) {}
    // Each member that owns a file or a name leaves none behind when it moves.
    output_file(output_file&&) noexcept = default;
    output_file& operator=(output_file&&) = delete;
    // Removes the temporary, and an old content kept for an undo (by the members).
    ~output_file() = default;

    const std::string& name() const { return name_; }
    // Where the bands go: the temporary, or a device, FIFO or standard output itself.
    int fd() const { return in_place_ ? target_.get() : temporary_.get(); }
    // A target that cannot seek (a pipe, a FIFO), written front to back; else null.
    output_stream* stream() const { return stream_.get(); }
    output_fate fate() const { return fate_; }
    // Where the old content lies, for kept_aside: a path beside the target.
    const std::string& kept_as() const { return kept_as_; }
    // What a conversion that succeeded did not do, as an errno value, or 0: list the
    // replaced file's extended attributes to copy them; remove the old content, which
    // is at old_content_left_at() then.
    int attributes_unlisted() const { return attributes_unlisted_; }
    int old_content_not_removed() const { return old_content_not_removed_; }
    const std::string& old_content_left_at() const { return old_content_left_at_; }
    bool in_place() const { return in_place_; }
    // The status of the file the name leads to, after create(), when there is one.
    const struct stat* target_status() const { return target_exists_ ? &target_status_ : nullptr; }
    // Whether the two names lead to one file, after create(): one that exists, or one
    // that each would create (a link that leads nowhere, and the name it leads to).
    bool same_target(const output_file& other) const;

    // Opens the target through the kernel and makes the temporary beside it. An existing
    // regular file must be writable; a device or FIFO is opened without blocking (a FIFO
    // without a reader fails) and written in place, and so is standard output, for
    // standard_output_name. A terminal is refused.
    failure create();
    // Every byte written: a stream must hold none back; a temporary gets the owner,
    // group, mode, ACL and extended attributes of the file it replaces (the owner where
    // the process may set it).
    failure finish();

    friend failure commit_outputs(std::vector<output_file>& files);

private:
    // Below, 0 or an errno value, or one of these, which failed() words.
    static constexpr int retry = -100;  // the target changed while it was looked at
    static constexpr int name_leads_elsewhere = -3;  // its name was pointed at another file meanwhile
    static constexpr int a_terminal = -4;
    // Of a new name for a temporary, and of opening a target that changes meanwhile.
    static constexpr int max_attempts = 100;
    failure failed(int error) const;
    int create_target();
    int open_target();
    int where_link_leads(unique_fd& folder, std::string& entry) const;
    int open_standard_output();
    int written_in_place();
    int make_temporary();
    int name_temporary();
    int put_in_place(bool may_need_undo);
    bool put_back_aside();
    void undo();
    void remove_leftovers(bool committed);
    std::string beside_target(const std::string& entry) const;

    enum class placing { none, exchanged, created, moved_aside, renamed_over };

    // The target, once create() found it.
    std::string name_;
    unique_fd folder_;        // the folder of the target; it outlives the names below
    std::string entry_;       // the target's name in folder_
    std::string folder_shown_;  // folder_ as a message names it: "." or a path
    unique_fd target_;        // the existing target, as the kernel opened it
    struct stat target_status_ {};
    bool target_exists_ = false;
    bool in_place_ = false;
    bool made_by_link_ = false;  // the target is made at the commit, where a link leads

    // The replacement. Members go in the reverse order, so the signal handler forgets
    // the temporary's name only after the name is removed.
    unique_fd temporary_;
    kept_for_signals signal_slot_;  // the temporary's name, for the signal handler
    folder_entry temporary_name_;   // once the temporary has a name in folder_
    folder_entry aside_name_;       // the old content, moved aside for an undo
    placing placed_ = placing::none;
    output_fate fate_ = output_fate::unknown;
    std::string kept_as_;
    int attributes_unlisted_ = 0;
    int old_content_not_removed_ = 0;
    std::string old_content_left_at_;
    std::unique_ptr<output_stream> stream_;
};

// Puts every finished output in place, all of them or none: on a failure, which names
// the file it came from, every output is as it was, or its fate says otherwise. SIGINT,
// SIGTERM, SIGHUP and SIGQUIT wait until it returns.
failure commit_outputs(std::vector<output_file>& files);

// What can be said of an output the conversion did nothing to (one it never reached, or
// whose target could not be opened): unchanged when it is a regular file, not created
// when there is none, else unknown.
output_fate fate_of_untouched(const std::string& name);

// Whether two statuses are of one file: the same inode, or the same block device.
bool same_file(const struct stat& a, const struct stat& b);

}  // namespace rgbconv
