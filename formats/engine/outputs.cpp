/*
 * Takes the outputs of one conversion through their life as a set. create_outputs opens the files,
 * refuses clashes and hands back the layout's writer; commit_outputs finishes the writer, then the
 * files, and only then puts the set in place. After a failure, outputs_left words what became of
 * each name. out.files follows the order of file_names(image), which lets outputs_left pair files
 * with names by index.
 */
#include "formats/engine/outputs.hpp"

#include <sys/stat.h>

#include "formats/quoting.hpp"

namespace rgbconv {

std::string outputs_left(const std::vector<output_file>& files, const named_image& image)
{
    const std::vector<std::string> names = file_names(image);
    std::vector<output_fate> fates;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // A failure during creation leaves fewer files than names: if pic.g failed, pic.b has no
        // entry in files and is judged by fate_of_untouched.
        const output_fate fate = i < files.size() ? files[i].fate() : output_fate::unknown;
        fates.push_back(fate == output_fate::unknown ? fate_of_untouched(names[i]) : fate);
    }
    // Gives one phrase for the names that share a fate, or an empty string where none do: three
    // names become "a, b and c are unchanged".
    const auto listed = [&](output_fate fate, const char* one, const char* many) {
        std::vector<std::string> them;
        for (std::size_t i = 0; i < names.size(); ++i)
            if (fates[i] == fate)
                them.push_back(shown_name(names[i]));
        std::string text;
        for (std::size_t i = 0; i < them.size(); ++i)
            text += (i == 0 ? "" : i + 1 == them.size() ? " and " : ", ") + them[i];
        return them.empty() ? text : text + (them.size() == 1 ? one : many);
    };
    std::string text;
    for (const std::string& part : {listed(output_fate::unchanged, " is unchanged", " are unchanged"),
                                    listed(output_fate::not_created, " was not created", " were not created"),
                                    listed(output_fate::replaced, " was replaced", " were replaced"),
                                    listed(output_fate::created, " was created", " were created")})
        if (!part.empty())
            text += (text.empty() ? "" : ", ") + part;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (fates[i] == output_fate::kept_aside)
            text += (text.empty() ? "" : ", ") + shown_name(names[i]) + " is gone: its old content is " +
                    shown_name(files[i].kept_as());
    return text;
}

namespace {

// Two outputs that are one file, or would be, would each overwrite the other; an output written in
// place (a device, or standard output opened on a file) that the input is read from
// would be overwritten while it is read.
failure refuse_shared_files(const image_input& in, const image_output& out)
{
    for (std::size_t i = 0; i < out.files.size(); ++i) {
        const struct stat* status = out.files[i].target_status();
        // A target such as /dev/null may be named twice. A null status is not skipped here: it
        // still goes through the comparison with the earlier outputs.
        if (status != nullptr && !(S_ISREG(status->st_mode) || S_ISBLK(status->st_mode)))
            continue;
        for (std::size_t j = 0; j < i; ++j)
            if (out.files[i].same_target(out.files[j]))
                return {stage::writing, out.files[i].name(),
                        "the same file as " + shown_name(out.files[j].name()) + ", another output"};
        // An output built aside may replace its own input, since the open input descriptor goes on
        // reading the old content after the rename.
        if (status == nullptr || !out.files[i].in_place())
            continue;
        const char* what = S_ISBLK(status->st_mode) ? "the same device as the input " : "the same file as the input ";
        for (const input_file& file : in.files) {
            struct stat input {};
            if (::fstat(file.fd.get(), &input) == 0 && same_file(*status, input))
                return {stage::writing, out.files[i].name(), what + shown_name(file.name) + ", which it would overwrite"};
        }
    }
    return {};
}

}  // namespace

result<std::unique_ptr<image_writer>> create_outputs(const image_input& in, image_output& out,
                                                     const named_image& image, const image_geometry& g)
{
    for (const std::string& name : file_names(image)) {
        // The file joins out.files before create is tried, so that a failed one can still be asked
        // for its fate.
        output_file& file = out.files.emplace_back(name);
        if (failure f = file.create())
            return f;
    }
    if (failure f = refuse_shared_files(in, out))
        return f;
    return record_of(out.kind).writer(out, g);
}

failure commit_outputs(image_writer& writer, image_output& out, std::vector<std::string>& warnings)
{
    // The writer must finish first, because output_file::finish closes the descriptor it writes
    // to.
    if (failure f = writer.finish())
        return f;
    for (output_file& file : out.files)
        if (failure f = file.finish())
            return f;
    if (failure f = commit_outputs(out.files))
        return f;
    // The new contents are in place by now, so what was left undone becomes a warning and not a
    // failure.
    for (const output_file& file : out.files) {
        const std::string name = shown_name(file.name());
        if (const int error = file.attributes_unlisted())
            warnings.push_back(name + ": its extended attributes could not be read, and were not copied: " +
                               system_failure(stage::writing, {}, error).reason);
        if (const int error = file.old_content_not_removed())
            warnings.push_back(name + ": its old contents could not be removed: " +
                               system_failure(stage::writing, {}, error).reason + "; they are in " +
                               shown_name(file.old_content_left_at()));
    }
    return {};
}

}  // namespace rgbconv
