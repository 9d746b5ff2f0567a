// The .rgb file is the planar image, a plane for each stored sample of its format one
// after another; the .r, .g and .b files hold its red, green and blue planes, one each.
// A band is one run of each plane, or in a file of padded rows a run of each of its
// rows; where the file's samples are the band's, byte for byte, it is read or written
// straight from the planar band, which the engine places for it.

#include <algorithm>

#include "formats/codecs/raw_model.hpp"
#include "formats/codecs/sample_kernels.hpp"
#include "formats/files/helper_threads.hpp"
#include "formats/image_files.hpp"

namespace rgbconv {

namespace {

// Where stored sample s of pixel (r, c) lies: in the planar image, in its plane; in the
// plane files, the file of channel s.
sample_place in_rgb(const raw_geometry& g, std::uint64_t r, std::uint64_t c, std::size_t s)
{
    return {0, planar_index(g, r, c, s)};
}

sample_place in_planes(const raw_geometry& g, std::uint64_t r, std::uint64_t c, std::size_t s)
{
    return {s, plane_file_index(g, r, c)};
}

using raw_place = sample_place (*)(const raw_geometry& g, std::uint64_t r, std::uint64_t c, std::size_t s);

raw_place place_of(layout kind)
{
    return kind == layout::rgb ? in_rgb : in_planes;
}

// The stored plane of channel k: a plane file is named for its channel, whatever the
// order of its format's name.
std::size_t plane_of(layout kind, const sample_format& format, const pixel_format& band, std::size_t k)
{
    return kind == layout::planes ? k : stored_place(format, band, k);
}

// Calls transfer(file, file offset, index in the plane's bytes, bytes) for each run of
// the band's part of stored plane s.
template <typename Transfer>
failure for_each_plane_run(const raw_geometry& g, raw_place place, const band& b, std::size_t s, Transfer transfer)
{
    const sample_place at = place(g, b.row, b.column, s);
    return for_each_line_run(g, at.offset, b.rows, b.columns * g.lines.sample_bytes,
                             [&](std::uint64_t offset, std::size_t index, std::size_t size) {
                                 return transfer(at.file, offset, index, size);
                             });
}

// Reads each plane of a band as the input's model places its rows.
class plane_runs_reader final : public image_reader {
public:
    plane_runs_reader(const image_input& in, const raw_geometry& g) : in_(in), g_(g), place_(place_of(in.kind)) {}

    pixel_format holds() const override { return in_.format.holds(); }

    failure read(const band& b, band_memory memory) override
    {
        const planar_band& planar = memory.planar;
        const bool straight = stored_as_band(in_.format, planar.format);
        for (std::size_t k = 0; k < planar.format.channels(); ++k) {
            const std::size_t s = plane_of(in_.kind, in_.format, planar.format, k);
            unsigned char* const bytes =
                straight ? planar.plane[k] : placed(memory.file_area, place_(g_, b.row, b.column, s).offset);
            if (failure f = for_each_plane_run(g_, place_, b, s,
                                               [&](std::size_t file, std::uint64_t offset, std::size_t index,
                                                   std::size_t size) {
                                                   return read_extent(in_.files[file], offset, bytes + index, size);
                                               }))
                return f;
            if (!straight)
                unpack_channel(bytes, in_.format.sample_bytes, in_.format, planar, k, 0, b.pixels());
        }
        return {};
    }

    std::uint64_t plane_start(std::size_t s) const override { return place_(g_, 0, 0, s).offset; }

private:
    const image_input& in_;
    raw_geometry g_;
    raw_place place_;
};

// Writes each stored plane of a band, packed.
class plane_runs_writer final : public image_writer {
public:
    plane_runs_writer(const image_output& out, const raw_geometry& g)
        : out_(out), g_(g), place_(place_of(out.kind))
    {
    }

