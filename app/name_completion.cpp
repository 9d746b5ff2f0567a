/*
 * Finds what can complete a partly typed base name by scanning one folder, and how far the names
 * found agree. base_name_completions returns folders and complete sets of files for a layout as
 * whole names, sorted; common_beginning cuts such a list to its shared start. Both depend only on
 * their arguments and, for the first, on what the disk holds at the time.
 */
#include "name_completion.hpp"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace rgbconv {

namespace {

namespace fs = std::filesystem;

bool is_regular_file(const fs::path& path)
{
    // With an error_code the call returns false instead of throwing, so a missing file just fails
    // the test.
    std::error_code ignored;
    return fs::is_regular_file(path, ignored);  // a symbolic link counts as what it ends at
}

}  // namespace

std::vector<std::string> base_name_completions(layout kind, const std::string& typed)
{
    const std::size_t slash = typed.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : typed.substr(0, slash + 1);
    const std::string beginning = typed.substr(folder.size());
    const std::string first_extension = record_of(kind).extensions.front();

    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(folder.empty() ? fs::path(".") : fs::path(folder), error), end;
         !error && it != end; it.increment(error)) {
        const std::string entry = it->path().filename().string();
        if (!entry.starts_with(beginning) || (entry.front() == '.' && !beginning.starts_with('.')))
            continue;
        // The menu reads words: a name with white space in it cannot be answered.
        if (std::any_of(entry.begin(), entry.end(), [](char ch) { return std::isspace(static_cast<unsigned char>(ch)); }))
            continue;
        std::error_code ignored;
        if (fs::is_directory(it->path(), ignored)) {
            names.push_back(folder + entry + "/");
            continue;
        }
        // The length test drops an entry that is nothing but the extension, which would leave an
        // empty base name.
        if (entry.size() <= first_extension.size() || !entry.ends_with(first_extension))
            continue;
        const std::string base_name = folder + entry.substr(0, entry.size() - first_extension.size());
        const std::vector<std::string> files = file_names(kind, base_name);
        if (std::all_of(files.begin(), files.end(), [](const std::string& f) { return is_regular_file(f); }))
            names.push_back(base_name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string common_beginning(const std::vector<std::string>& names)
{
    if (names.empty())
        return {};
    std::string shared = names.front();
    // Each pass can only shorten shared, as mismatch stops at the end of the shorter name: "pic12"
    // then "pic1" leaves "pic1".
    for (const std::string& name : names)
        shared.resize(static_cast<std::size_t>(std::mismatch(shared.begin(), shared.end(), name.begin(), name.end()).first -
                                               shared.begin()));
    return shared;
}

}  // namespace rgbconv
