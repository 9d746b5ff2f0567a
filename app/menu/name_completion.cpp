/*
 * Works out what a Tab at a name prompt does. complete_name collects the sorted candidates from
 * base_name_completions, reduces them to their common_beginning, and from the two chooses to
 * insert, list, beep or do nothing; name_columns sets a list of names in rows for the screen.
 * Nothing is kept between calls and the folder is read anew each time, so the caller has to say
 * whether a Tab repeats the last one.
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
    std::error_code ignored;
    return fs::is_regular_file(path, ignored);  // a symbolic link counts as what it ends at
}

}  // namespace

std::vector<std::string> base_name_completions(layout kind, const std::string& typed)
{
    const std::size_t slash = typed.rfind('/');
    // The slash stays with the folder, so "pics/a" splits into "pics/" and "a", and joining the
    // two gives the full name again.
    const std::string folder = slash == std::string::npos ? "" : typed.substr(0, slash + 1);
    const std::string beginning = typed.substr(folder.size());
    const std::string first_extension = record_of(kind).extensions.front();

    std::vector<std::string> names;
    std::error_code error;
    // A folder that cannot be opened yields no names, and an error part way ends the loop with
    // those found so far.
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
        if (entry.size() <= first_extension.size() || !entry.ends_with(first_extension))
            continue;
        const std::string base_name = folder + entry.substr(0, entry.size() - first_extension.size());
        // Only the first extension leads here, so a picture of several files is listed once.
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
    for (const std::string& name : names)
        shared.resize(static_cast<std::size_t>(std::mismatch(shared.begin(), shared.end(), name.begin(), name.end()).first -
                                               shared.begin()));
    return shared;
}

tab_action complete_name(layout kind, const std::string& typed, bool again)
{
    std::vector<std::string> names = base_name_completions(kind, typed);
    if (names.empty())
        return {tab_action::beep, {}, {}};
    const std::string shared = common_beginning(names);
    // Every candidate starts with typed, so the rest of shared is what is missing: "pi" with
    // "pic1" and "pic2" inserts "c".
    if (shared.size() > typed.size())
        return {tab_action::insert, shared.substr(typed.size()), {}};
    if (names.size() == 1)
        return {};
    if (!again)
        return {tab_action::beep, {}, {}};
    const std::size_t slash = typed.rfind('/');
    const std::size_t folder = slash == std::string::npos ? 0 : slash + 1;
    for (std::string& name : names)
        name.erase(0, folder);
    return {tab_action::list, {}, std::move(names)};
}

std::string name_columns(const std::vector<std::string>& names, std::size_t screen_columns)
{
    std::size_t width = 0;
    for (const std::string& name : names)
        width = std::max(width, name.size() + 2);
    // Names of 4 and 6 characters give a width of 8 and so 10 to a row on 80 columns; the maxima
    // keep the divisor and the result at 1 or more.
    const std::size_t per_row = std::max<std::size_t>(1, std::max<std::size_t>(screen_columns, 1) / std::max<std::size_t>(width, 1));
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const bool row_ends = (i + 1) % per_row == 0 || i + 1 == names.size();
        text += row_ends ? names[i] + "\n" : names[i] + std::string(width - names[i].size(), ' ');
    }
    return text;
}

}  // namespace rgbconv
