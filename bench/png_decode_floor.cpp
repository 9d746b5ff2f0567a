// The floor for reading a PNG file: libspng alone decodes it row by row, as 8-bit RGB,
// from a FILE, and writes the rows as a PPM file (or nothing, for "-"), with none of
// rgbconv's bands, kernels or checks. bench/png.sh times rgbconv's reading against it.
//
//     png_decode_floor IN.png OUT.ppm|-

#include <cstdio>
#include <memory>
#include <vector>

#include <spng.h>

namespace {

struct close_file {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
struct free_context {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};

int fail(const char* what, int error)
{
    std::fprintf(stderr, "png_decode_floor: %s: %s\n", what, error ? spng_strerror(error) : "failed");
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: png_decode_floor IN.png OUT.ppm|-\n");
        return 2;
    }
    const std::unique_ptr<std::FILE, close_file> in(std::fopen(argv[1], "rb"));
    if (!in)
        return fail(argv[1], 0);
    const std::unique_ptr<spng_ctx, free_context> ctx(spng_ctx_new(0));
    spng_set_png_file(ctx.get(), in.get());
    spng_ihdr ihdr{};
    if (int error = spng_get_ihdr(ctx.get(), &ihdr))
        return fail("header", error);
    std::size_t row_bytes = 0;
    if (int error = spng_decoded_image_size(ctx.get(), SPNG_FMT_RGB8, &row_bytes))
        return fail("size", error);
    row_bytes /= ihdr.height;
    if (int error = spng_decode_image(ctx.get(), nullptr, 0, SPNG_FMT_RGB8, SPNG_DECODE_PROGRESSIVE))
        return fail("decode", error);
    std::unique_ptr<std::FILE, close_file> out;
    const bool written = argv[2][0] != '-' || argv[2][1] != '\0';
    if (written) {
        out.reset(std::fopen(argv[2], "wb"));
        if (!out)
            return fail(argv[2], 0);
        std::fprintf(out.get(), "P6\n%u %u\n255\n", ihdr.width, ihdr.height);
    }
    std::vector<unsigned char> row(row_bytes);
    for (int error = 0; error != SPNG_EOI;) {
        error = spng_decode_row(ctx.get(), row.data(), row.size());
        if (error != 0 && error != SPNG_EOI)
            return fail("row", error);
        if (written && std::fwrite(row.data(), 1, row.size(), out.get()) != row.size())
            return fail(argv[2], 0);
    }
    if (written && std::fflush(out.get()) != 0)
        return fail(argv[2], 0);
    return 0;
}
