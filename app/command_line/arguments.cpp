#include "arguments.hpp"

#include <getopt.h>

#include <algorithm>

#include "formats/quoting.hpp"

namespace rgbconv {

namespace {

// getopt_long's code of an option: its short name, else a number past every letter.
int code_of(const command_option& option)
{
    const std::span<const command_option> options = command_options();
    return option.short_name != 0 ? option.short_name : 256 + static_cast<int>(&option - options.data());
}

const command_option* option_of_code(int code)
{
    for (const command_option& option : command_options())
        if (code_of(option) == code)
            return &option;
    return nullptr;
}

// "-:" first: operands come back in their place as code 1, whatever POSIXLY_CORRECT
// says, and a missing value as ':', apart from an unknown option's '?'.
std::string short_options()
{
    std::string letters = "-:";
    for (const command_option& option : command_options())
        if (option.short_name != 0)
            letters.append(1, option.short_name).append(option.value ? ":" : "");
    return letters;
}

std::vector<::option> long_options()
{
    std::vector<::option> names;
    for (const command_option& option : command_options())
        if (option.long_name)
            names.push_back({option.long_name, option.value ? required_argument : no_argument, nullptr, code_of(option)});
    names.push_back({nullptr, 0, nullptr, 0});
    return names;
}

// Whether the argument `given` is all the option getopt_long found: not a long name cut
// short, which it would take, nor a switch's letter with more after it ("-hs").
bool whole_option(const command_option& option, const std::string& given)
{
    if (given.starts_with("--")) {
        const std::string name = std::string("--") + option.long_name;
        return given == name || (option.value && given.starts_with(name + "="));
    }
    return option.value || given.size() == 2;
}

std::string unknown_option(const std::string& given)
{
    return "unknown option " + always_quoted(given.starts_with("--") ? given : given.substr(0, 2));
}

// The option in `given`, with its value (null for a switch, or one that is missing),
// stored in `parsed`; otherwise the reason of the usage error.
std::string take_option(request& parsed, int code, const std::string& given, const char* value)
{
    const command_option* option = code == '?' ? nullptr : option_of_code(code == ':' ? optopt : code);
    if (!option || !whole_option(*option, given))
        return unknown_option(given);
    if (option->turns_on) {
        parsed.*option->turns_on = true;
        return {};
    }
    std::optional<std::string>& stored = parsed.*option->value_of;
    if (stored) {
        if (option->given_twice)
            return option->given_twice;
        const std::string name =
            option->short_name != 0 ? std::string("-") + option->short_name : std::string("--") + option->long_name;
        return "option '" + name + "' is given twice";
    }
    if (code == ':')
        return "option '" + given + "' needs " + option->needs + ", such as " + given + " " + option->example;
    stored = value;
    return {};
}

std::string read_options(const std::vector<std::string>& args, request& parsed)
{
    // getopt_long takes the program's name first, and strings it may change.
    std::vector<std::string> strings = args;
    strings.insert(strings.begin(), "rgbconv");
    std::vector<char*> argv;
    for (std::string& arg : strings)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(strings.size());
    const std::string letters = short_options();
    const std::vector<::option> names = long_options();

    optind = 0;  // starts afresh, forgetting the arguments of any call before
    opterr = 0;  // the usage errors are ours
    for (;;) {
        // No argument is left half read (a usage error ends the loop), so the next one
        // getopt_long reads is the one at optind.
        const int at = std::max(optind, 1);
        const int code = getopt_long(argc, argv.data(), letters.c_str(), names.data(), nullptr);
        if (code == -1)
            break;
        if (code == 1) {
            parsed.operands.emplace_back(optarg);
            continue;
        }
        if (std::string reason = take_option(parsed, code, argv[static_cast<std::size_t>(at)], optarg); !reason.empty())
            return reason;
    }
    // Those after "--".
    for (int i = optind; i < argc; ++i)
        parsed.operands.emplace_back(argv[static_cast<std::size_t>(i)]);
    return {};
}

// The reason why options and operands that are each right do not go together.
std::string mismatch(const request& parsed)
{
    if ((parsed.folder || parsed.jobs) && !parsed.to)
        return std::string(parsed.folder ? "-o" : "-j") + " goes with -t LAYOUT, which converts many files";
    if (parsed.to && (parsed.guess || parsed.show))
        return std::string("-t converts files; ") + (parsed.guess ? "--guess" : "--show") + " does not go with it";
    if ((parsed.help || parsed.version) && !parsed.operands.empty())
        return std::string(parsed.help ? "--help" : "--version") + " takes no file; " + always_quoted(parsed.operands[0]) +
               " is one too many";
    if (parsed.guess && parsed.size && !parsed.help && !parsed.version)
        return "--guess finds the size; give no -s with it";
    if ((parsed.guess || parsed.show) && parsed.output_format)
        return std::string(parsed.guess ? "--guess" : "--show") + " writes no file; give no -F with it";
    if ((parsed.guess || parsed.show) && !parsed.help && !parsed.version) {
        const std::string option = parsed.guess ? "--guess" : "--show";
        if (parsed.operands.empty())
            return option + " needs a file, such as " + option + " photo.rgb";
        if (parsed.operands.size() > 1)
            return option + " takes one file; " + always_quoted(parsed.operands[1]) + " is one too many";
    }
    return {};
}

}  // namespace

parsed_arguments parse_arguments(const std::vector<std::string>& args)
{
    parsed_arguments result;
    result.usage_error = read_options(args, result.parsed);
    if (result.usage_error.empty())
        result.usage_error = mismatch(result.parsed);
    return result;
}

}  // namespace rgbconv
