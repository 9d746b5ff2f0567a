/*
 * Settles by name alone, before a batch converts anything, which files go on and whether the
 * output folder is there. Outputs are gathered into a map from name to the indexes of the files
 * that would write them, one flag per file marks the refused, and the rest come back in the order
 * given. The folder is made separately, with its failure returned as text.
 */
#include "batch_outputs.hpp"

#include <algorithm>
#include <filesystem>
#include <map>

#include "formats/quoting.hpp"

namespace rgbconv {

std::vector<std::string> files_with_outputs_apart(
    const reporter& io, const std::vector<std::string>& files,
    const std::function<std::vector<std::string>(const std::string& file)>& outputs_of)
{
    // Each output by its name as the system reads it, with the files that would write it.
    std::map<std::string, std::vector<std::size_t>> writers;
    for (std::size_t i = 0; i < files.size(); ++i)
        for (const std::string& output : outputs_of(files[i])) {
            // "out/./a.bmp" and "out/a.bmp" become one key; links on disk are not followed.
            std::vector<std::size_t>& of = writers[std::filesystem::path(output).lexically_normal().string()];
            // A file listing one output twice must not clash with itself; i only rises, so
            // checking the last index is enough.
            if (of.empty() || of.back() != i)
                of.push_back(i);
        }
    std::vector<bool> refused(files.size(), false);
    std::vector<std::pair<std::size_t, std::string>> lines;  // by the first file it names
    for (const auto& [output, of] : writers) {
        if (of.size() < 2 || refused[of.front()])
            continue;
        std::string names;
        for (std::size_t n = 0; n < of.size(); ++n) {
            names += (n == 0 ? "" : n + 1 == of.size() ? " and " : ", ") + shown_name(files[of[n]]);
            refused[of[n]] = true;
        }
        lines.emplace_back(of.front(), "rgbconv: " + names + " would each be converted to " + shown_name(output) +
                                           "; none of them is converted\n");
    }
    // The map runs by output name; sorting restores the order of the files.
    std::sort(lines.begin(), lines.end());
    for (const auto& [first, line] : lines)
        io.say_on_error(line);
    std::vector<std::string> apart;
    for (std::size_t i = 0; i < files.size(); ++i)
        if (!refused[i])
            apart.push_back(files[i]);
    return apart;
}

std::optional<std::string> made_folder(const std::string& folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
        return shown_name(folder) + ": the folder could not be made: " + error.message();
    // A link to a folder passes, as is_directory follows it.
    if (!std::filesystem::is_directory(folder, error))
        return shown_name(folder) + ": not a folder";
    return std::nullopt;
}

}  // namespace rgbconv
