#pragma once
// What a layout's reader and writer are to the conversion engine.
//
// A layout's record (layouts.hpp) says what the engine must know before any file is
// open: its pixel format, whether it holds whole planes, how its writer lays its rows.
// Its reader and writer are opened on the files (image_files.hpp), keep what they learn
// of them (a header, a palette, where run-length codes got to, a compressor's state)
// and move the picture one band at a time: a reader reads the band's extents of its
// files and unpacks them into the planar band; a writer packs the planar band and
// writes the band's extents.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "formats/band.hpp"
#include "formats/files/file_io.hpp"
#include "formats/layouts.hpp"

namespace rgbconv {

struct image_input {
    layout kind = layout::rgb;
    std::string base_name;          // as advice to rename it names it
    std::vector<input_file> files;  // the plane files, or the one file
    raw_file_model raw;             // where a raw input's picture lies in its files
    sample_format format = packed_rgb24();  // how a raw input's samples lie in its bytes
    std::uint64_t needed = 0;       // the bytes each file must hold for the size
    // Where nonzero, a longer length fits too: `needed` and whole pictures of these
    // bytes more, as a file of several pictures holds.
    std::uint64_t more_pictures_of = 0;
};

// Whether any of the input's files is a stream, read front to back.
inline bool read_front_to_back(const image_input& in)
{
    for (const input_file& file : in.files)
        if (file.stream)
            return true;
    return false;
}

struct image_output {
    layout kind;
    std::vector<output_file> files;
    std::optional<int> compression = std::nullopt;  // as the image names it (layouts.hpp)
    sample_format format = packed_rgb24();           // how a raw output's samples lie
    pixel_format band = rgb24;                       // of the bands its writer takes
};

class image_reader {
public:
    virtual ~image_reader() = default;
    // What the file holds: the conversion's bands are of what both ends hold of it.
    virtual pixel_format holds() const { return rgb24; }
    // Fills the planar band with the band's samples, in the band's pixel format.
    virtual failure read(const band& b, band_memory memory) = 0;
    // The file's rows lie from the bottom of the picture up.
    virtual bool rows_bottom_up() const { return false; }
    // The file can only be read front to back, so the bands follow its rows.
    virtual bool front_to_back_only() const { return false; }
    // Of a layout of whole planes in one file: where plane k begins (k up to the
    // channels: where the last ends).
    virtual std::uint64_t plane_start(std::size_t) const { return 0; }
};

class image_writer {
public:
    virtual ~image_writer() = default;
    // Takes the planar band's samples to the files: a grey band as r = g = b, a colour
    // band into grey as its luma, no alpha as opaque.
    virtual failure write(const band& b, band_memory memory) = 0;
    // After the last band: whatever the writer still holds is written.
    virtual failure finish() { return {}; }
};

// The reader and writer of a layout whose files hold no state to keep: a function moves
// each band, given the files and the geometry.
using band_reading = failure (*)(const image_input& in, const image_geometry& g, const band& b, band_memory memory);
using band_writing = failure (*)(const image_output& out, const image_geometry& g, const band& b, band_memory memory);

template <band_reading read_band>
class band_reader final : public image_reader {
public:
    band_reader(const image_input& in, const image_geometry& g) : in_(in), g_(g) {}
    failure read(const band& b, band_memory memory) override { return read_band(in_, g_, b, memory); }

private:
    const image_input& in_;
    image_geometry g_;
};

template <band_writing write_band>
class band_writer final : public image_writer {
public:
    band_writer(const image_output& out, const image_geometry& g) : out_(out), g_(g) {}
    failure write(const band& b, band_memory memory) override { return write_band(out_, g_, b, memory); }

private:
    const image_output& out_;
    image_geometry g_;
};

// For the layouts with a header: the width and height in the header of `file`, as
// `read_header` reads it.
template <typename Picture>
failure size_in_header(const input_file& file, result<Picture> (*read_header)(const input_file& file),
                       std::int64_t& width, std::int64_t& height)
{
    result<Picture> picture = read_header(file);
    if (!picture)
        return picture.error();
    width = picture->width;
    height = picture->height;
    return {};
}

// The reading failure of a header whose size is not the one given; none where it is.
inline failure header_disagreement(const input_file& file, std::int64_t width, std::int64_t height,
                                   const image_geometry& g)
{
    if (static_cast<std::uint64_t>(width) == g.width && static_cast<std::uint64_t>(height) == g.height)
        return {};
    return {stage::reading, file.name,
            "the header says " + std::to_string(width) + " x " + std::to_string(height) + ", the size given is " +
                std::to_string(g.width) + " x " + std::to_string(g.height)};
}

}  // namespace rgbconv
