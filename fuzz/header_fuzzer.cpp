// The BMP and netpbm (P5, P6, PAM) header parsers on arbitrary bytes, taken as the whole
// file. Checks that what they accept is a picture a conversion can read: a size that is
// not negative, pixels that start after the headers and inside the file, a palette or
// masks that the pixels can use, a sample range and depth the reader holds; that a small
// run-length encoded picture decodes or says why not; and that the header made for a
// picture's size parses back to that size.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "formats/codecs/bmp_header.hpp"
#include "formats/codecs/bmp_rle.hpp"
#include "formats/codecs/netpbm_header.hpp"

// A netpbm header (P5, P6 or P7) read: a size that is not negative, pixels that start
// inside the file, 1 to 4 samples a pixel of the bytes the largest value needs; and the
// header written of each kind for that size and those pixels reads back as written.
static void check_netpbm(std::span<const unsigned char> file)
{
    using namespace rgbconv;
    const result<netpbm_picture> parsed =
        parse_netpbm_header(file.first(std::min(file.size(), netpbm_header_most_bytes)), file.size());
    if (!parsed) {
        if (parsed.error().reason.empty())
            std::abort();
        return;
    }
    const netpbm_picture& picture = *parsed;
    const pixel_format& pixels = picture.pixels;
    if (picture.width < 0 || picture.height < 0 || picture.pixel_offset > file.size() || picture.maxval < 1 ||
        picture.maxval > 65535 || (pixels.colours != 1 && pixels.colours != 3) ||
        pixels.sample_bytes != (picture.maxval > 255 ? 2u : 1u))
        std::abort();
    const std::optional<image_geometry> g = make_geometry(picture.width, picture.height);
    if (!g)
        return;
    for (const netpbm_kind kind : {netpbm_kind::pgm, netpbm_kind::ppm, netpbm_kind::pam}) {
        const pixel_format written = netpbm_pixels(kind, pixels);
        const std::string again = encode_netpbm_header(kind, *g, written);
        const result<netpbm_picture> back =
            parse_netpbm_header(std::span(reinterpret_cast<const unsigned char*>(again.data()), again.size()),
                                again.size() + g->image_bytes);
        if (!back || back->width != picture.width || back->height != picture.height ||
            back->pixel_offset != again.size() || back->pixels != written ||
            back->maxval != written.most_value())
            std::abort();
    }
}

// A run-length encoded picture of a few pixels decoded whole, row by row from the
// bottom, as the conversion asks for them, from the bytes as a file in memory: every
// pixel decodes, or a reason says why not.
static void check_rle(std::span<const unsigned char> bytes, const rgbconv::bmp_picture& picture)
{
    using namespace rgbconv;
    if (!picture.pixels.run_length_encoded || picture.width <= 0 || picture.height <= 0 ||
        picture.width * picture.height > 4096)
        return;
    input_file file;
    file.name = "rle.bmp";
    file.fd = unique_fd(::memfd_create("rle", 0));
    if (file.fd.get() < 0 || ::write(file.fd.get(), bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        std::abort();
    file.size = bytes.size();
    rle_decoder decoder;
    const auto width = static_cast<std::uint64_t>(picture.width), height = static_cast<std::uint64_t>(picture.height);
    decoder.start(picture.pixels.bits, width, height, picture.rows.offset);
    std::vector<unsigned char> indexes(static_cast<std::size_t>(width));
    for (std::uint64_t row = 0; row < height; ++row) {
        if (const failure f = decoder.decode(file, row, 0, indexes.size(), indexes.data())) {
            if (f.reason.empty())
                std::abort();
            return;
        }
        for (const unsigned char index : indexes)
            if (picture.pixels.bits == 4 && index > 15)
                std::abort();
    }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace rgbconv;
    const std::span<const unsigned char> file(data, size);
    check_netpbm(file);
    const result<bmp_picture> parsed = parse_bmp_header(file.first(std::min<std::size_t>(size, bmp_header_bytes)), size);
    if (!parsed) {
        if (parsed.error().reason.empty())
            std::abort();
        return 0;
    }
    const bmp_picture& picture = *parsed;
    const bmp_pixels& px = picture.pixels;
    check_rle(file, picture);
    if (picture.height < 0 || picture.rows.offset < bmp_file_header_bytes + picture.info_size ||
        picture.rows.offset > size)
        std::abort();
    if (px.bits <= 8 && (px.palette_size < 1 || px.palette_size > (std::size_t{1} << px.bits)))
        std::abort();
    if ((px.bits == 16 || px.bits == 32) &&
        (px.masks[0].mask == 0 || px.masks[1].mask == 0 || px.masks[2].mask == 0 ||
         (px.masks[0].mask & px.masks[1].mask) != 0 || (px.masks[0].mask & px.masks[2].mask) != 0 ||
         (px.masks[1].mask & px.masks[2].mask) != 0))
        std::abort();
    const std::optional<image_geometry> g = make_geometry(picture.width, picture.height);
    if (!g || g->image_bytes > 0x7fffffff)
        return 0;  // no conversion takes it
    const bmp_rows rows = bmp_rows_of(picture, *g, size);
    const bool unpadded_24 = px.bits == 24 && rows.stride == 3 * g->width;
    if (rows.stride != (g->width * px.bits + 31) / 32 * 4 && !unpadded_24)
        std::abort();
    const bmp_header again = encode_bmp_header(*g);
    const result<bmp_picture> back = parse_bmp_header(again, bmp_sizes_of(*g)->file_bytes);
    if (!back || back->width != picture.width || back->height != picture.height)
        std::abort();
    return 0;
}
