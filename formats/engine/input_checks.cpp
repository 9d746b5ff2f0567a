#include "formats/engine/input_checks.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <optional>

#include "formats/guess/input_guess.hpp"
#include "formats/quoting.hpp"

namespace rgbconv {

namespace {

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
    if (!pixels_in_file(first.size, in.kind))
        return "; no size fits: the length is not a multiple of " + std::to_string(pixel_bytes_in_each_file(in.kind));
    const size_guess any = guess_files(in.files, layouts_guessed_with(in.kind));
    const size_guess guess = in_layout(any, in.kind);
    if (guess.failed || guess.candidates.empty())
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
    if (guess.failed || guess.verdict != guess_verdict::clear)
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

// A length of `bytes` ("10", or "more than 12" for a stream that goes on) that is not
// the `needed` one: refused or warned of, with `fitting` the sizes that would fit it.
failure wrong_length_of(const input_file& file, const std::string& bytes, bool short_of_it, const std::string& fitting,
                        const image_input& in, const image_geometry& g, wrong_length lengths,
                        std::vector<std::string>& warnings)
{
    const bool has_header = !record_of(in.kind).raw;
    if (lengths == wrong_length::refused && !has_header)
        return {stage::reading, file.name,
                bytes + " bytes, but " + option_size_text(g.width, g.height) + " needs " + std::to_string(in.needed) + fitting};
    warnings.push_back(shown_name(file.name) + " has " + bytes + " bytes; " +
                       (has_header ? "its header and " + size_text(g) + " pixels need " : size_text(g) + " needs ") +
                       std::to_string(in.needed) +
                       (short_of_it ? "; the missing bytes read as zero" : "; the extra bytes are ignored") + fitting);
    return {};
}

}  // namespace

failure check_input_sizes(const image_input& in, const image_geometry& g, wrong_length lengths,
                          std::vector<std::string>& warnings)
{
    const bool has_header = !record_of(in.kind).raw;
    const std::uint64_t needed = in.needed;
    // A stream's length is known once it is read (check_stream_lengths), and its bytes
    // are read once: none are looked at for the sizes they fit.
    bool all_fit = !read_front_to_back(in);
    std::optional<std::string> sizes_that_fit;  // guessed once, for the first file that needs them
    for (const input_file& file : in.files) {
        if (file.stream || file.size == needed || (file.size > needed && has_header))
            continue;
        all_fit = false;
        if (!has_header && !sizes_that_fit)
            sizes_that_fit = read_front_to_back(in) ? std::string() : fitting_sizes_text(in, in.base_name);
        const std::string fitting = has_header ? std::string() : length_hint(file.size, g) + *sizes_that_fit;
        if (failure f = wrong_length_of(file, std::to_string(file.size), file.size < needed, fitting, in, g, lengths, warnings))
            return f;
    }
    if (all_fit && !has_header && g.plane_bytes != 0)
        warn_of_likelier_size(in, in.base_name, g, warnings);
    return {};
}

failure check_stream_lengths(const image_input& in, const image_geometry& g, wrong_length lengths,
                             std::vector<std::string>& warnings)
{
    const bool raw = record_of(in.kind).raw;
    for (const input_file& file : in.files) {
        if (!file.stream)
            continue;
        const input_stream& stream = *file.stream;
        if (stream.ended && stream.position < in.needed) {
            const std::string hint = raw ? length_hint(stream.position, g) : std::string();
            if (failure f = wrong_length_of(file, std::to_string(stream.position), true, hint, in, g, lengths, warnings))
                return f;
            continue;
        }
        if (!raw)  // a BMP or PPM stream may carry more after its pixels
            continue;
        unsigned char next = 0;  // past the bytes needed: is there one?
        if (failure f = read_extent(file, in.needed, &next, 1))
            return f;
        if (!(stream.ended && stream.position == in.needed))
            if (failure f = wrong_length_of(file, "more than " + std::to_string(in.needed), false, {}, in, g, lengths, warnings))
                return f;
    }
    return {};
}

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

}  // namespace rgbconv
