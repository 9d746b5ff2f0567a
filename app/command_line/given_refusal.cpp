// The reasons that no candidate agrees with the model given (given_refusal.hpp).

#include "given_refusal.hpp"

#include <algorithm>

#include "formats/guess/size_guess.hpp"
#include "formats/quoting.hpp"

namespace rgbconv {

// Keeps one fixed order, whatever order the options were typed in; empty when nothing was given.
std::string given_options(const given_model& given)
{
    std::string text;
    const auto add = [&](const std::string& option) { text += (text.empty() ? "" : " ") + option; };
    if (given.format)
        add(std::string("-f ") + given.format->name);
    if (given.offset)
        add("--offset " + std::to_string(*given.offset));
    if (given.stride)
        add("--stride " + std::to_string(*given.stride));
    if (given.frame)
        add("--frame " + std::to_string(*given.frame));
    return text;
}

namespace {

std::string bytes_text(std::uint64_t bytes)
{
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

// The most pictures back to back that a candidate of the guess shows.
std::uint64_t most_frames(const size_guess& guess, std::optional<layout> named)
{
    // Starting at 1 makes a guess with no candidate of the named layout count as one picture.
    std::uint64_t frames = 1;
    for (const size_candidate& c : guess.candidates)
        if (!named || c.kind == *named)
            frames = std::max(frames, c.frames);
    return frames;
}

// The first test that holds gives the reason, so the order matters: later tests rely on what
// earlier ones ruled out, and the general reason comes last.
std::string reason_of(const input_guess& found, const std::vector<std::string>& names, std::optional<layout> named,
                      const given_model& given)
{
    const std::uint64_t bytes = found.file_bytes;
    if (found.guess.verdict == guess_verdict::too_large)
        return bytes_text(bytes) + ", too many for a guess of the size";
    // An offset equal to the file's size is refused too, as no byte is left after it. This must
    // stay ahead of the unsigned subtraction for `rest`, which could otherwise wrap round to a
    // huge number.
    if (given.offset && *given.offset >= bytes)
        return "--offset " + std::to_string(*given.offset) + " leaves no pixels: the file holds " + bytes_text(bytes);
    // Without -f the pixel's size is unknown, so 1 is taken and only a stride of 0 is too short.
    const std::uint64_t pixel = given.format ? given.format->pixel_bytes() : 1;
    if (given.stride && *given.stride < pixel)
        return "--stride " + std::to_string(*given.stride) + " is shorter than a pixel" +
               (given.format ? std::string(" of ") + given.format->name + ", " + bytes_text(pixel) : std::string());
    // A file named in no layout skips this test, since it may still be pixel interleaved.
    if (given.format && !(*given.format == packed_rgb24()) && named && *named != layout::cpi)
        return std::string("the guess weighs ") + given.format->name + " in pixel interleaved files only, not " +
               record_of(*named).words + ": give -s WIDTHxHEIGHT with -f " + given.format->name;
    const std::uint64_t rest = bytes - given.header();
    const std::string after = given.offset ? " after --offset " + std::to_string(*given.offset) : std::string();
    // With 4000 bytes, --offset 3000 and --stride 2560, the 1000 bytes left hold not even one
    // line.
    if (given.stride && rest < *given.stride)
        return "--stride " + std::to_string(*given.stride) + " is longer than the " + bytes_text(rest) + " of the file" + after;
    // With 4000 bytes, --offset 500 and --stride 1000, 3500 bytes are left, 500 past the third
    // line. Without --offset a remainder is not blamed here, and the general reason is given
    // instead.
    if (given.stride && given.offset && rest % *given.stride != 0)
        return "--stride " + std::to_string(*given.stride) + " leaves no whole line: the " + bytes_text(rest) + after +
               " are not a multiple of it";
    if (given.frame) {
        // How many pictures the bytes show where no frame is given.
        given_model any_frame = given;
        any_frame.frame.reset();
        // A file with no named layout is guessed among the same layouts as rgb, as the first guess
        // in run_guess does.
        const std::span<const layout> kinds = layouts_guessed_with(named.value_or(layout::rgb));
        const input_guess without = guess_input(names, kinds, any_frame);
        // Should this second guess fail, its own failure is not told; the general reason below
        // still answers.
        if (!without.failed) {
            // Frames count from 0: where the bytes show 3 pictures, --frame 3 is refused with
            // "--frame 0 to 2", while --frame 2 falls through to the general reason.
            const std::uint64_t frames = most_frames(without.guess, named);
            if (frames <= *given.frame)
                return "--frame " + std::to_string(*given.frame) + ": the bytes show " +
                       (frames == 1 ? std::string("one picture, not several back to back")
                                    : std::to_string(frames) + " pictures back to back, --frame 0 to " +
                                          std::to_string(frames - 1));
        }
    }
    return "no size fits " + given_options(given) + ": the file holds " + bytes_text(bytes);
}

}  // namespace

// Expects at least one name; where a picture lies in several files, the first stands for them all.
std::string no_candidate_reason(const input_guess& found, const std::vector<std::string>& names,
                                std::optional<layout> named, const given_model& given)
{
    return shown_name(names.front()) + ": " + reason_of(found, names, named, given);
}

}  // namespace rgbconv
