// The .rgb file is the planar image stored unchanged; the .r, .g and .b files hold
// its planes, one each. A band is one run of each plane, read or written straight
// from the planar band, which the engine places for it; in a file of padded rows, a
// run of each of its rows.

#include <algorithm>

#include "formats/codecs/raw_model.hpp"
#include "formats/image_files.hpp"

namespace rgbconv {

namespace {

sample_place in_rgb(const raw_geometry& g, std::uint64_t r, std::uint64_t c, std::size_t k)
{
    return {0, planar_index(g, r, c, k)};
}

sample_place in_planes(const raw_geometry& g, std::uint64_t r, std::uint64_t c, std::size_t k)
{
    return {k, plane_file_index(g, r, c)};
}

using raw_place = sample_place (*)(const raw_geometry& g, std::uint64_t r, std::uint64_t c, std::size_t k);

raw_place place_of(layout kind)
{
    return kind == layout::rgb ? in_rgb : in_planes;
}

// Reads each plane of a band as the input's model places its rows.
class plane_runs_reader final : public image_reader {
public:
    plane_runs_reader(const image_input& in, const raw_geometry& g) : in_(in), g_(g), place_(place_of(in.kind)) {}

    failure read(const band& b, band_memory memory) override
    {
        for (std::size_t k = 0; k < record_of(in_.kind).pixels.channels; ++k) {
            const sample_place at = place_(g_, b.row, b.column, k);
            unsigned char* const plane = memory.planar.plane[k];
            if (failure f = for_each_line_run(g_, at.offset, b.rows, b.columns,
                                              [&](std::uint64_t offset, std::size_t index, std::size_t size) {
                                                  return read_extent(in_.files[at.file], offset, plane + index, size);
                                              }))
                return f;
        }
        return {};
    }

    std::uint64_t plane_start(std::size_t k) const override { return place_(g_, 0, 0, k).offset; }

private:
    const image_input& in_;
    raw_geometry g_;
    raw_place place_;
};

opened_reader open_plane_runs(image_input& in, const image_geometry& g, raw_lines lines)
{
    result<raw_geometry> raw = raw_geometry_of_input(in, g, lines);
    if (!raw)
        return raw.error();
    return std::make_unique<plane_runs_reader>(in, *raw);
}

failure write_plane_runs(const image_output& out, const image_geometry& g, const band& b, band_memory memory)
{
    const layout_record& record = record_of(out.kind);
    for (std::size_t k = 0; k < record.pixels.channels; ++k) {
        const sample_place at = record.place(g, b.row, b.column, k);
        if (failure f = write_extent(out.files[at.file], at.offset, memory.planar.plane[k], b.pixels()))
            return f;
    }
    return {};
}

}  // namespace

opened_reader read_rgb(image_input& in, const image_geometry& g)
{
    return open_plane_runs(in, g, planar_lines);
}

opened_writer write_rgb(const image_output& out, const image_geometry& g)
{
    return std::make_unique<band_writer<write_plane_runs>>(out, g);
}

opened_reader read_planes(image_input& in, const image_geometry& g)
{
    return open_plane_runs(in, g, plane_file_lines);
}

opened_writer write_planes(const image_output& out, const image_geometry& g)
{
    return std::make_unique<band_writer<write_plane_runs>>(out, g);
}

failure copy_planes(const image_input& in, const image_output& out, const image_geometry& g,
                    unsigned char* buffer, std::size_t buffer_size)
{
    const layout_record& from_record = record_of(in.kind);
    // The input's reader has been opened: its model places a picture.
    const raw_geometry from_geometry = *make_raw_geometry(g, from_record.lines, in.raw);
    for (std::size_t k = 0; k < from_record.pixels.channels; ++k) {
        const sample_place from = place_of(in.kind)(from_geometry, 0, 0, k);
        const sample_place to = record_of(out.kind).place(g, 0, 0, k);
        const input_file& file = in.files[from.file];
        // A stream is copied a buffer at a time, and no further once it has ended: the
        // conversion then refuses it as short, with nothing written past its bytes.
        const auto copy = [&](std::uint64_t from_offset, std::uint64_t to_offset, std::uint64_t size) -> failure {
            const std::uint64_t piece = file.stream ? buffer_size : size;
            for (std::uint64_t done = 0; done < size; done += piece) {
                if (file.stream && file.stream->ended)
                    return {};
                if (failure f = copy_extent(file, from_offset + done, out.files[to.file], to_offset + done,
                                            std::min(piece, size - done), buffer, buffer_size))
                    return f;
            }
            return {};
        };
        if (!from_geometry.padded()) {
            if (failure f = copy(from.offset, to.offset, g.plane_bytes))
                return f;
            continue;
        }
        for (std::uint64_t r = 0; r < g.height; ++r)
            if (failure f = copy(from.offset + r * from_geometry.stride, to.offset + r * g.width, g.width))
                return f;
    }
    return {};
}

}  // namespace rgbconv
