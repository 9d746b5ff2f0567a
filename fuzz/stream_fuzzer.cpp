// A conversion from a pipe to a pipe, on arbitrary bytes: the first byte picks the
// input's and the output's layouts (below 25 of the first five, from 25 of all seven),
// a raw input takes its size from the next four (up to 65535 x 65535), and the rest is
// the stream. Its header may declare a picture far
// larger than its bytes: run with a low -rss_limit_mb and -malloc_limit_mb, so that a
// conversion that holds or zero-fills what the stream did not deliver fails. Checks
// that a conversion succeeds with the output's exact length, or fails with a reason.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "formats/codecs/netpbm_header.hpp"
#include "formats/engine/conversion.hpp"
#include "formats/geometry.hpp"

namespace {

using namespace rgbconv;

constexpr layout streamed[] = {layout::rgb, layout::cpi, layout::cli, layout::bmp, layout::ppm, layout::pgm, layout::pam};
constexpr std::uint64_t most_image_bytes = 2147483647;  // as the program takes them

std::string name_of(int fd)
{
    return "/proc/self/fd/" + std::to_string(fd);
}

// Run-length codes can say that the rest of a picture is blank in a few bytes, so an
// output stream of the other row order holds what they describe, not what they are.
bool run_length_encoded_bmp(const std::uint8_t* data, std::size_t size)
{
    if (size < 34 || data[14] < 40)
        return false;
    const unsigned compression = data[30] | unsigned{data[31]} << 8 | unsigned{data[32]} << 16 | unsigned{data[33]} << 24;
    return compression == 1 || compression == 2;
}

bool netpbm(layout kind)
{
    return kind == layout::ppm || kind == layout::pgm || kind == layout::pam;
}

// The bytes a conversion writes: a netpbm output of a netpbm input keeps its grey,
// alpha and 16 bits as far as its kind holds them, every other as the record says.
std::uint64_t written_bytes(layout from, layout to, std::span<const unsigned char> stream, const image_geometry& g)
{
    if (!netpbm(from) || !netpbm(to))
        return record_of(to).file_bytes(g);
    const result<netpbm_picture> picture =
        parse_netpbm_header(stream.first(std::min(stream.size(), netpbm_header_most_bytes)), stream.size());
    if (!picture)
        std::abort();  // it was read
    const netpbm_kind kind = to == layout::ppm ? netpbm_kind::ppm : to == layout::pgm ? netpbm_kind::pgm : netpbm_kind::pam;
    const pixel_format pixels = netpbm_pixels(kind, picture->pixels);
    return encode_netpbm_header(kind, g, pixels).size() + g.plane_bytes * pixels.pixel_bytes();
}

}  // namespace

// AddressSanitizer keeps up to 256 MiB of freed memory from reuse by default: a little,
// so that the RSS limit measures what a conversion holds.
extern "C" const char* __asan_default_options()
{
    return "quarantine_size_mb=16";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > 60000)  // the stream fits the pipe: written before it is read
        return 0;
    const std::size_t pick = data[0] < 25 ? data[0] : data[0] - 25u;
    const std::size_t layouts = data[0] < 25 ? 5 : std::size(streamed);
    const layout from = streamed[pick % layouts];
    const layout to = streamed[pick / layouts % layouts];
    const layout_record& record = record_of(from);
    std::optional<image_geometry> geometry;
    std::size_t skip = 1;
    if (record.raw) {
        if (size < 5)
            return 0;
        geometry = make_geometry(data[1] | data[2] << 8, data[3] | data[4] << 8);
        skip = 5;
    }
    if (from == layout::bmp && run_length_encoded_bmp(data + skip, size - skip))
        return 0;

    int input[2], output[2];
    if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0)
        std::abort();
    if (::write(input[1], data + skip, size - skip) != static_cast<ssize_t>(size - skip))
        std::abort();
    ::close(input[1]);
    std::uint64_t written = 0;
    std::thread drain([&] {
        std::vector<unsigned char> sink(1 << 16);
        ssize_t got = 0;
        while ((got = ::read(output[0], sink.data(), sink.size())) > 0)
            written += static_cast<std::uint64_t>(got);
    });

    image_input in;
    const named_image source{from, "in", {name_of(input[0])}};
    failure failed = open_image(source, in, stream_inputs::read);
    if (!failed && !geometry) {
        std::int64_t width = 0, height = 0;
        failed = record.header_size(in.files.front(), width, height);
        if (!failed && !(geometry = make_geometry(width, height)))
            failed = {stage::reading, "in", "no size"};
    }
    bool converted = false;
    if (!failed && geometry->image_bytes <= most_image_bytes) {
        std::vector<std::string> warnings;
        failed = convert_image(in, named_image{to, "out", {name_of(output[1])}}, *geometry, warnings,
                               default_band_bytes, wrong_length::refused);
        if (failed && failed.reason.empty())
            std::abort();  // a failure must say why
        // Memory is what it ran out of only where the stream's bytes asked for it.
        if (failed && failed.system_error == ENOMEM)
            std::abort();
        converted = !failed;
    }
    ::close(output[1]);
    drain.join();
    ::close(output[0]);
    ::close(input[0]);
    if (converted && written != written_bytes(from, to, {data + skip, size - skip}, *geometry))
        std::abort();
    return 0;
}
