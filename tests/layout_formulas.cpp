/*
 * Builds and reads the files of a picture in each layout by plain arithmetic, one sample at a
 * time, to give tests something to compare with. A place function turns sample k of pixel (r, c)
 * into a file number and an offset; for_each_sample visits the samples, and the builders copy each
 * from its planar index to that place, while planar_from goes the other way. Sizes and places come
 * from the same stride and header helpers, so a change to a header moves both together. The raw
 * functions do the same for files with an offset, a stride and several pictures.
 */
#include "layout_formulas.hpp"

#include "bmp_builder.hpp"

namespace rgbconv::test {

namespace {

std::uint64_t stride_of(std::uint64_t width)
{
    return (3 * width + 3) / 4 * 4;
}

// The number of files, which place_of and raw_place_of index with the sample's channel when the
// planes are separate.
std::size_t file_count(layout kind)
{
    return kind == layout::planes ? 3 : 1;
}

std::string ppm_header_of(std::uint64_t width, std::uint64_t height)
{
    return "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
}

std::string pam_header_of(std::uint64_t width, std::uint64_t height)
{
    return "P7\nWIDTH " + std::to_string(width) + "\nHEIGHT " + std::to_string(height) +
           "\nDEPTH 3\nMAXVAL 255\nTUPLTYPE RGB\nENDHDR\n";
}

// The header of the layouts that have one of a length that depends on the size.
std::string netpbm_header_of(layout kind, std::uint64_t width, std::uint64_t height)
{
    return kind == layout::pam ? pam_header_of(width, height) : ppm_header_of(width, height);
}

// The size of one file of the layout; for separate planes that is one plane, a third of the
// picture.
std::uint64_t file_size(layout kind, std::uint64_t width, std::uint64_t height)
{
    switch (kind) {
    case layout::planes: return width * height;
    case layout::bmp: return 54 + stride_of(width) * height;
    case layout::ppm:
    // The header is built just to be measured, as its length grows with the digits: "P6\n2
    // 2\n255\n" has 11 bytes, and a width of 10 makes it 12.
    case layout::pam: return netpbm_header_of(kind, width, height).size() + 3 * width * height;
    default: return 3 * width * height;
    }
}

// Calls visit(k, r, c) for sample k of pixel (r, c), plane by plane and row by row. An
// empty picture has no samples, however many rows of nothing it is said to have.
template <typename Visit>
void for_each_sample(std::uint64_t width, std::uint64_t height, Visit visit)
{
    if (width == 0 || height == 0)
        return;
    for (std::uint64_t k = 0; k < 3; ++k)
        for (std::uint64_t r = 0; r < height; ++r)
            for (std::uint64_t c = 0; c < width; ++c)
                visit(k, r, c);
}

}  // namespace

// Blue comes first in a triplet, so k = 2 lands on byte 0 and red on byte 2. With height 2 and
// stride 8, bottom-up, red of pixel (0, 1) is at 1 * 8 + 3 + 2 = 13. r must be below height, or
// the unsigned subtraction wraps.
std::uint64_t bmp_pixel_place(std::uint64_t height, std::uint64_t stride, bool bottom_up,
                              std::uint64_t r, std::uint64_t c, std::uint64_t k)
{
    return (bottom_up ? height - 1 - r : r) * stride + 3 * c + (2 - k);
}

// In a 2x2 picture, green (k = 1) of pixel (0, 1) lies at offset 5 in rgb, 4 in cpi, 3 in cli and
// 54 + 8 + 3 + 1 = 66 in bmp. In planes it is offset 1 of the second file.
sample_place place_of(layout kind, std::uint64_t width, std::uint64_t height, std::uint64_t r, std::uint64_t c,
                      std::uint64_t k)
{
    switch (kind) {
    case layout::rgb: return {0, k * width * height + r * width + c};
    case layout::planes: return {k, r * width + c};
    case layout::cpi: return {0, (r * width + c) * 3 + k};
    case layout::cli: return {0, (3 * r + k) * width + c};
    case layout::bmp: return {0, 54 + bmp_pixel_place(height, stride_of(width), true, r, c, k)};
    case layout::ppm:
    case layout::pam: return {0, netpbm_header_of(kind, width, height).size() + (r * width + c) * 3 + k};
    case layout::png: break;  // deflated: no sample has a place of its own (png_test_files.hpp)
    case layout::pgm: break;  // grey: each pixel the luma of all three (netpbm_test.cpp)
    }
    // For png and pgm this gives file 0, offset 0, which is no sample's place; all_layouts leaves
    // both out.
    return {};
}

std::uint64_t line_bytes_of(layout kind, std::uint64_t width)
{
    return kind == layout::cpi ? 3 * width : width;
}

sample_place raw_place_of(layout kind, std::uint64_t width, std::uint64_t height, const raw_model& model,
                          std::uint64_t r, std::uint64_t c, std::uint64_t k)
{
    // A stride of 0 stands for packed lines; with offset and frame 0 too, the places equal those
    // of place_of.
    const std::uint64_t stride = model.stride != 0 ? model.stride : line_bytes_of(kind, width);
    // Lines per file, not per picture: rgb and cli keep three for each pixel row, while cpi and
    // each plane file keep one.
    const std::uint64_t lines_of_a_picture = (kind == layout::rgb || kind == layout::cli ? 3 : 1) * height;
    // For cpi at 2x2 with offset 10, stride 8 and frame 1, the picture starts at 10 + 1 * 2 * 8 =
    // 26.
    const std::uint64_t picture = model.offset + model.frame * lines_of_a_picture * stride;
    switch (kind) {
    case layout::rgb: return {0, picture + (k * height + r) * stride + c};
    case layout::planes: return {k, picture + r * stride + c};
    case layout::cpi: return {0, picture + r * stride + 3 * c + k};
    case layout::cli: return {0, picture + (3 * r + k) * stride + c};
    default: break;
    }
    return {};
}

// Needs model.frame below model.pictures, or samples would be written past the end, and a stride
// of 0 or at least line_bytes_of, or lines would overlap.
std::vector<bytes> raw_layout_files(layout kind, const bytes& planar, int width, int height, const raw_model& model,
                                    unsigned char filler)
{
    const auto w = static_cast<std::uint64_t>(width);
    const auto h = static_cast<std::uint64_t>(height);
    const std::uint64_t stride = model.stride != 0 ? model.stride : line_bytes_of(kind, w);
    const std::uint64_t lines_of_a_picture = (kind == layout::rgb || kind == layout::cli ? 3 : 1) * h;
    bytes file(model.offset + model.pictures * lines_of_a_picture * stride);
    // The sum is cut to a byte, so the filler repeats every 256 bytes.
    for (std::size_t i = 0; i < file.size(); ++i)
        file[i] = static_cast<unsigned char>(filler + i);
    // With separate planes each of the three files gets its own header and filler.
    std::vector<bytes> files(file_count(kind), file);
    for_each_sample(w, h, [&](std::uint64_t k, std::uint64_t r, std::uint64_t c) {
        const sample_place place = raw_place_of(kind, w, h, model, r, c, k);
        files[place.file][place.offset] = planar[k * w * h + r * w + c];
    });
    return files;
}

// The height goes in positive, which in BMP means bottom-up rows, as place_of assumes.
bytes written_bmp_header(std::uint32_t width, std::uint32_t height)
{
    return bmp_headers({.width = static_cast<std::int32_t>(width), .height = static_cast<std::int32_t>(height)},
                       stride_of(width) * height);
}

std::vector<bytes> layout_files(layout kind, const bytes& planar, int width, int height)
{
    const auto w = static_cast<std::uint64_t>(width);
    const auto h = static_cast<std::uint64_t>(height);
    // Starting from zeros leaves the BMP fill bytes zero, since no sample is placed on them.
    std::vector<bytes> files(file_count(kind), bytes(file_size(kind, w, h), 0));
    if (kind == layout::bmp) {
        const bytes header = written_bmp_header(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h));
        std::copy(header.begin(), header.end(), files[0].begin());
    }
    if (kind == layout::ppm || kind == layout::pam) {
        const std::string header = netpbm_header_of(kind, w, h);
        std::copy(header.begin(), header.end(), files[0].begin());
    }
    for_each_sample(w, h, [&](std::uint64_t k, std::uint64_t r, std::uint64_t c) {
        const sample_place place = place_of(kind, w, h, r, c, k);
        files[place.file][place.offset] = planar[k * w * h + r * w + c];
    });
    return files;
}

