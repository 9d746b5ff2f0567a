// The conversion engine: the input's reader fills a planar band from its files, the
// output's writer takes it to its files, band after band; then the outputs are put in
// place, all of them or none.

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include "conversion.hpp"
#include "input_guess.hpp"
#include "layout_files.hpp"
#include "quoting.hpp"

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
        plan.file_bytes = plan.rows * static_cast<std::size_t>(g.bmp_stride);
    } else {
        plan.columns = static_cast<std::size_t>(std::min<std::uint64_t>(std::max<std::size_t>(band_bytes / 3, 1), g.width));
        plan.planar_bytes = 3 * plan.columns;
        // The segment that ends a row carries the row's padding in a BMP file.
        plan.file_bytes = plan.planar_bytes + bmp_most_padding;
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

failure move_band(const image_input& in, const image_output& out, const image_geometry& g, const band& b,
                  const band_areas& areas, const layout* plane_files)
{
    const band_memory memory = place_band(areas, plane_files, g, b);
    if (failure f = record_of(in.kind).read(in, g, b, memory))
        return f;
    return record_of(out.kind).write(out, g, b, memory);
}

failure move_bands(const image_input& in, const image_output& out, const image_geometry& g,
                   const band_plan& plan, const band_areas& memory)
{
    if (g.plane_bytes == 0)
        return {};
    // At most one end holds whole planes here: two that both do copy plane by plane.
    const layout* plane_files = holds_whole_planes(in.kind)    ? &in.kind
                                : holds_whole_planes(out.kind) ? &out.kind
                                                               : nullptr;
    if (plan.rows != 0) {
        for (std::uint64_t row = 0; row < g.height; row += plan.rows) {
            const band b{row, static_cast<std::size_t>(std::min<std::uint64_t>(plan.rows, g.height - row)), 0, plan.columns};
            if (failure f = move_band(in, out, g, b, memory, plane_files))
                return f;
        }
        return {};
    }
    for (std::uint64_t row = 0; row < g.height; ++row)
        for (std::uint64_t column = 0; column < g.width; column += plan.columns) {
            const band b{row, 1, column, static_cast<std::size_t>(std::min<std::uint64_t>(plan.columns, g.width - column))};
            if (failure f = move_band(in, out, g, b, memory, plane_files))
                return f;
        }
    return {};
}

failure open_inputs(image_input& in, const std::string& base_name, const image_geometry& g)
{
    for (const std::string& name : file_names(in.kind, base_name)) {
        input_file& file = in.files.emplace_back();
        if (const int error = open_input(file, name))
            return reading_failure(file, error);
    }
    const layout_record& record = record_of(in.kind);
    in.needed = record.file_bytes(g);
    return record.start_input ? record.start_input(in, g) : failure{};
}

std::string size_text(const image_geometry& g)
{
    return std::to_string(g.width) + " x " + std::to_string(g.height);
}

// Where a raw input's length is what some other kind of picture of the typed size
// would have, that picture is named.
std::string length_hint(std::uint64_t bytes, const image_geometry& g)
{
    if (bytes == 4 * g.plane_bytes && bytes != 0)
        return "; 4 bytes a pixel: RGBA?";
    if (bytes == 6 * g.plane_bytes && bytes != 0)
        return "; 6 bytes a pixel: 16-bit samples?";
    return {};
}

// The sizes that fit a raw input's length, in its layout; and where its bytes clearly
// show another raw layout, that layout, with its size and the name that says it.
std::string fitting_sizes_text(const image_input& in, const std::string& base_name)
{
    const input_file& first = in.files.front();
    for (const input_file& file : in.files)
        if (file.size != first.size)
            return {};
    if (first.size == 0)
        return "; no size fits an empty file";
    if (in.kind != layout::planes && first.size % 3 != 0)
        return "; no size fits: the length is not a multiple of 3";
    const size_guess any = guess_files(in.files, layouts_guessed_with(in.kind));
    const size_guess guess = in_layout(any, in.kind);
    if (guess.error || guess.candidates.empty())
        return {};
    std::string text = "; sizes that fit: " + sizes_text(guess);
    const size_candidate& best = any.candidates.front();
    if (any.verdict == guess_verdict::clear && best.kind != in.kind)
        text += std::string("; it looks ") + record_of(best.kind).words + ", of " + option_size_text(best.width, best.height) +
                ": " + rename_advice(best.kind, base_name);
    return text;
}

// The size typed fits, but another that fits too, its swap or the same in another raw
// layout, looks far likelier from the bytes.
void warn_of_likelier_size(const image_input& in, const std::string& base_name, const image_geometry& g,
                           std::vector<std::string>& warnings)
{
    std::vector<size_candidate> sizes;
    for (const layout kind : layouts_guessed_with(in.kind)) {
        sizes.push_back({g.width, g.height, kind});
        if (g.width != g.height)
            sizes.push_back({g.height, g.width, kind});
    }
    std::stable_partition(sizes.begin(), sizes.end(), [&](const size_candidate& c) { return c.kind == in.kind; });
    const size_guess guess = compare_sizes(std::move(sizes), reader_of(in.files));
    if (guess.error || guess.verdict != guess_verdict::clear)
        return;
    const size_candidate& best = guess.candidates.front();
    const bool same_size = best.width == g.width && best.height == g.height;
    if (same_size && best.kind == in.kind)
        return;
    const std::string name = shown_name(in.files.front().name);
    const std::string rename =
        best.kind == in.kind ? "" : std::string(" ") + record_of(best.kind).words + ": " + rename_advice(best.kind, base_name);
    if (same_size)
        warnings.push_back(name + " looks" + rename);
    else
        warnings.push_back(name + ": " + option_size_text(g.width, g.height) + " fits, but " +
                           option_size_text(best.width, best.height) + " looks far likelier" +
                           (rename.empty() ? "" : "," + rename));
}

// An input that does not hold exactly the bytes the typed size needs is most often a
// wrong size typed; a BMP file may carry more after its pixels. A raw input's bytes
// tell which sizes fit, and which of them are likely.
failure check_input_sizes(const image_input& in, const std::string& base_name, const image_geometry& g,
                          wrong_length lengths, std::vector<std::string>& warnings)
{
    const bool has_header = !record_of(in.kind).raw;
    const std::uint64_t needed = in.needed;
    bool all_fit = true;
    std::optional<std::string> sizes_that_fit;  // guessed once, for the first file that needs them
    for (const input_file& file : in.files) {
        if (file.size == needed || (file.size > needed && has_header))
            continue;
        all_fit = false;
        if (!has_header && !sizes_that_fit)
            sizes_that_fit = fitting_sizes_text(in, base_name);
        const std::string fitting = has_header ? std::string() : length_hint(file.size, g) + *sizes_that_fit;
        if (lengths == wrong_length::refused && !has_header)
            return {stage::reading, file.name,
                    std::to_string(file.size) + " bytes, but " + option_size_text(g.width, g.height) + " needs " +
                        std::to_string(needed) + fitting};
        warnings.push_back(shown_name(file.name) + " has " + std::to_string(file.size) + " bytes; " +
                           (has_header ? "its header and " + size_text(g) + " pixels need " : size_text(g) + " needs ") +
                           std::to_string(needed) +
                           (file.size < needed ? "; the missing bytes read as zero" : "; the extra bytes are ignored") +
                           fitting);
    }
    if (all_fit && !has_header && g.plane_bytes != 0)
        warn_of_likelier_size(in, base_name, g, warnings);
    return {};
}

// An input cut short while it was read gave zeros for the bytes it lost.
void warn_of_shrunk_inputs(const image_input& in, std::vector<std::string>& warnings)
{
    for (const input_file& file : in.files) {
        struct stat status {};
        if (file.size_from_status && ::fstat(file.fd.get(), &status) == 0 &&
            static_cast<std::uint64_t>(status.st_size) < file.size)
            warnings.push_back(shown_name(file.name) + " shrank from " + std::to_string(file.size) + " to " +
                               std::to_string(status.st_size) + " bytes while it was read; the lost bytes read as zero");
    }
}

// "pic.r and pic.g are unchanged, pic.b was not created": what a failed conversion
// left of its outputs, as it knows them.
std::string outputs_left(const std::vector<output_file>& files, const std::string& base_name, layout kind)
{
    const std::vector<std::string> names = file_names(kind, base_name);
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

failure create_outputs(const image_input& in, image_output& out, const std::string& base_name,
                       const image_geometry& g)
{
    for (const std::string& name : file_names(out.kind, base_name)) {
        output_file& file = out.files.emplace_back(name);
        if (const int error = file.create())
            return writing_failure(file, error);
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
        if (const int error = file.finish())
            return writing_failure(file, error);
    std::size_t failed = 0;
    if (const int error = commit_outputs(out.files, failed))
        return writing_failure(out.files[failed], error);
    return {};
}

}  // namespace

failure convert_image(const named_image& from, const named_image& to, const image_geometry& geometry,
                      std::vector<std::string>& warnings, std::size_t band_bytes, wrong_length lengths)
{
    const band_plan plan = plan_bands(geometry, band_bytes);
    const band_areas areas = make_band_areas(plan);
    if (!areas.block)
        return {stage::allocation, {}, std::strerror(ENOMEM)};

    image_input in{from.kind, {}, 0, {}};
    if (failure f = open_inputs(in, from.base_name, geometry))
        return f;
    if (failure f = check_input_sizes(in, from.base_name, geometry, lengths, warnings))
        return f;

    image_output out{to.kind, {}};
    failure failed = create_outputs(in, out, to.base_name, geometry);
    if (!failed)
        failed = holds_whole_planes(from.kind) && holds_whole_planes(to.kind)
                     ? copy_planes(in, out, geometry, areas.block.get(), areas.bytes)
                     : move_bands(in, out, geometry, plan, areas);
    if (!failed) {
        warn_of_shrunk_inputs(in, warnings);
        failed = commit_outputs(out);
    }
    if (failed.where == stage::writing) {
        const std::string left = outputs_left(out.files, to.base_name, to.kind);
        if (!left.empty())
            failed.reason += "; " + left;
    }
    return failed;
}

}  // namespace rgbconv
