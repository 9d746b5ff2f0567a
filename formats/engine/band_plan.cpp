/*
 * Sizes and lays out the memory that bands pass through. The needs of both ends are merged into
 * one upper bound, the bound and the picture's size give a plan, and the plan gives one block
 * split into areas. Placing a band then only computes pointers into that block, so the same memory
 * serves band after band.
 */
#include "formats/engine/band_plan.hpp"

#include <algorithm>

namespace rgbconv {

namespace {

std::size_t file_pixel_bytes(const layout_record& record, const sample_format& format)
{
    return record.raw ? format.pixel_bytes() : record.most_pixel_bytes;
}

}  // namespace

band_needs needs_between(const layout_record& from, const sample_format& from_format, const layout_record& to,
                         const sample_format& to_format)
{
    // The input may turn out grey, or colour: room for colour.
    pixel_format planar = carried(held_by(from, from_format), held_by(to, to_format));
    planar.colours = rgb24.colours;
    // Each maximum is taken on its own, so the pair may mix one end's pixels with the other's
    // padding and still covers either end.
    return {planar, std::max(file_pixel_bytes(from, from_format), file_pixel_bytes(to, to_format)),
            std::max(from.most_row_padding, to.most_row_padding)};
}

band_plan plan_bands(const image_geometry& g, std::size_t band_bytes, const band_needs& needs)
{
    band_plan plan;
    plan.channels = needs.planar.channels();
    plan.planar = needs.planar;
    const std::size_t pixel_bytes = needs.planar.pixel_bytes();
    const std::size_t file_pixel_bytes = needs.file_pixel_bytes;
    const std::size_t row_padding = needs.row_padding;
    const std::uint64_t row_bytes = pixel_bytes * g.width;  // within 64 bits: the geometry's rows are
    // With 1048576 bytes a band and rows of 1920 pixels at 3 bytes, 1048576 / 5760 gives 182 rows.
    // A width of zero goes to the segments, which avoids dividing by zero.
    if (row_bytes != 0 && row_bytes <= band_bytes) {
        plan.rows = static_cast<std::size_t>(std::min<std::uint64_t>(band_bytes / row_bytes, g.height));
        plan.columns = static_cast<std::size_t>(g.width);
        plan.file_bytes = plan.rows * (file_pixel_bytes * plan.columns + row_padding);
    } else {
        // The segment that ends a row carries the row's padding.
        plan.columns = static_cast<std::size_t>(
            std::min<std::uint64_t>(std::max<std::size_t>(band_bytes / pixel_bytes, 1), g.width));
        plan.file_bytes = file_pixel_bytes * plan.columns + row_padding;
    }
    // Segments leave `rows` at 0 but still hold one row's samples.
    plan.plane_bytes = std::max<std::size_t>(plan.rows, 1) * plan.columns * needs.planar.sample_bytes;
    return plan;
}

band_areas make_band_areas(const band_plan& plan)
{
    const auto page_rounded = [](std::size_t n) { return (n + io_page - 1) / io_page * io_page; };
    // The extra page leaves room for place_band to shift the plane; rounding keeps the next area
    // page-aligned and the total a multiple of the alignment.
    const std::size_t plane_area = page_rounded(plan.plane_bytes + io_page);
    const std::size_t file_area = page_rounded(plan.file_bytes + io_page);
    band_areas areas;
    areas.bytes = plan.channels * plane_area + file_area;
    areas.block.reset(static_cast<unsigned char*>(std::aligned_alloc(io_page, areas.bytes)));
    if (areas.block) {
        for (std::size_t k = 0; k < plan.channels; ++k)
            areas.plane[k] = areas.block.get() + k * plane_area;
        areas.file_area = areas.block.get() + plan.channels * plane_area;
    }
    return areas;
}

band_memory place_band(const band_areas& areas, const layout_record* plane_files, const image_geometry& g,
                       const band& b)
{
    band_memory memory{{}, areas.file_area};
    // Planes past the plan's channels are null and end the loop.
    for (std::size_t k = 0; k < areas.plane.size() && areas.plane[k] != nullptr; ++k) {
        const std::uint64_t offset = plane_files ? plane_files->place(g, b.row, b.column, k).offset : 0;
        memory.planar.plane[k] = placed(areas.plane[k], offset);
    }
    return memory;
}

}  // namespace rgbconv