// Reads only the samples' places and does not look at headers. `files` needs an entry for each
// file of the layout.
bytes planar_from(layout kind, const std::vector<bytes>& files, int width, int height)
{
    const auto w = static_cast<std::uint64_t>(width);
    const auto h = static_cast<std::uint64_t>(height);
    bytes planar(3 * w * h, 0);
    for_each_sample(w, h, [&](std::uint64_t k, std::uint64_t r, std::uint64_t c) {
        const sample_place place = place_of(kind, w, h, r, c, k);
        // A file cut short is no error here: a 2x2 rgb file of 5 bytes gives five samples and
        // seven zeros.
        if (place.offset < files[place.file].size())
            planar[k * w * h + r * w + c] = files[place.file][place.offset];
    });
    return planar;
}

const char* layout_title(layout kind)
{
    // Without a default, a compiler that warns about unhandled enumerators can point to a new
    // layout that has no title.
    switch (kind) {
    case layout::rgb: return "rgb";
    case layout::planes: return "planes";
    case layout::cpi: return "cpi";
    case layout::cli: return "cli";
    case layout::bmp: return "bmp";
    case layout::ppm: return "ppm";
    case layout::png: return "png";
    case layout::pgm: return "pgm";
    case layout::pam: return "pam";
    }
    return "?";
}

void write_layout(layout kind, const std::string& base_name, const std::vector<bytes>& files)
{
    // `files` must be in this order and hold at least as many entries as there are names.
    const std::vector<std::string> names = file_names(kind, base_name);
    for (std::size_t i = 0; i < names.size(); ++i)
        write_bytes(names[i], files[i]);
}

std::vector<std::optional<bytes>> read_layout(layout kind, const std::string& base_name)
{
    std::vector<std::optional<bytes>> files;
    for (const std::string& name : file_names(kind, base_name))
        files.push_back(read_bytes(name));
    return files;
}

}  // namespace rgbconv::test
