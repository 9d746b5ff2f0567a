// The record of each layout (layouts.hpp).

#include <algorithm>
#include <iterator>
#include <string_view>

#include "formats/codecs/bmp_rows.hpp"
#include "formats/image_files.hpp"

namespace rgbconv {

namespace {

constexpr const char* rgb_files[] = {".rgb"};
constexpr const char* plane_files[] = {".r", ".g", ".b"};
constexpr const char* cpi_files[] = {".cpi"};
constexpr const char* cli_files[] = {".cli"};
constexpr const char* bmp_files[] = {".bmp"};
constexpr const char* ppm_files[] = {".ppm"};

std::uint64_t image_bytes(const image_geometry& g) { return g.image_bytes; }
std::uint64_t plane_bytes(const image_geometry& g) { return g.plane_bytes; }
std::uint64_t bmp_file_bytes(const image_geometry& g)
{
    const std::optional<bmp_sizes> sizes = bmp_sizes_of(g);
    return sizes ? sizes->file_bytes : ~std::uint64_t{0};  // past 64 bits: more than any file holds
}

sample_place in_rgb(const image_geometry& g, std::uint64_t r, std::uint64_t c, std::size_t k)
{
    return {0, planar_index(g, r, c, k)};
}
sample_place in_planes(const image_geometry& g, std::uint64_t r, std::uint64_t c, std::size_t k)
{
    return {k, plane_file_index(g, r, c)};
}
sample_place in_cpi(const image_geometry& g, std::uint64_t r, std::uint64_t c, std::size_t k)
{
    return {0, cpi_index(g, r, c, k)};
}
sample_place in_cli(const image_geometry& g, std::uint64_t r, std::uint64_t c, std::size_t k)
{
    return {0, cli_index(g, r, c, k)};
}
sample_place in_bmp(const image_geometry& g, std::uint64_t r, std::uint64_t c, std::size_t k)
{
    return {0, bmp_index(g, written_bmp_rows(g), r, c, k)};
}

constexpr layout_record records[] = {
    {.kind = layout::rgb,
     .name = "rgb",
     .words = "planar",
     .help = "planar: the red, then the green, then the blue plane",
     .extensions = rgb_files,
     .raw = true,
     .whole_planes = true,
     .file_bytes = image_bytes,
     .place = in_rgb,
     .reader = read_rgb,
     .writer = write_rgb},
    {.kind = layout::planes,
     .name = "planes",
     .words = "plane files",
     .help = "one plane in each file; any of the three names stands\nfor all of them",
     .extensions = plane_files,
     .raw = true,
     .whole_planes = true,
     .file_bytes = plane_bytes,
     .place = in_planes,
     .reader = read_planes,
     .writer = write_planes},
    {.kind = layout::cpi,
     .name = "cpi",
     .words = "pixel interleaved",
     .help = "pixel interleaved: red, green, blue of each pixel",
     .extensions = cpi_files,
     .raw = true,
     .file_bytes = image_bytes,
     .place = in_cpi,
     .reader = read_cpi,
     .writer = write_cpi},
    {.kind = layout::cli,
     .name = "cli",
     .words = "line interleaved",
     .help = "line interleaved: a red, a green, a blue line per row",
     .extensions = cli_files,
     .raw = true,
     .file_bytes = image_bytes,
     .place = in_cli,
     .reader = read_cli,
     .writer = write_cli},
    {.kind = layout::bmp,
     .name = "bmp",
     .words = "BMP",
     .help = "24-bit BMP",
     .extensions = bmp_files,
     .signature = "BM",
     .written_bottom_up = true,
     .most_pixel_bytes = bmp_most_pixel_bytes,
     .most_row_padding = bmp_most_padding,
     .file_bytes = bmp_file_bytes,
     .place = in_bmp,
     .header_size = read_bmp_size,
     .reader = read_bmp,
     .writer = write_bmp},
    {.kind = layout::ppm,
     .name = "ppm",
     .words = "PPM",
     .help = "binary netpbm pixmap (P6), 8-bit samples",
     .extensions = ppm_files,
     .signature = "P6",
     .file_bytes = ppm_file_bytes,
     .place = ppm_place,
     .header_size = read_ppm_size,
     .reader = read_ppm,
     .writer = write_ppm},
};

constexpr bool in_enum_order()
{
    for (std::size_t i = 0; i < std::size(records); ++i)
        if (static_cast<std::size_t>(records[i].kind) != i)
            return false;
    return true;
}
static_assert(in_enum_order(), "record_of() finds a layout's record at its value");

}  // namespace

std::span<const layout_record> layout_records()
{
    return records;
}

const layout_record& record_of(layout kind)
{
    return records[static_cast<std::size_t>(kind)];
}

std::vector<std::string> file_names(layout kind, const std::string& base_name)
{
    std::vector<std::string> names;
    for (const char* extension : record_of(kind).extensions)
        names.push_back(base_name + extension);
    return names;
}

std::vector<std::string> file_names(const named_image& image)
{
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
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace

std::optional<named_image> image_named_by(const std::string& file_name)
{
    const std::size_t dot = file_name.rfind('.');
    if (dot == std::string::npos || file_name.find('/', dot) != std::string::npos)
        return std::nullopt;
    const std::string_view extension = std::string_view(file_name).substr(dot);
    for (const layout_record& record : records)
        for (const char* ext : record.extensions)
            if (same_letters(extension, ext)) {
                named_image image{record.kind, file_name.substr(0, dot)};
                if (extension == ext)
                    return image;  // the layout's own names
                if (record.extensions.size() == 1) {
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

std::optional<named_image> image_named_by_content(const std::string& file_name)
{
    input_file file;
    if (open_input(file, file_name))
        return std::nullopt;
    unsigned char first[2] = {};
    if (file.size < sizeof first || read_extent(file, 0, first, sizeof first))
        return std::nullopt;
    for (const layout_record& record : records)
        if (record.signature != nullptr && first[0] == record.signature[0] && first[1] == record.signature[1])
            return named_image{record.kind, file_name, {file_name}};
    return std::nullopt;
}

std::optional<named_image> input_named_by(const std::string& file_name)
{
    std::optional<named_image> image = image_named_by(file_name);
    return image ? image : image_named_by_content(file_name);
}

}  // namespace rgbconv
