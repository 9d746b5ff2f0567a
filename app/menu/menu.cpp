#include "menu.hpp"

#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "formats/engine/conversion.hpp"
#include "formats/quoting.hpp"
#include "menu/console_input.hpp"
#include "menu/menu_rows.hpp"
#include "numbers.hpp"
#include "reporter.hpp"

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

constexpr const char* size_advice = "type the width and the height as two numbers, such as 640 480";

enum class outcome { done, failed, input_ended };

struct console {
    std::istream& in;
    reporter said;  // the dialogue's own texts, and why something failed
    const question_listener& asking;
};

// Shows what was written so far and reads the next word, the answer to `question`; at
// the end of input the console's line is closed first.
bool prompt_word(const console& io, const menu_question& question, std::string& word)
{
    if (io.asking)
        io.asking(question);
    io.said.show();
    if (read_word(io.in, word))
        return true;
    io.said.say("\n");
    io.said.show();
    return false;
}

// A typed word as a reason quotes it, cut short if it is long.
std::string quoted_word(const std::string& word)
{
    constexpr std::size_t shown = 40;
    return always_quoted(word.size() > shown ? word.substr(0, shown) + "..." : word);
}

outcome fail(const console& io, const char* message, const std::string& reason)
{
    io.said.say(message);
    io.said.explain(reason);
    return outcome::failed;
}

// Reads the width and the height, and gives the reason when they are refused.
outcome read_size(const console& io, const conversion_limits& limits, image_geometry& accepted)
{
    std::int32_t size[2];  // width (x), then height (y)
    for (std::int32_t& value : size) {
        std::string word;
        if (!prompt_word(io, {menu_question::size}, word))
            return outcome::input_ended;
        if (!parse_int32(word, value)) {
            drop_line(io.in);
            return fail(io, size_error_message, quoted_word(word) + " is not a whole number: " + size_advice);
        }
    }
    const result<image_geometry, std::string> size_check = accept_size(size[0], size[1], limits);
    if (!size_check)
        return fail(io, size_error_message,
                    size[0] < 0 || size[1] < 0 ? size_check.error() + "; " + size_advice : size_check.error());
    accepted = *size_check;
    return outcome::done;
}

// A base name typed with its input's extension ("photo.rgb" where "photo" was asked
// for) reads a file that is not there: where the name typed is a file, the reason says
// what to type.
std::string extension_advice(layout input, const std::string& base_name, const failure& failed)
{
    if (failed.where != stage::reading || failed.system_error != ENOENT)
        return {};
    for (const char* extension : record_of(input).extensions) {
        const std::string_view ext(extension);
        if (base_name.size() > ext.size() && base_name.ends_with(ext) && ::access(base_name.c_str(), F_OK) == 0)
            return std::string(" (type the name without ") + extension + ")";
    }
    return {};
}

outcome run_conversion(const conversion_row& row, const console& io, const conversion_limits& limits)
{
    std::string base_name;
    io.said.say(row.name_prompt);
    if (!prompt_word(io, {menu_question::base_name, row.input}, base_name))
        return outcome::input_ended;
    if (base_name.size() > max_base_name_chars) {
        drop_line(io.in);
        const std::string length = base_name.size() > max_word_chars ? "more than " + std::to_string(max_word_chars)
                                                                     : std::to_string(base_name.size());
        return fail(io, name_too_long_message,
                    quoted_word(base_name) + " has " + length + " characters; a base name has at most " +
                        std::to_string(max_base_name_chars));
    }

    io.said.say(row.size_prompt);
    image_geometry geometry;
    if (const outcome size = read_size(io, limits, geometry); size != outcome::done)
        return size;

    std::vector<std::string> warnings;
    const failure failed =
        convert_image({row.input, base_name}, {row.output, base_name}, geometry, warnings, limits.band_bytes);
    for (const std::string& warning : warnings)
        io.said.explain(warning);
    const std::string reason = failure_text(failed) + extension_advice(row.input, base_name, failed);
    switch (failed.where) {
    case stage::none: return outcome::done;
    case stage::allocation: return fail(io, row.allocation_message, reason);
    case stage::reading: return fail(io, row.read_failure_message, reason);
    case stage::writing: return fail(io, row.write_failure_message, reason);
    }
    return outcome::done;
}

}  // namespace

int run_menu(std::istream& in, std::ostream& out, std::ostream& err, const conversion_limits& limits,
             const question_listener& asking)
{
    const console io{in, reporter(out, err), asking};
    bool any_failure = false;
    std::int32_t choice = -1;
    while (choice != 0) {
        io.said.say(menu_text);
        std::string word;
        if (!prompt_word(io, {menu_question::choice}, word))
            break;
        if (!parse_int32(word, choice)) {
            choice = -1;
            drop_line(in);
            fail(io, undefined_number_message, quoted_word(word) + " is not a number: choose one from 0 to 8");
            any_failure = true;
        } else if (choice == 0) {
            io.said.say(farewell_message);
        } else if (const conversion_row* row = find_conversion_row(choice)) {
            const outcome result = run_conversion(*row, io, limits);
            any_failure = any_failure || result != outcome::done;
            if (result == outcome::input_ended)
                break;
        } else {
            fail(io, undefined_number_message, std::to_string(choice) + " is not on the menu: choose a number from 0 to 8");
            any_failure = true;
        }
    }
    if (!io.said.output_written())
        return 1;
    return any_failure ? 1 : 0;
}

}  // namespace rgbconv
