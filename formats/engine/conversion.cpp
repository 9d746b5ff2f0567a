// The conversion engine: the input's reader fills a planar band from its files, the
// output's writer takes it to its files, band after band; then the outputs are put in
// place, all of them or none.

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

#include "formats/engine/conversion.hpp"
#include "formats/engine/input_checks.hpp"
#include "formats/codecs/layout_files.hpp"
#include "formats/quoting.hpp"

namespace rgbconv {

namespace {

// How the picture is cut: bands of `rows` whole rows where one row fits the band,
// else each row in segments of `columns` pixels.
struct band_plan {
    std::size_t rows = 0;  // 0: segments
    std::size_t columns = 0;
    std::size_t planar_bytes = 0;
    std::size_t file_bytes = 0;  // the largest band as a file holds it, BMP padding included
};

band_plan plan_bands(const image_geometry& g, std::size_t band_bytes)
{
    band_plan plan;
    const std::uint64_t row_bytes = 3 * g.width;
    if (row_bytes != 0 && row_bytes <= band_bytes) {
        plan.rows = static_cast<std::size_t>(std::min<std::uint64_t>(band_bytes / row_bytes, g.height));
        plan.columns = static_cast<std::size_t>(g.width);
        plan.planar_bytes = plan.rows * plan.columns * 3;
        // The widest rows a file has are those of a 32-bit BMP file.
        plan.file_bytes = plan.rows * static_cast<std::size_t>(std::max(g.bmp_stride, bmp_most_pixel_bytes * g.width));
    } else {
        plan.columns = static_cast<std::size_t>(std::min<std::uint64_t>(std::max<std::size_t>(band_bytes / 3, 1), g.width));
        plan.planar_bytes = 3 * plan.columns;
        // The segment that ends a row carries the row's padding in a BMP file.
        plan.file_bytes = bmp_most_pixel_bytes * plan.columns + bmp_most_padding;
    }
    return plan;
}

bool holds_whole_planes(layout kind)
{
    return record_of(kind).whole_planes;
}

// The band's memory: a page-aligned block holding an area for each plane of the planar
// band and one for the band as a file holds it, each with a page to spare.
struct band_areas {
    struct release {
        void operator()(unsigned char* block) const { std::free(block); }
    };
    std::unique_ptr<unsigned char, release> block;
    std::size_t bytes = 0;
    unsigned char* plane[3] = {};
    unsigned char* file_area = nullptr;
};

band_areas make_band_areas(const band_plan& plan)
{
    const auto page_rounded = [](std::size_t n) { return (n + io_page - 1) / io_page * io_page; };
    const std::size_t plane_area = page_rounded(plan.planar_bytes / 3 + io_page);
    const std::size_t file_area = page_rounded(plan.file_bytes + io_page);
    band_areas areas;
    areas.bytes = 3 * plane_area + file_area;
    areas.block.reset(static_cast<unsigned char*>(std::aligned_alloc(io_page, areas.bytes)));
    if (areas.block) {
        for (std::size_t k = 0; k < 3; ++k)
            areas.plane[k] = areas.block.get() + k * plane_area;
        areas.file_area = areas.block.get() + 3 * plane_area;
    }
    return areas;
}

// The end of the conversion that holds whole planes reads or writes each plane of the
// band straight from the planar band, so each plane is placed by its file offset there.
band_memory place_band(const band_areas& areas, const layout* plane_files, const image_geometry& g, const band& b)
{
    band_memory memory{{}, areas.file_area};
    for (std::size_t k = 0; k < 3; ++k) {
        const std::uint64_t offset = plane_files ? plane_run_of(*plane_files, g, b, k).offset : 0;
        memory.planar.plane[k] = placed(areas.plane[k], offset);
    }
    return memory;
}

// What is done with each band once the input's reader has filled it.
using band_taker = std::function<failure(const band& b, band_memory memory)>;

// Every band of the picture read in turn. Bands go down the picture, or up it for an
// input read in the order of rows stored bottom-up; the columns of a row always go
// left to right. `plane_files` is the end of the conversion that holds whole planes.
failure for_each_band(const image_input& in, const image_geometry& g, const band_plan& plan, const band_areas& areas,
                      const layout* plane_files, const band_taker& take)
{
    if (g.plane_bytes == 0)
        return {};
    const auto run = [&](const band& b) {
        const band_memory memory = place_band(areas, plane_files, g, b);
        if (failure f = record_of(in.kind).read(in, g, b, memory))
            return f;
        return take(b, memory);
    };
    const bool upwards = in.bands_from_the_bottom;
    if (plan.rows != 0) {
        const std::uint64_t bands = (g.height + plan.rows - 1) / plan.rows;
        for (std::uint64_t i = 0; i < bands; ++i) {
            const std::uint64_t row = (upwards ? bands - 1 - i : i) * plan.rows;
            if (failure f = run({row, static_cast<std::size_t>(std::min<std::uint64_t>(plan.rows, g.height - row)), 0, plan.columns}))
                return f;
        }
        return {};
    }
    for (std::uint64_t i = 0; i < g.height; ++i) {
        const std::uint64_t row = upwards ? g.height - 1 - i : i;
        for (std::uint64_t column = 0; column < g.width; column += plan.columns)
            if (failure f = run({row, 1, column, static_cast<std::size_t>(std::min<std::uint64_t>(plan.columns, g.width - column))}))
                return f;
    }
    return {};
}

failure move_bands(const image_input& in, const image_output& out, const image_geometry& g,
                   const band_plan& plan, const band_areas& areas)
{
    // At most one end holds whole planes here: two that both do copy plane by plane.
    const layout* plane_files = holds_whole_planes(in.kind)    ? &in.kind
                                : holds_whole_planes(out.kind) ? &out.kind
                                                               : nullptr;
    return for_each_band(in, g, plan, areas, plane_files, [&](const band& b, band_memory memory) {
        return record_of(out.kind).write(out, g, b, memory);
    });
}

bool written_front_to_back(const image_output& out)
{
    return std::any_of(out.files.begin(), out.files.end(), [](const output_file& file) { return file.stream() != nullptr; });
}

// The bands follow the rows of an end that is a stream: up the picture where its rows
// are stored bottom-up, as in a BMP file. A stream input leads, since what it passes is
// gone; a stream output holds what comes ahead of its front, as much as the picture
// where its order is the other way. Each band takes all three planes, so a planar
// stream read band by band keeps its red and green planes as it passes them, and the
// whole picture where the bands must go up for the output.
void follow_the_streams(image_input& in, const image_output* out, const image_geometry& g)
{
    const bool up_for_the_output = out != nullptr && written_front_to_back(*out) && out->kind == layout::bmp;
    if (!read_front_to_back(in)) {
        in.bands_from_the_bottom = in.bands_from_the_bottom || up_for_the_output;
    } else if (in.kind == layout::rgb) {
        in.files.front().stream->keep_until = (up_for_the_output ? 3 : 2) * g.plane_bytes;
        in.bands_from_the_bottom = up_for_the_output;
    } else {
        in.bands_from_the_bottom = in.bands_from_the_bottom || (in.kind == layout::bmp && in.bmp.bottom_up);
    }
}

// "pic.r and pic.g are unchanged, pic.b was not created": what a failed conversion
// left of its outputs, as it knows them.
std::string outputs_left(const std::vector<output_file>& files, const named_image& image)
{
    const std::vector<std::string> names = file_names(image);
    std::vector<output_fate> fates;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const output_fate fate = i < files.size() ? files[i].fate() : output_fate::unknown;
        fates.push_back(fate == output_fate::unknown ? fate_of_untouched(names[i]) : fate);
    }
    const auto listed = [&](output_fate fate, const char* one, const char* many) {
        std::vector<std::string> them;
        for (std::size_t i = 0; i < names.size(); ++i)
            if (fates[i] == fate)
                them.push_back(shown_name(names[i]));
        std::string text;
        for (std::size_t i = 0; i < them.size(); ++i)
            text += (i == 0 ? "" : i + 1 == them.size() ? " and " : ", ") + them[i];
        return them.empty() ? text : text + (them.size() == 1 ? one : many);
    };
    std::string text;
    for (const std::string& part : {listed(output_fate::unchanged, " is unchanged", " are unchanged"),
                                    listed(output_fate::not_created, " was not created", " were not created"),
                                    listed(output_fate::replaced, " was replaced", " were replaced"),
                                    listed(output_fate::created, " was created", " were created")})
        if (!part.empty())
            text += (text.empty() ? "" : ", ") + part;
    return text;
}

// Two outputs that are one file would each overwrite the other; an output that is a
// device the input is read from would be overwritten while it is read.
failure refuse_shared_files(const image_input& in, const image_output& out)
{
    for (std::size_t i = 0; i < out.files.size(); ++i) {
        const struct stat* status = out.files[i].target_status();
        if (status == nullptr || !(S_ISREG(status->st_mode) || S_ISBLK(status->st_mode)))
            continue;
        for (std::size_t j = 0; j < i; ++j)
            if (const struct stat* other = out.files[j].target_status(); other != nullptr && same_file(*status, *other))
                return {stage::writing, out.files[i].name(),
                        "the same file as " + shown_name(out.files[j].name()) + ", another output"};
        if (!S_ISBLK(status->st_mode))
            continue;
        for (const input_file& file : in.files) {
            struct stat input {};
            if (::fstat(file.fd.get(), &input) == 0 && same_file(*status, input))
                return {stage::writing, out.files[i].name(),
                        "the same device as the input " + shown_name(file.name) + ", which it would overwrite"};
        }
    }
    return {};
}

failure create_outputs(const image_input& in, image_output& out, const named_image& image, const image_geometry& g)
{
    for (const std::string& name : file_names(image)) {
        output_file& file = out.files.emplace_back(name);
        if (failure f = file.create())
            return f;
    }
    if (failure f = refuse_shared_files(in, out))
        return f;
    const layout_record& record = record_of(out.kind);
    return record.start_output ? record.start_output(out, g) : failure{};
}

// Every output complete before the first is put in place: a set of plane files is
// replaced whole, or not at all.
failure commit_outputs(image_output& out)
{
    for (output_file& file : out.files)
        if (failure f = file.finish())
            return f;
    return commit_outputs(out.files);
}

}  // namespace

