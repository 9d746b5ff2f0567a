#pragma once
// rgbconv's layouts, each one record: its names, its files, the bytes they hold, where
// each sample lies, and its reader and writer. A layout is added as a value of
// `layout` and its record in layout_table.cpp, beside its reader and writer
// (layout_files.hpp); the file names, the extension lookup, --help, --guess, the
// completion of names and the conversion engine all read the table.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "formats/result.hpp"
#include "formats/geometry.hpp"

namespace rgbconv {

enum class layout { rgb, planes, cpi, cli, bmp, ppm };

struct image_input;
struct image_output;
struct input_file;
struct band_memory;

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
    const char* signature;  // the first bytes of its files, where they have a header; else null
    bool raw;           // headerless: its size is given or guessed, and its length exact
    bool whole_planes;  // each plane is one run of a file: a band reads it straight
    std::uint64_t (*file_bytes)(const image_geometry& g);  // of each of its files
    // Where sample k of pixel (r, c) lies in its files, as rgbconv writes them.
    sample_place (*place)(const image_geometry& g, std::uint64_t r, std::uint64_t c, std::size_t k);
    // Where the file has a header: the size it says, read from the open file; otherwise
    // null.
    failure (*header_size)(const input_file& file, std::int64_t& width, std::int64_t& height);
    // Before the first band, where the files have a header; otherwise null.
    failure (*start_input)(image_input& in, const image_geometry& g);
    failure (*start_output)(const image_output& out, const image_geometry& g);
    failure (*read)(const image_input& in, const image_geometry& g, const band& b, band_memory memory);
    failure (*write)(const image_output& out, const image_geometry& g, const band& b, band_memory memory);
};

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
};
std::vector<std::string> file_names(const named_image& image);

// The image a file's name gives by its extension, in any case: "photo.cpi" the pixel
// interleave of "photo", "photo.g" the plane files photo.r, photo.g and photo.b, and
// "PHOTO.G" PHOTO.R, PHOTO.G and PHOTO.B; nothing for another extension.
std::optional<named_image> image_named_by(const std::string& file_name);

// The image a file holds by its first bytes, for a name whose extension names no
// layout: a file that begins as the files of a layout with a header do ("BM", "P6");
// nothing for another file, or one that cannot be read.
std::optional<named_image> image_named_by_content(const std::string& file_name);

// An input as the command line names it: by its extension, else by its first bytes.
std::optional<named_image> input_named_by(const std::string& file_name);

}  // namespace rgbconv
