// A conversion's checks of its open inputs: their lengths against the size, and for a
// raw input what its bytes show, as the guess words it (input_checks.hpp).

#include "formats/engine/input_checks.hpp"

#include <sys/stat.h>

#include <optional>
#include <utility>

#include "formats/engine/likelier_check.hpp"
#include "formats/guess/guess_wording.hpp"
#include "formats/pixel.hpp"
#include "formats/quoting.hpp"

namespace rgbconv {

namespace {

std::string size_text(const image_geometry& g)
{
    return std::to_string(g.width) + " x " + std::to_string(g.height);
}

// Where a raw input's length is what its picture would take in another sample format
// that its layout holds, that format is named: every 8-bit one with alpha of the size,
// else the first packed one, else the first.
std::string length_hint(std::uint64_t bytes, const image_input& in, const image_geometry& g)
{
    const layout_record& record = record_of(in.kind);
    if (bytes == 0 || g.plane_bytes == 0 || bytes % g.plane_bytes != 0 || !record.raw)
        return {};
    const std::uint64_t pixel_bytes = bytes / g.plane_bytes;
    std::vector<std::string> with_alpha, packed, others;
    for (const sample_format& format : sample_formats())
        if (record.lines_in(format).pixel_bytes * record.lines_in(format).per_row == pixel_bytes &&
            !record.refuses(format) && !(format == in.format))
            (format.has_alpha() && format.sample_bytes == 1 ? with_alpha
             : format.packed()                            ? packed
                                                          : others)
                .emplace_back(format.name);
    std::vector<std::string> named = !with_alpha.empty() ? with_alpha : !packed.empty() ? packed : others;
    if (named.empty())
        return {};
    if (with_alpha.empty())
        named.resize(1);
    std::string names = "-f " + named[0];
    for (std::size_t i = 1; i < named.size(); ++i)
        names += (i + 1 == named.size() ? " or " : ", ") + named[i];
    return "; " + std::to_string(pixel_bytes) + (pixel_bytes == 1 ? " byte" : " bytes") + " a pixel: " + names + "?";
}

// Whether a length fits the input: the bytes needed, or where the input's files hold
// several pictures, those and whole pictures more.
bool length_fits(const image_input& in, std::uint64_t length)
{
    if (length == in.needed)
        return true;
    return in.more_pictures_of != 0 && length > in.needed && (length - in.needed) % in.more_pictures_of == 0;
}

failure refused_length(const input_file& file, const std::string& bytes, const std::string& fitting,
                       const image_input& in, const image_geometry& g)
{
    return {stage::reading, file.name,
            bytes + " bytes, but " + option_size_text(g.width, g.height) + " needs " + std::to_string(in.needed) + fitting};
}

// A length of `bytes` ("10", or "more than 12" for a stream that goes on) that is not
// the `needed` one: refused or warned of, with `fitting` the sizes that would fit it.
failure wrong_length_of(const input_file& file, const std::string& bytes, bool short_of_it, const std::string& fitting,
                        const image_input& in, const image_geometry& g, wrong_length lengths,
                        std::vector<std::string>& warnings)
{
    const bool has_header = !record_of(in.kind).raw;
    if (lengths == wrong_length::refused && !has_header)
        return refused_length(file, bytes, fitting, in, g);
    warnings.push_back(shown_name(file.name) + " has " + bytes + " bytes; " +
                       (has_header ? "its header and " + size_text(g) + " pixels need " : size_text(g) + " needs ") +
                       std::to_string(in.needed) +
                       (short_of_it ? "; the missing bytes read as zero" : "; the extra bytes are ignored") + fitting);
    return {};
}

}  // namespace

failure check_input_sizes(const image_input& in, const image_geometry& g, wrong_length lengths,
                          std::vector<std::string>& warnings, likelier_check* beside)
{
    const bool has_header = !record_of(in.kind).raw;
    const std::uint64_t needed = in.needed;
    // A stream's length is known once it is read (check_stream_lengths), and its bytes
    // are read once: none are looked at for the sizes they fit.
    bool all_fit = !read_front_to_back(in);
    std::optional<std::string> sizes_that_fit;  // guessed once, for the first file that needs them
    for (const input_file& file : in.files) {
        if (file.stream || length_fits(in, file.size) || (file.size > needed && has_header))
            continue;
        all_fit = false;
        // The sizes that fit are guessed of a packed file, from its first byte.
        if (!has_header && !sizes_that_fit)
            sizes_that_fit = read_front_to_back(in) || !in.raw.packed() || !(in.format == packed_rgb24()) ? std::string()
                                                                          : fitting_sizes_text(in.files, in.kind, in.base_name);
        // The command line's refusal names the options that would make the length fit.
        const std::string options =
            lengths == wrong_length::refused ? raw_model_hints(file.size, record_of(in.kind).lines_in(in.format), g, in.raw)
                                             : std::string();
        // What would make the length fit is named, best first: another format, padded
        // rows, a header, several pictures; then the sizes that fit it as it is, unless
        // another format explains it.
        const std::string format_hint = has_header ? std::string() : length_hint(file.size, in, g);
        const std::string fitting =
            has_header ? std::string() : format_hint + options + (format_hint.empty() ? *sizes_that_fit : "");
        if (failure f = wrong_length_of(file, std::to_string(file.size), file.size < needed, fitting, in, g, lengths, warnings))
            return f;
    }
    // The size typed fits, but the bytes may show another that fits too far likelier.
    if (all_fit && !has_header && g.plane_bytes != 0 && in.raw.packed() && in.format == packed_rgb24()) {
        if (beside != nullptr)
            beside->start(in, g, warnings);
        else if (std::optional<std::string> warning = likelier_size_warning(in.files, in.kind, in.base_name, g))
            warnings.push_back(std::move(*warning));
    }
    return {};
}

failure check_stream_ends(const image_input& in, const image_geometry& g)
{
    for (const input_file& file : in.files) {
        if (!file.stream || !file.stream->ended || file.stream->position >= in.needed)
            continue;
        const std::uint64_t length = file.stream->position;
        if (record_of(in.kind).raw)
            return refused_length(file, std::to_string(length), length_hint(length, in, g), in, g);
        return {stage::reading, file.name,
                "the stream ended at byte " + std::to_string(length) + "; its header and " + size_text(g) +
                    " pixels need " + std::to_string(in.needed)};
    }
    return {};
}

failure check_stream_lengths(const image_input& in, const image_geometry& g, wrong_length lengths,
                             std::vector<std::string>& warnings)
{
    if (failure f = check_stream_ends(in, g))
        return f;
    if (!record_of(in.kind).raw)  // a BMP or PPM stream may carry more after its pixels
        return {};
    if (in.more_pictures_of != 0)  // the pictures after the one read are not read
        return {};
    for (const input_file& file : in.files) {
        if (!file.stream)
            continue;
        const input_stream& stream = *file.stream;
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
