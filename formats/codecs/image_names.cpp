// The files of an image under its names, and the image a file's name gives.

#include <algorithm>
#include <string_view>

#include "formats/files/file_io.hpp"
#include "formats/layouts.hpp"

namespace rgbconv {

std::vector<std::string> file_names(layout kind, const std::string& base_name)
{
    std::vector<std::string> names;
    for (const char* extension : record_of(kind).extensions)
        names.push_back(base_name + extension);
    return names;
}

std::vector<std::string> file_names(const named_image& image)
{
    // Files listed in the image win; otherwise the names are the base name with each extension of
    // its layout.
    return image.files.empty() ? file_names(image.kind, image.base_name) : image.files;
}

namespace {

char lower(char ch)
{
    return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
}

char upper(char ch)
{
    return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
}

bool same_letters(std::string_view a, std::string_view b)
{
    // The sizes are compared first because std::equal reads as many characters of b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

std::optional<named_image> image_named_by_extension(const std::string& file_name)
{
    const std::size_t dot = file_name.rfind('.');
    // A slash after the last dot puts the dot in a directory's name, as in a.d/photo, which has no
    // extension.
    if (dot == std::string::npos || file_name.find('/', dot) != std::string::npos)
        return std::nullopt;
    const std::string_view extension = std::string_view(file_name).substr(dot);
    for (const layout_record& record : layout_records())
        for (const char* ext : record.extensions)
            if (same_letters(extension, ext)) {
                named_image image{record.kind, file_name.substr(0, dot)};
                // Leaving files empty makes file_names build the names from base_name.
                if (extension == ext)
                    return image;  // the layout's own names
                if (record.extensions.size() == 1) {
                    // Only the case differs, as in photo.BMP for .bmp: the name is kept as given,
                    // since base_name plus the extension would spell another one.
                    image.files = {file_name};
                    return image;
                }
                // A plane file's one letter in capitals: the set's too (photo.G: photo.R, photo.G, photo.B).
                for (const char* each : record.extensions) {
                    std::string name = image.base_name + each;
                    name.back() = upper(name.back());
                    image.files.push_back(std::move(name));
                }
                return image;
            }
    return std::nullopt;
}

std::optional<named_image> image_named_by_first_bytes(const std::string& file_name)
{
    input_file file;
    if (open_input(file, file_name))
        return std::nullopt;
    unsigned char first[2] = {};
    // The size is tested first, so a file shorter than two bytes is not read; a failed read also
    // gives no image.
    if (file.size < sizeof first || read_extent(file, 0, first, sizeof first))
        return std::nullopt;
    // Where char is signed, 0x89 would compare as -119 against 137 and not match.
    const auto byte = [](char ch) { return static_cast<unsigned char>(ch); };  // PNG's first is past 127
    // Records without a signature are skipped, and the first match wins. The whole name becomes
    // base_name, with files naming the file itself.
    for (const layout_record& record : layout_records())
        if (record.signature != nullptr && first[0] == byte(record.signature[0]) && first[1] == byte(record.signature[1]))
            return named_image{record.kind, file_name, {file_name}};
    return std::nullopt;
}

}  // namespace

std::optional<named_image> image_named_by(const std::string& file_name, naming how)
{
    // The extension decides first; the file is opened only when it matches no layout and `how`
    // allows it.
    std::optional<named_image> image = image_named_by_extension(file_name);
    if (!image && how == naming::by_extension_or_first_bytes)
        return image_named_by_first_bytes(file_name);
    return image;
}

}  // namespace rgbconv
