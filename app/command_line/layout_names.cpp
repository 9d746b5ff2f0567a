/*
 * Turns the layouts' records into the words that help and usage errors show, and a name back into
 * its layout. The lists are gathered afresh at each call, in the records' order, and joined by
 * listed().
 */
#include "layout_names.hpp"

namespace rgbconv {

std::string listed(const std::vector<std::string>& words, const char* last)
{
    std::string text;
    for (std::size_t i = 0; i < words.size(); ++i) {
        // The first word is tested first, so a single word gets no `last` before it; two give "a
        // or b", and no words an empty string.
        text += i == 0 ? "" : i + 1 == words.size() ? last : ", ";
        text += words[i];
    }
    return text;
}

std::optional<layout> layout_named(const std::string& name)
{
    for (const layout_record& record : layout_records())
        if (name == record.name)
            return record.kind;
    return std::nullopt;
}

bool has_a_prefix(const layout_record& record)
{
    return record.extensions.size() == 1;
}

std::string known_extensions()
{
    std::vector<std::string> words;
    for (const layout_record& record : layout_records()) {
        std::string extensions;
        for (const char* extension : record.extensions) {
            // A layout of several files stays one item of the list, its extensions parted by
            // spaces: ".r .g .b".
            if (!extensions.empty())
                extensions += ' ';
            extensions += extension;
        }
        words.push_back(extensions);
    }
    return listed(words, " or ");
}

std::string layout_names(const char* last)
{
    std::vector<std::string> words;
    for (const layout_record& record : layout_records())
        words.emplace_back(record.name);
    return listed(words, last);
}

std::string standard_stream_forms()
{
    std::vector<std::string> words;
    for (const layout_record& record : layout_records())
        if (has_a_prefix(record))
            words.push_back(std::string(record.name) + ":-");
    return listed(words, " or ");
}

}  // namespace rgbconv
