/*
 * Turns an operand into the image it names, trying a layout prefix first, then a lone "-", then
 * the name itself. A standard stream is carried as a reserved file name in the image, which
 * names_a_standard_stream looks for.
 */
#include "operands.hpp"

#include <cctype>

#include "formats/files/streams.hpp"
#include "layout_names.hpp"

namespace rgbconv {

namespace {

// The layout a prefix names, in any case.
std::optional<layout> prefix_layout(std::string prefix)
{
    // tolower is undefined for a negative char other than EOF, hence the cast.
    for (char& ch : prefix)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    const std::optional<layout> kind = layout_named(prefix);
    if (kind && has_a_prefix(record_of(*kind)))
        return kind;
    return std::nullopt;
}

}  // namespace

std::optional<named_image> operand_image(const std::string& operand, bool input)
{
    // Just the first colon counts, and a prefix that names no layout of one file leaves the
    // operand whole: "planes:a" is looked up as a name, colon included.
    if (const std::size_t colon = operand.find(':'); colon != std::string::npos)
        if (const std::optional<layout> kind = prefix_layout(operand.substr(0, colon))) {
            std::string name = operand.substr(colon + 1);
            if (name == "-")
                name = input ? standard_input_name : standard_output_name;
            return named_image{*kind, name, {name}};
        }
    if (operand == "-")
        return std::nullopt;
    return image_named_by(operand, input ? naming::by_extension_or_first_bytes : naming::by_extension);
}

std::string standard_stream_needs_a_layout(bool input)
{
    return std::string("'-' is standard ") + (input ? "input" : "output") +
           "; give its layout before it: " + standard_stream_forms();
}

bool names_a_standard_stream(const named_image& image)
{
    for (const std::string& name : file_names(image))
        if (name == standard_input_name || name == standard_output_name)
            return true;
    return false;
}

}  // namespace rgbconv
