#pragma once
// rgbconv's layouts, each one record: its names, its files, the bytes they hold, where
// each sample lies, what the conversion engine must know of it, and how its reader and
// writer are opened (image_files.hpp). A layout is added as a value of `layout`, its
// record in codecs/layout_table.cpp and its codec; the file names, the extension
// lookup, --help, --guess, the completion of names and the engine all read the table.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "formats/geometry.hpp"
#include "formats/pixel.hpp"
#include "formats/result.hpp"
#include "formats/sample_formats.hpp"

namespace rgbconv {

enum class layout { rgb, planes, cpi, cli, bmp, ppm, png, pgm, pam };

struct image_input;
struct image_output;
struct input_file;
class image_reader;
class image_writer;

// Which of a layout's files holds a sample, and at what byte.
struct sample_place {
    std::size_t file;
    std::uint64_t offset;
};

struct layout_record {
    layout kind;
    const char* name;   // as --guess prints it: "rgb", "planes", ...
    const char* words;  // as a sentence names it: "planar", "plane files", ...
    const char* help;   // what --help says of it; a line break goes on in its column
    std::span<const char* const> extensions;  // one for each of its files, in channel order
    const char* signature = nullptr;  // the first bytes of its files, where they have a header

    // What the engine knows before a file is open.
    // The most a file of a layout with a header holds: a band of it fits within. A raw
    // layout's files hold what their sample format does.
    pixel_format pixels = rgb24;
    bool raw = false;             // headerless: its size is given or guessed, and its length exact
    bool whole_planes = false;    // each plane is one run of a file: a band reads it straight
    bool written_bottom_up = false;  // its writer lays the picture's rows from the bottom up
    // The most bytes a pixel of its files takes, and the most padding that ends a row:
    // the band's room for the bytes as a file holds them.
    std::size_t most_pixel_bytes = rgb24.pixel_bytes();
    std::size_t most_row_padding = 0;
    // A raw layout's lines, which --stride spaces (geometry.hpp), in a file of each
    // sample format.
    raw_lines (*lines_in)(const sample_format& format) = nullptr;
    // Where a raw layout cannot hold a sample format: the reason.
    const char* (*refuses)(const sample_format& format) = nullptr;

    std::uint64_t (*file_bytes)(const image_geometry& g);  // of each of its files
    // Where sample k of pixel (r, c) lies in its files, as rgbconv writes them.
    sample_place (*place)(const image_geometry& g, std::uint64_t r, std::uint64_t c, std::size_t k);
    // Where the file has a header: the size it says, read from the open file.
    failure (*header_size)(const input_file& file, std::int64_t& width, std::int64_t& height) = nullptr;

    result<std::unique_ptr<image_reader>> (*reader)(image_input& in, const image_geometry& g);
    result<std::unique_ptr<image_writer>> (*writer)(const image_output& out, const image_geometry& g);
};

// Whether the layout holds its planes one after another in one file, as .rgb does.
inline bool planes_in_one_file(const layout_record& record)
{
    return record.whole_planes && record.extensions.size() == 1;
}

// What the files of a layout hold at a sample format (which only a raw layout reads).
inline pixel_format held_by(const layout_record& record, const sample_format& format)
{
    return record.raw ? format.holds() : record.pixels;
}

// What a conversion does with a raw input whose length is not what the size needs:
// warns and reads the missing bytes as zero, or refuses.
enum class wrong_length { warned, refused };

// Every layout, in the order of `layout`.
std::span<const layout_record> layout_records();
const layout_record& record_of(layout kind);

// The files of a layout under a base name: NAME.rgb, or NAME.r NAME.g NAME.b, ...
std::vector<std::string> file_names(layout kind, const std::string& base_name);

// An image as a conversion names it: its layout and the base name of its files, and
// the names of its files where they are not the base name and the layout's extensions.
struct named_image {
    layout kind;
    std::string base_name;
    std::vector<std::string> files = {};
    // An output's compression level, 0 to 9, where its layout compresses; unset for
    // the layout's default.
    std::optional<int> compression = std::nullopt;
    // Where a raw input's picture lies in its files; packed unless given.
    raw_file_model raw = {};
    // How a raw file's samples lie in its bytes.
    sample_format format = packed_rgb24();
};
std::vector<std::string> file_names(const named_image& image);

// How a file's name is taken for an image: by its extension alone (an output, which
// may not exist yet), or, for an input whose extension names no layout, also by its
// first bytes.
enum class naming { by_extension, by_extension_or_first_bytes };

// The image a file's name gives by its extension, in any case: "photo.cpi" the pixel
// interleave of "photo", "photo.g" the plane files photo.r, photo.g and photo.b, and
// "PHOTO.G" PHOTO.R, PHOTO.G and PHOTO.B. By its first bytes, a file that begins as the
// files of a layout with a header do ("BM", "P5", "P6", "P7", PNG's signature). Nothing
// for another file, or one whose first bytes cannot be read.
std::optional<named_image> image_named_by(const std::string& file_name, naming how = naming::by_extension);

}  // namespace rgbconv
