// The record of each layout (layouts.hpp).

#include <iterator>

#include "formats/codecs/bmp_rows.hpp"
#include "formats/image_files.hpp"

namespace rgbconv {

namespace {

constexpr const char* rgb_files[] = {".rgb"};
constexpr const char* plane_files[] = {".r", ".g", ".b"};
constexpr const char* cpi_files[] = {".cpi"};
constexpr const char* cli_files[] = {".cli"};
constexpr const char* bmp_files[] = {".bmp"};
constexpr const char* ppm_files[] = {".ppm"};
constexpr const char* pgm_files[] = {".pgm"};
constexpr const char* pam_files[] = {".pam"};
constexpr const char* png_files[] = {".png"};

// Any netpbm file is read under each netpbm name: each holds the most any of them does.
constexpr pixel_format netpbm_most = {3, true, 2};

// A raw file is its samples and nothing else, so the geometry's count is its length. plane_bytes()
// below is the length of one plane file, not of the three together: at one byte a sample, a
// picture of 4 x 2 has 8 bytes in each, where its .rgb file has 24.
std::uint64_t image_bytes(const image_geometry& g) { return g.image_bytes; }
std::uint64_t plane_bytes(const image_geometry& g) { return g.plane_bytes; }
// A PNG file's length is what deflate makes of the picture: its pixels lie nowhere a
// formula says, and it holds no fixed number of bytes.
std::uint64_t no_file_bytes(const image_geometry&) { return 0; }
// The same answer for every sample, there to fill the record's `place`; it must not be taken for
// an offset into a PNG file.
sample_place nowhere(const image_geometry&, std::uint64_t, std::uint64_t, std::size_t) { return {0, 0}; }

std::uint64_t bmp_file_bytes(const image_geometry& g)
{
    const std::optional<bmp_sizes> sizes = bmp_sizes_of(g);
    // The largest 64-bit value stands in for a size that cannot be counted, so that a comparison
    // with a real file's length fails, where a sum that wrapped round to a small number could
    // pass.
    return sizes ? sizes->file_bytes : ~std::uint64_t{0};  // past 64 bits: more than any file holds
}

// In a 4 x 2 picture the green sample (k = 1) of row 1, column 2 lies at 8 + 4 + 2 = 14: past the
// red plane, then past one row of green.
sample_place in_rgb(const image_geometry& g, std::uint64_t r, std::uint64_t c, std::size_t k)
{
    return {0, planar_index(g, r, c, k)};
}
sample_place in_planes(const image_geometry& g, std::uint64_t r, std::uint64_t c, std::size_t k)
{
    // The plane picks the file and plays no part in the offset: the sample at 14 in a .rgb file is
    // at 4 + 2 = 6 in file 1.
    return {k, plane_file_index(g, r, c)};
}
sample_place in_cpi(const image_geometry& g, std::uint64_t r, std::uint64_t c, std::size_t k)
{
    // The same sample is at 6 * 3 + 1 = 19 here, six whole pixels and one red sample in.
    return {0, cpi_index(g, r, c, k)};
}
sample_place in_cli(const image_geometry& g, std::uint64_t r, std::uint64_t c, std::size_t k)
{
    // And at 12 + 4 + 2 = 18 here: past the three lines of row 0, then past the red line of row 1.
    return {0, cli_index(g, r, c, k)};
}
sample_place in_bmp(const image_geometry& g, std::uint64_t r, std::uint64_t c, std::size_t k)
{
    // The rows are taken as rgbconv writes them, not as some BMP file that is being read stores
    // them; for such a file the place comes from its own header (image_input::bmp).
    return {0, bmp_index(g, written_bmp_rows(g), r, c, k)};
}

// The lines of each raw layout at a sample format: a plane or a line-interleaved row's
// line for each stored sample, a plane file's one sample, a pixel-interleaved line's
// whole pixels.
raw_lines planar_lines_in(const sample_format& f) { return {f.sample_bytes, f.samples, f.sample_bytes}; }
// With three samples of two bytes, planar lines come to {2, 3, 2}, a plane file's to {2, 1, 2} and
// pixel-interleaved ones to {6, 1, 2}.
raw_lines plane_file_lines_in(const sample_format& f) { return {f.sample_bytes, 1, f.sample_bytes}; }
raw_lines cpi_lines_in(const sample_format& f) { return {f.pixel_bytes(), 1, f.sample_bytes}; }

// A `refuses` function returns the reason as text, or null where the layout can hold the format.
const char* refuses_packed(const sample_format& f)
{
    return f.packed() ? "its samples are packed into words, which only pixel interleave holds" : nullptr;
}
const char* holds_any(const sample_format&) { return nullptr; }
// A plane file is named for its channel: its format gives only the sample size.
const char* plane_files_refuse(const sample_format& f)
{
    // The channels are looked at before the packing, so a packed format with alpha is refused for
    // its alpha; a packed one of plain red, green and blue gets past this test and is refused
    // below.
    if (f.grey() || f.has_alpha() || f.padded())
        return "plane files hold a red, a green and a blue plane, no grey, alpha or padding";
    return refuses_packed(f);
}

// A record's position must equal its layout's value, since record_of() indexes by it; a new layout
// goes in at its place in the enum. Only the raw layouts give `lines_in` and `refuses`; the others
// have a header and give `signature`, `pixels` and `header_size` instead. The netpbm records share
// one reader and one size function, because the file's own magic number decides how it is read,
// and differ in what they write.
constexpr layout_record records[] = {
    {.kind = layout::rgb,
     .name = "rgb",
     .words = "planar",
     .help = "planar: the red, then the green, then the blue plane",
     .extensions = rgb_files,
     .raw = true,
     .whole_planes = true,
     .lines_in = planar_lines_in,
     .refuses = refuses_packed,
     .file_bytes = image_bytes,
     .place = in_rgb,
     .reader = read_rgb,
     .writer = write_rgb},
    {.kind = layout::planes,
     .name = "planes",
     .words = "plane files",
     .help = "one plane in each file; any of the three names stands\nfor all of them",
     .extensions = plane_files,
     .raw = true,
     .whole_planes = true,
     .lines_in = plane_file_lines_in,
     .refuses = plane_files_refuse,
     .file_bytes = plane_bytes,
     .place = in_planes,
     .reader = read_planes,
     .writer = write_planes},
    {.kind = layout::cpi,
     .name = "cpi",
     .words = "pixel interleaved",
     .help = "pixel interleaved: red, green, blue of each pixel",
     .extensions = cpi_files,
     .raw = true,
     .lines_in = cpi_lines_in,
     .refuses = holds_any,
     .file_bytes = image_bytes,
     .place = in_cpi,
     .reader = read_cpi,
     .writer = write_cpi},
    {.kind = layout::cli,
     .name = "cli",
     .words = "line interleaved",
     .help = "line interleaved: a red, a green, a blue line per row",
     .extensions = cli_files,
     .raw = true,
     .lines_in = planar_lines_in,
     .refuses = refuses_packed,
     .file_bytes = image_bytes,
     .place = in_cli,
     .reader = read_cli,
     .writer = write_cli},
    {.kind = layout::bmp,
     .name = "bmp",
     .words = "BMP",
     .help = "BMP, written as 24 bits; read with the alpha of a\n32-bit file whose header has an alpha mask",
     .extensions = bmp_files,
     .signature = "BM",
     .pixels = {3, true, 1},
     .written_bottom_up = true,
     .most_pixel_bytes = bmp_most_pixel_bytes,
     .most_row_padding = bmp_most_padding,
     .file_bytes = bmp_file_bytes,
     .place = in_bmp,
     .header_size = read_bmp_size,
     .reader = read_bmp,
     .writer = write_bmp},
    {.kind = layout::ppm,
     .name = "ppm",
     .words = "PPM",
     .help = "netpbm pixmap (P6), 8 or 16 bits a sample; each\nnetpbm name reads P5, P6 and P7 alike",
     .extensions = ppm_files,
     .signature = "P6",
     .pixels = netpbm_most,
     .most_pixel_bytes = netpbm_most.pixel_bytes(),
     .file_bytes = ppm_file_bytes,
     .place = ppm_place,
     .header_size = read_netpbm_size,
     .reader = read_netpbm,
     .writer = write_ppm},
    {.kind = layout::png,
     .name = "png",
     .words = "PNG",
     .help = "PNG of grey or colour, with alpha or without, of 8 or\n16 bits, written as the input holds it (--compression)",
     .extensions = png_files,
     .signature = "\x89P",
     .pixels = {3, true, 2},
     .most_pixel_bytes = 8,  // 16-bit RGBA
     .file_bytes = no_file_bytes,
     .place = nowhere,
     .header_size = read_png_size,
     .reader = read_png,
     .writer = write_png},
    {.kind = layout::pgm,
     .name = "pgm",
     .words = "PGM",
     .help = "netpbm greymap (P5), 8 or 16 bits a sample",
     .extensions = pgm_files,
     .signature = "P5",
     .pixels = netpbm_most,
     .most_pixel_bytes = netpbm_most.pixel_bytes(),
     .file_bytes = pgm_file_bytes,
     .place = pgm_place,
     .header_size = read_netpbm_size,
     .reader = read_netpbm,
     .writer = write_pgm},
    {.kind = layout::pam,
     .name = "pam",
     .words = "PAM",
     .help = "netpbm PAM (P7): grey or RGB, with alpha or not,\n8 or 16 bits a sample",
     .extensions = pam_files,
     .signature = "P7",
     .pixels = netpbm_most,
     .most_pixel_bytes = netpbm_most.pixel_bytes(),
     .file_bytes = pam_file_bytes,
     .place = pam_place,
     .header_size = read_netpbm_size,
     .reader = read_netpbm,
     .writer = write_pam},
};

// Evaluated at compile time by the assertion below: with the ppm and png records swapped, for one,
// the build stops instead of PPM files being handed to the PNG reader.
constexpr bool in_enum_order()
{
    for (std::size_t i = 0; i < std::size(records); ++i)
        if (static_cast<std::size_t>(records[i].kind) != i)
            return false;
    return true;
}
static_assert(in_enum_order(), "record_of() finds a layout's record at its value");

}  // namespace

std::span<const layout_record> layout_records()
{
    // The span views the constant table itself, so it stays valid for the whole run and lists the
    // layouts in the order of their values.
    return records;
}

const layout_record& record_of(layout kind)
{
    // A plain index with no search and no bounds check: `kind` must be a layout that has a record.
    // The reference may be kept, as the table is never destroyed before the program ends.
    return records[static_cast<std::size_t>(kind)];
}

}  // namespace rgbconv