failure open_image(const named_image& from, image_input& in, stream_inputs streams)
{
    in.kind = from.kind;
    in.base_name = from.base_name;
    for (const std::string& name : file_names(from)) {
        input_file& file = in.files.emplace_back();
        if (failure f = open_input(file, name, streams))
            return f;
    }
    return {};
}

namespace {

// As every reading of an image begins: the band's memory allocated, before any file is
// opened where `from` names the input still to open; then its header read and its
// lengths checked.
failure start_reading(image_input& in, const named_image* from, const image_geometry& geometry,
                      std::size_t band_bytes, wrong_length lengths, std::vector<std::string>& warnings,
                      band_plan& plan, band_areas& areas)
{
    plan = plan_bands(geometry, band_bytes);
    areas = make_band_areas(plan);
    if (!areas.block)
        return {stage::allocation, {}, std::strerror(ENOMEM)};
    if (from != nullptr)
        if (failure f = open_image(*from, in, stream_inputs::refused))
            return f;
    const layout_record& record = record_of(in.kind);
    in.needed = record.file_bytes(geometry);
    if (record.start_input)
        if (failure f = record.start_input(in, geometry))
            return f;
    return check_input_sizes(in, geometry, lengths, warnings);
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

failure convert(image_input& in, const named_image* from, const named_image& to, const image_geometry& geometry,
                std::vector<std::string>& warnings, std::size_t band_bytes, wrong_length lengths)
{
    band_plan plan;
    band_areas areas;
    if (failure f = start_reading(in, from, geometry, band_bytes, lengths, warnings, plan, areas))
        return f;

    image_output out{to.kind, {}};
    failure failed = create_outputs(in, out, to, geometry);
    const bool copied_plane_by_plane = holds_whole_planes(in.kind) && holds_whole_planes(to.kind);
    if (!failed && !copied_plane_by_plane)
        follow_the_streams(in, &out, geometry);
    if (!failed)
        failed = copied_plane_by_plane ? copy_planes(in, out, geometry, areas.block.get(), areas.bytes)
                                       : move_bands(in, out, geometry, plan, areas);
    if (!failed)
        failed = finish_reading(in, geometry, lengths, warnings);
    if (!failed)
        failed = commit_outputs(out);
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
    band_plan plan;
    band_areas areas;
    if (failure f = start_reading(in, from, geometry, band_bytes, lengths, warnings, plan, areas))
        return f;
    follow_the_streams(in, nullptr, geometry);
    const layout* plane_files = holds_whole_planes(in.kind) ? &in.kind : nullptr;
    failure failed = for_each_band(in, geometry, plan, areas, plane_files, [&](const band& b, band_memory memory) {
        take(b, memory.planar);
        return failure{};
    });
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
