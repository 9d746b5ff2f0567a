// A PNG file of arbitrary bytes read through rgbconv's reader path, as a conversion
// reads it: the file in memory, its header's size, then the reader that the layout's
// record opens, band after band into the planar band. Every file is read whole or
// refused with a reason naming it; sizes past a few megapixels are left alone so that
// each run stays quick.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "formats/engine/conversion.hpp"
#include "formats/image_files.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace rgbconv;
    image_input in;
    in.kind = layout::png;
    in.base_name = "fuzz";
    input_file& file = in.files.emplace_back();
    file.name = "fuzz.png";
    file.fd = unique_fd(::memfd_create("png", 0));
    if (file.fd.get() < 0 || (size > 0 && ::write(file.fd.get(), data, size) != static_cast<ssize_t>(size)))
        std::abort();
    file.size = size;
    std::int64_t width = 0, height = 0;
    if (failure f = read_png_size(file, width, height)) {
        if (f.reason.empty() || f.file != file.name)
            std::abort();
        return 0;
    }
    if (width <= 0 || height <= 0 || width * height > (std::int64_t{1} << 22))
        return 0;
    std::vector<std::string> warnings;
    const failure f = read_image(
        in, *make_geometry(width, height), warnings, [](const band&, const planar_band&) {}, 4096);
    if (f && (f.reason.empty() || (f.where == stage::reading && f.file != file.name)))
        std::abort();
    return 0;
}
