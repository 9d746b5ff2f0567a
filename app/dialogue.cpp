/*
 * Runs a numbered menu over a pair of streams: a choice picks a conversion row, whose prompts ask
 * for a base name, a width and a height before the files are converted. Answers are read as words,
 * not lines, so several can be typed ahead on one line. A failed conversion prints its message and
 * returns to the menu, while input that ends inside the questions ends the run with status 1.
 */
#include "dialogue.hpp"

#include <optional>
#include <string>

#include "console_input.hpp"
#include "conversion_rows.hpp"
#include "formats/image_files.hpp"

namespace rgbconv {

namespace {

constexpr const char* menu_text =
    "\n*** Image Format Transform Menu *** \n"
    " 1: rgb  ->  r & g & b\n"
    " 2: rgb  ->  rgb(pixel interleave)\n"
    " 3: rgb  ->  rgb(line interleave)\n"
    " 4: rgb  ->  bmp\n"
    " 5: r & g & b             -> rgb\n"
    " 6: rgb(pixel interleave) -> rgb\n"
    " 7: rgb(line interleave)  -> rgb\n"
    " 8: bmp\t                  -> rgb\n"
    " 0: Exit.  \n"
    " Process number ?  ";
constexpr const char* farewell_message = "...Bye-bye........\n";
constexpr const char* undefined_number_message = "--Not defined number\n";
constexpr const char* name_too_long_message = "--file name too long !\n";
constexpr const char* size_error_message = "--image size error !\n";

// Every file name is the base name, a point and an extension of up to three letters,
// in 127 characters.
constexpr std::size_t max_base_name_chars = 123;

enum class outcome { converted, failed, input_ended };

// Shows what was written so far and reads the next word; at the end of input the
// console's line is closed first.
bool prompt_word(std::istream& in, std::ostream& out, std::string& word)
{
    out.flush();
    if (read_word(in, word))
        return true;
    out << "\n";
    out.flush();
    return false;
}

outcome fail(std::ostream& out, const char* message)
{
    out << message;
    return outcome::failed;
}

outcome run_conversion(const conversion_row& row, std::istream& in, std::ostream& out,
                       const dialogue_limits& limits)
{
    std::string base_name;
    out << row.name_prompt;
    if (!prompt_word(in, out, base_name))
        return outcome::input_ended;
    if (base_name.size() > max_base_name_chars) {
        // Without this, the numbers typed after a refused name, as in `NAME 640 480`, would be
        // read as menu choices.
        drop_line(in);
        return fail(out, name_too_long_message);
    }

    out << row.size_prompt;
    std::int32_t size[2];  // width (x), then height (y)
    // The size prompt is shown once for both numbers, which may come on one line or two. The loop
    // fills width and then height, the order make_geometry takes them in.
    for (std::int32_t& value : size) {
        std::string word;
        if (!prompt_word(in, out, word))
            return outcome::input_ended;
        if (!parse_int32(word, value)) {
            drop_line(in);
            return fail(out, size_error_message);
        }
    }
    const std::optional<image_geometry> geometry = make_geometry(size[0], size[1]);
    // The empty geometry is tested first, since the byte count can be read only from one that
    // exists. An image of exactly the limit is accepted, and a larger one is refused before any
    // conversion starts.
    if (!geometry || geometry->image_bytes > limits.max_image_bytes)
        return fail(out, size_error_message);

    // Input and output share the base name; the row's two kinds tell them apart. The stage that
    // comes back picks which of the row's messages is printed.
    const failure failed = convert_image({row.input, base_name}, {row.output, base_name}, *geometry, limits.band_bytes);
    switch (failed.where) {
    case stage::none: return outcome::converted;
    case stage::allocation: return fail(out, row.allocation_message);
    case stage::reading: return fail(out, row.read_failure_message);
    case stage::writing: return fail(out, row.write_failure_message);
    }
    return outcome::converted;
}

}  // namespace

int run_dialogue(std::istream& in, std::ostream& out, const dialogue_limits& limits)
{
    bool any_failure = false;
    // Any value but 0 would do here: it only lets the loop start.
    std::int32_t choice = -1;
    while (choice != 0) {
        out << menu_text;
        std::string word;
        // The end of input at the menu is not a failure in itself, so the status still depends on
        // the conversions before it.
        if (!prompt_word(in, out, word))
            break;
        if (!parse_int32(word, choice)) {
            // parse_int32 leaves its target alone on failure, so the choice is set to a value that
            // keeps the loop going. Dropping the line makes `abc 4` give one message, without 4
            // being run as a choice.
            choice = -1;
            drop_line(in);
            out << undefined_number_message;
            any_failure = true;
        } else if (choice == 0) {
            out << farewell_message;
        } else if (const conversion_row* row = find_conversion_row(choice)) {
            const outcome result = run_conversion(*row, in, out, limits);
            if (result == outcome::input_ended)
                return 1;
            // Once set, the flag stays set: a later success does not turn the exit status back to
            // 0.
            any_failure = any_failure || result == outcome::failed;
        } else {
            // Unlike a word that is no number, a number without a row leaves the rest of its line
            // to be read as the next choice.
            out << undefined_number_message;
            any_failure = true;
        }
    }
    out.flush();
    return any_failure ? 1 : 0;
}

}  // namespace rgbconv
