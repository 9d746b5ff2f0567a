#pragma once
// What the readers of the raw layouts share: the raw geometry of an open input, as the
// model of its files places its picture (geometry.hpp).

#include <memory>

#include "formats/codec.hpp"

namespace rgbconv {

// The raw geometry of the open input `in` at size `g`, cut into `lines`, with the
// length its files must hold set from it; or the reason the model places no picture.
result<raw_geometry> raw_geometry_of_input(image_input& in, const image_geometry& g, raw_lines lines);

// The raw geometry of the packed file of output `out` at size `g`; or the reason there
// is none (its length does not fit 64 bits).
result<raw_geometry> raw_geometry_of_output(const image_output& out, const image_geometry& g);

// The reader or writer of a raw layout opened on its raw geometry.
template <typename Reader>
result<std::unique_ptr<image_reader>> open_raw_reader(image_input& in, const image_geometry& g)
{
    result<raw_geometry> raw = raw_geometry_of_input(in, g, record_of(in.kind).lines_in(in.format));
    if (!raw)
        return raw.error();
    return std::unique_ptr<image_reader>(std::make_unique<Reader>(in, *raw));
}

template <typename Writer>
result<std::unique_ptr<image_writer>> open_raw_writer(const image_output& out, const image_geometry& g)
{
    result<raw_geometry> raw = raw_geometry_of_output(out, g);
    if (!raw)
        return raw.error();
    return std::unique_ptr<image_writer>(std::make_unique<Writer>(out, *raw));
}

// Calls transfer(file offset, index in the band, bytes) for each run of the band's
// lines: `lines` lines from the one at `first`, each `bytes` long and a stride apart,
// the band holding them one after another. Packed lines are one run.
template <typename Transfer>
failure for_each_line_run(const raw_geometry& g, std::uint64_t first, std::size_t lines, std::size_t bytes,
                          Transfer transfer)
{
    if (!g.padded() || lines == 1)
        return transfer(first, 0, lines * bytes);
    for (std::size_t i = 0; i < lines; ++i)
        if (failure f = transfer(first + i * g.stride, i * bytes, bytes))
            return f;
    return {};
}

}  // namespace rgbconv