    failure write(const band& b, band_memory memory) override
    {
        const planar_band& planar = memory.planar;
        const sample_format& format = out_.format;
        const std::size_t planes = out_.kind == layout::planes ? rgb24.colours : format.samples;
        for (std::size_t p = 0; p < planes; ++p) {
            // A plane file holds channel p, wherever its format's name puts it.
            const std::size_t s = out_.kind == layout::planes ? format.place[p] : p;
            const sample_place at = place_(g_, b.row, b.column, p);
            const unsigned char* bytes = samples_as_stored(planar, format, s);
            if (bytes == nullptr) {
                unsigned char* const packed = placed(memory.file_area, at.offset);
                pack_stored(planar, 0, b.pixels(), format, s, packed, format.sample_bytes);
                bytes = packed;
            }
            if (failure f = write_extent(out_.files[at.file], at.offset, bytes, b.pixels() * format.sample_bytes))
                return f;
        }
        return {};
    }

private:
    const image_output& out_;
    raw_geometry g_;
    raw_place place_;
};

}  // namespace

opened_reader read_rgb(image_input& in, const image_geometry& g)
{
    return open_raw_reader<plane_runs_reader>(in, g);
}

opened_writer write_rgb(const image_output& out, const image_geometry& g)
{
    return open_raw_writer<plane_runs_writer>(out, g);
}

opened_reader read_planes(image_input& in, const image_geometry& g)
{
    return open_raw_reader<plane_runs_reader>(in, g);
}

opened_writer write_planes(const image_output& out, const image_geometry& g)
{
    return open_raw_writer<plane_runs_writer>(out, g);
}

bool same_planes(const sample_format& from, const sample_format& to)
{
    return from.holds() == to.holds() && !from.padded() && !to.padded() && !from.packed() && !to.packed() &&
           (from.sample_bytes == 1 || from.big_endian == to.big_endian);
}

failure copy_planes(const image_input& in, const image_output& out, const image_geometry& g,
                    unsigned char* buffer, std::size_t buffer_size)
{
    const pixel_format held = in.format.holds();
    // The input's reader has been opened: its model places a picture.
    const raw_geometry from_geometry = *make_raw_geometry(g, record_of(in.kind).lines_in(in.format), in.raw);
    const raw_geometry to_geometry = packed_geometry(g, record_of(out.kind).lines_in(out.format));
    const std::uint64_t line = from_geometry.line_bytes;
    // The planes in the input's order, which a stream is read in.
    const std::size_t planes = held.channels();
    std::array<std::size_t, most_channels> channels{};
    for (std::size_t k = 0; k < planes; ++k)
        channels[k] = k;
    std::sort(channels.begin(), channels.begin() + static_cast<std::ptrdiff_t>(planes),
              [&](std::size_t a, std::size_t b) {
                  return plane_of(in.kind, in.format, held, a) < plane_of(in.kind, in.format, held, b);
              });
    const auto from_place = [&](std::size_t k) {
        return place_of(in.kind)(from_geometry, 0, 0, plane_of(in.kind, in.format, held, k));
    };
    const auto to_place = [&](std::size_t k) {
        return place_of(out.kind)(to_geometry, 0, 0, plane_of(out.kind, out.format, held, k));
    };
    const auto copy_plane = [&](std::size_t k, unsigned char* buffer, std::size_t buffer_size) -> failure {
        const sample_place from = from_place(k);
        const sample_place to = to_place(k);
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
        if (!from_geometry.padded())
            return copy(from.offset, to.offset, line * g.height);
        for (std::uint64_t r = 0; r < g.height; ++r)
            if (failure f = copy(from.offset + r * from_geometry.stride, to.offset + r * line, line))
                return f;
        return {};
    };

    // A file takes one writer at a time, but planes that go to files of their own are
    // copied at once, each in a thread with its share of the buffer.
    const std::size_t share = buffer_size / planes / io_page * io_page;
    const auto file_of_its_own = [&](std::size_t k) {
        const std::size_t file = to_place(k).file;
        for (std::size_t j = 0; j < k; ++j)
            if (to_place(j).file == file)
                return false;
        return out.files[file].stream() == nullptr;
    };
    bool files_of_their_own = planes > 1 && share != 0 && !read_front_to_back(in);
    for (std::size_t k = 0; k < planes && files_of_their_own; ++k)
        files_of_their_own = file_of_its_own(k);
    if (files_of_their_own) {
        std::array<failure, most_channels> failed{};
        run_side_by_side(planes, [&](std::size_t i) {
            failed[i] = copy_plane(channels[i], buffer + i * share, share);
        });
        for (std::size_t i = 0; i < planes; ++i)
            if (failed[i])
                return failed[i];
        return {};
    }
    for (const std::size_t k : std::span(channels).first(planes))
        if (failure f = copy_plane(k, buffer, buffer_size))
            return f;
    return {};
}

}  // namespace rgbconv
