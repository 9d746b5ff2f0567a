// PNG files: the size in the header, for --guess and a conversion's size; the reader
// and writer are in png_reader.cpp and png_writer.cpp, through libspng. Built without
// libspng, both refuse with the reason.

#include <string>
#include <vector>

#include "formats/codecs/png_header.hpp"
#include "formats/image_files.hpp"

namespace rgbconv {

namespace {

result<png_picture> read_png_header(const input_file& file)
{
    std::vector<unsigned char> first_bytes;
    if (failure f = read_first_bytes(file, png_header_bytes, first_bytes))
        return f;
    result<png_picture> parsed = parse_png_header(first_bytes);
    if (!parsed)
        return named(parsed.error(), file.name);
    return parsed;
}

}  // namespace

failure read_png_size(const input_file& file, std::int64_t& width, std::int64_t& height)
{
    return size_in_header(file, read_png_header, width, height);
}

#if !RGBCONV_HAS_SPNG

namespace {

constexpr const char* built_without_spng = "PNG files need libspng, which this build of rgbconv was made without";

}  // namespace

opened_reader read_png(image_input& in, const image_geometry&)
{
    return failure{stage::reading, in.files.front().name, built_without_spng};
}

opened_writer write_png(const image_output& out, const image_geometry&)
{
    return failure{stage::writing, out.files.front().name(), built_without_spng};
}

#endif

}  // namespace rgbconv
