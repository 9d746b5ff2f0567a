// The conversion engine: the input's reader fills a planar band from its files, the
// output's writer takes it to its files, band after band; then the outputs are put in
// place, all of them or none.

#include <algorithm>
#include <array>
#include <cerrno>
#include <functional>
#include <memory>

#include "formats/engine/band_pipeline.hpp"
#include "formats/engine/band_plan.hpp"
#include "formats/engine/conversion.hpp"
#include "formats/engine/input_checks.hpp"
#include "formats/engine/likelier_check.hpp"
#include "formats/engine/outputs.hpp"
#include "formats/image_files.hpp"
#include "formats/quoting.hpp"

namespace rgbconv {

namespace {

// What is done with each band once the input's reader has filled it.
using band_taker = std::function<failure(const band& b, band_memory memory)>;

// The bands of the picture in the order they are moved: down the picture, or up it
// (`upwards`); the columns of a row always go left to right.
struct band_order {
    const image_geometry& g;
    const band_plan& plan;
    bool upwards;

    std::uint64_t segments_a_row() const { return (g.width + plan.columns - 1) / plan.columns; }
    std::uint64_t count() const
    {
        if (g.plane_bytes == 0)
            return 0;
        return plan.rows != 0 ? (g.height + plan.rows - 1) / plan.rows : g.height * segments_a_row();
    }
    band at(std::uint64_t i) const
    {
        if (plan.rows != 0) {
            const std::uint64_t bands = count();
            const std::uint64_t row = (upwards ? bands - 1 - i : i) * plan.rows;
            return {row, static_cast<std::size_t>(std::min<std::uint64_t>(plan.rows, g.height - row)), 0, plan.columns};
        }
        const std::uint64_t segments = segments_a_row();
        const std::uint64_t row = upwards ? g.height - 1 - i / segments : i / segments;
        const std::uint64_t column = i % segments * plan.columns;
        return {row, 1, column, static_cast<std::size_t>(std::min<std::uint64_t>(plan.columns, g.width - column))};
    }
};

// Every band of the picture read in turn and handed to `take`, in the order of
// band_order. `plane_files` is the end of the conversion that holds whole planes. With
// a second band's memory in `areas`, the next band is read while one is taken
// (band_pipeline.hpp). A stream of `in` that ends short ends the reading at the band
// that found it, before any more is held for the bands to come.
failure for_each_band(const image_input& in, image_reader& reader, const band_order& order,
                      const std::array<const band_areas*, 2>& areas, pixel_format format,
                      const layout_record* plane_files, const band_taker& take)
{
    const bool streamed = read_front_to_back(in);
    const auto memory_of = [&](const band& b, int slot) {
        band_memory memory = place_band(*areas[static_cast<std::size_t>(slot)], plane_files, order.g, b);
        memory.planar.format = format;
        return memory;
    };
    const auto fill = [&](std::uint64_t i, int slot) {
        const band b = order.at(i);
        if (failure f = reader.read(b, memory_of(b, slot)))
            return f;
        if (streamed)
            if (failure f = check_stream_ends(in, order.g))
                return f;
        return failure{};
    };
    const auto take_band = [&](std::uint64_t i, int slot) {
        const band b = order.at(i);
        return take(b, memory_of(b, slot));
    };
    return fill_and_take(order.count(), fill, take_band, areas[1] != nullptr);
}

// The end of a conversion that holds whole planes, where one does: two that both do
// copy plane by plane.
const layout_record* plane_files_of(const layout_record& from, const layout_record& to)
{
    return from.whole_planes ? &from : to.whole_planes ? &to : nullptr;
}

bool written_front_to_back(const image_output& out)
{
    return std::any_of(out.files.begin(), out.files.end(), [](const output_file& file) { return file.stream() != nullptr; });
}

// Whether the bands go up the picture. They follow the rows of an end that must be read
// or written front to back: up the picture where its rows lie bottom-up, as in a BMP
// file. An input that leads (a stream, or codes read only in order) goes first, since
// what it passes is gone; a stream output holds what comes ahead of its front, as much
// as the picture where its order is the other way. Each band takes every plane, so a
// planar stream read band by band keeps the planes before its last as it passes them,
// and the whole picture where the bands must go up for the output.
bool bands_go_up(image_input& in, const image_reader& reader, const image_output* out)
{
    const bool up_for_the_output =
        out != nullptr && written_front_to_back(*out) && record_of(out->kind).written_bottom_up;
    if (reader.front_to_back_only())
        return reader.rows_bottom_up();
    if (!read_front_to_back(in))
        return up_for_the_output;
    const layout_record& record = record_of(in.kind);
    if (planes_in_one_file(record)) {
        const std::size_t planes = in.format.samples;
        const std::size_t kept_planes = up_for_the_output ? planes : planes - 1;
        in.files.front().stream->keep_until = reader.plane_start(kept_planes);
        return up_for_the_output;
    }
    return reader.rows_bottom_up();
}

}  // namespace

failure open_image(const named_image& from, image_input& in, stream_inputs streams)
{
    in.kind = from.kind;
    in.base_name = from.base_name;
    in.raw = from.raw;
    in.format = from.format;
    for (const std::string& name : file_names(from)) {
        input_file& file = in.files.emplace_back();
        if (failure f = open_input(file, name, streams))
            return f;
    }
    return {};
}

namespace {

// As every reading of an image begins: the band's memory allocated, before any file is
// opened where `from` names the input still to open; then its reader opened, which reads
// a header, and its lengths checked.
struct reading {
    band_plan plan;
    band_areas areas;
    band_areas second;  // for the band read while one is written, where there is one
    std::unique_ptr<image_reader> reader;
    pixel_format band;  // what the input holds that the output does
    likelier_check likelier;  // beside the bands; joined once they are read
};

// `to` is the output's layout and format, or the input's again for a reading alone;
// `two_bands`: a second band's memory too.
failure start_reading(image_input& in, const named_image* from, layout to, const sample_format& to_format,
                      const image_geometry& geometry, std::size_t band_bytes, bool two_bands, wrong_length lengths,
                      std::vector<std::string>& warnings, reading& r)
{
    const layout_record& to_record = record_of(to);
    r.plan = plan_bands(geometry, band_bytes,
                        needs_between(record_of(from ? from->kind : in.kind), from ? from->format : in.format,
                                      to_record, to_format));
    r.areas = make_band_areas(r.plan);
    if (two_bands)
        r.second = make_band_areas(r.plan);
    if (!r.areas.block || (two_bands && !r.second.block))
        return system_failure(stage::allocation, {}, ENOMEM);
    if (from != nullptr)
        if (failure f = open_image(*from, in, stream_inputs::refused))
            return f;
    const layout_record& record = record_of(in.kind);
    in.needed = record.file_bytes(geometry);
    result<std::unique_ptr<image_reader>> reader = record.reader(in, geometry);
    if (!reader)
        return reader.error();
    r.reader = std::move(*reader);
    r.band = carried(r.reader->holds(), held_by(to_record, to_format));
    if (!fits_within(r.band, r.plan.planar))
        return {stage::reading, in.files.front().name, "its header describes samples its layout does not hold"};
    return check_input_sizes(in, geometry, lengths, warnings, &r.likelier);
}

// As every reading of an image ends, once its bands are read: a stream's length
// checked, and an input that shrank while it was read told of.
failure finish_reading(const image_input& in, const image_geometry& geometry, wrong_length lengths,
                       std::vector<std::string>& warnings)
{
    if (failure f = check_stream_lengths(in, geometry, lengths, warnings))
        return f;
    warn_of_shrunk_inputs(in, warnings);
    return {};
}

failure move_bands(image_input& in, reading& r, const image_output& out, image_writer& writer,
                   const image_geometry& g)
{
    const layout_record& from = record_of(in.kind);
    const layout_record& to = record_of(out.kind);
    if (from.whole_planes && to.whole_planes && same_planes(in.format, out.format))
        return copy_planes(in, out, g, r.areas.block.get(), r.areas.bytes);
    const band_order order{g, r.plan, bands_go_up(in, *r.reader, &out)};
    // Streams are moved one band at a time, as they come.
    const bool overlapped = !read_front_to_back(in) && !written_front_to_back(out);
    return for_each_band(in, *r.reader, order, {&r.areas, overlapped ? &r.second : nullptr}, r.band,
                         plane_files_of(from, to), [&](const band& b, band_memory memory) { return writer.write(b, memory); });
}

failure convert(image_input& in, const named_image* from, const named_image& to, const image_geometry& geometry,
                std::vector<std::string>& warnings, std::size_t band_bytes, wrong_length lengths)
{
    reading r;
    if (failure f = start_reading(in, from, to.kind, to.format, geometry, band_bytes, true, lengths, warnings, r))
        return f;

    image_output out{to.kind, {}, to.compression, to.format, r.band};
    result<std::unique_ptr<image_writer>> writer = create_outputs(in, out, to, geometry);
    failure failed = writer ? move_bands(in, r, out, **writer, geometry) : writer.error();
    r.likelier.join_into(warnings);
    if (!failed)
        failed = finish_reading(in, geometry, lengths, warnings);
    if (!failed)
        failed = commit_outputs(**writer, out, warnings);
    if (failed.where == stage::writing) {
        const std::string left = outputs_left(out.files, to);
        if (!left.empty())
            failed.reason += "; " + left;
    }
    return failed;
}

failure read(image_input& in, const named_image* from, const image_geometry& geometry,
             std::vector<std::string>& warnings, const std::function<void(const band&, const planar_band&)>& take,
             std::size_t band_bytes, wrong_length lengths)
{
    reading r;
    // What is read is seen, in 8-bit colour.
    if (failure f = start_reading(in, from, layout::cpi, packed_rgb24(), geometry, band_bytes, false, lengths, warnings, r))
        return f;
    const layout_record& record = record_of(in.kind);
    const band_order order{geometry, r.plan, bands_go_up(in, *r.reader, nullptr)};
    failure failed = for_each_band(in, *r.reader, order, {&r.areas, nullptr}, r.band,
                                   record.whole_planes ? &record : nullptr, [&](const band& b, band_memory memory) {
                                       take(b, memory.planar);
                                       return failure{};
                                   });
    r.likelier.join_into(warnings);
    return failed ? failed : finish_reading(in, geometry, lengths, warnings);
}

}  // namespace

failure convert_image(const named_image& from, const named_image& to, const image_geometry& geometry,
                      std::vector<std::string>& warnings, std::size_t band_bytes, wrong_length lengths)
{
    image_input in;
    return convert(in, &from, to, geometry, warnings, band_bytes, lengths);
}

failure convert_image(image_input& in, const named_image& to, const image_geometry& geometry,
                      std::vector<std::string>& warnings, std::size_t band_bytes, wrong_length lengths)
{
    return convert(in, nullptr, to, geometry, warnings, band_bytes, lengths);
}

failure read_image(const named_image& from, const image_geometry& geometry, std::vector<std::string>& warnings,
                   const std::function<void(const band&, const planar_band&)>& take, std::size_t band_bytes,
                   wrong_length lengths)
{
    image_input in;
    return read(in, &from, geometry, warnings, take, band_bytes, lengths);
}

failure read_image(image_input& in, const image_geometry& geometry, std::vector<std::string>& warnings,
                   const std::function<void(const band&, const planar_band&)>& take, std::size_t band_bytes,
                   wrong_length lengths)
{
    return read(in, nullptr, geometry, warnings, take, band_bytes, lengths);
}

}  // namespace rgbconv
