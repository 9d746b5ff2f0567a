// The size guess of raw input files, opened and read where they lie, among the raw
// layouts their records give (input_guess.hpp).

#include "formats/guess/input_guess.hpp"

#include <algorithm>


namespace rgbconv {

byte_reader reader_of(const std::vector<input_file>& files)
{
    return [&files](std::size_t file, std::uint64_t offset, unsigned char* to, std::size_t size) {
        return read_extent(files[file], offset, to, size);
    };
}

size_guess guess_files(const std::vector<input_file>& files, std::span<const layout> kinds, const given_model& given)
{
    return guess_size(files.front().size, kinds, reader_of(files), given);
}

namespace {

// Whether a layout's pixels lie in more than one file, as the plane files' do.
bool of_several_files(const layout_record& record)
{
    return record.extensions.size() > 1;
}

// The raw layouts whose pixels lie in several files, or in one, in the order of their
// records.
std::vector<layout> raw_layouts(bool several_files)
{
    std::vector<layout> kinds;
    for (const layout_record& record : layout_records())
        if (record.raw && of_several_files(record) == several_files)
            kinds.push_back(record.kind);
    return kinds;
}

}  // namespace

std::span<const layout> layouts_guessed_with(layout kind)
{
    static const std::vector<layout> one_file = raw_layouts(false);
    static const std::vector<layout> plane_files = raw_layouts(true);
    return std::span<const layout>(of_several_files(record_of(kind)) ? plane_files : one_file);
}

input_guess guess_input(const std::vector<std::string>& names, std::span<const layout> kinds, const given_model& given)
{
    input_guess result;
    std::vector<input_file> files(names.size());
    for (std::size_t i = 0; i < names.size(); ++i)
        if (failure f = open_input(files[i], names[i])) {
            result.failed = std::move(f);
            result.a_stream = files[i].refused_stream;
            return result;
        }
    for (const input_file& file : files)
        if (file.size != files.front().size) {
            result.failed = {stage::reading, file.name,
                             std::to_string(file.size) + " bytes, but " + files.front().name + " has " +
                                 std::to_string(files.front().size) + ": plane files are of one length"};
            return result;
        }
    result.file_bytes = files.front().size;
    result.guess = guess_files(files, kinds, given);
    if (result.guess.failed)
        result.failed = named(result.guess.failed, files.front().name);
    return result;
}

size_guess guess_as_named(const size_guess& any, std::optional<layout> named)
{
    if (!named || any.candidates.empty())
        return any;
    size_guess of_one = in_layout(any, *named);
    // Where another layout is much smoother, the name's layout leads nothing clearly.
    const size_candidate& best = any.candidates.front();
    if (takes_the_first(of_one) && best.kind != *named && best.roughness * clear_lead < of_one.candidates.front().roughness)
        of_one.verdict = guess_verdict::close;
    return of_one;
}

std::optional<layout> clearly_another_layout(const size_guess& any, const size_guess& as_named, layout named)
{
    // How much rougher the best of the layout named must be.
    constexpr double far_rougher = 2;
    if (!takes_the_first(any) || takes_the_first(as_named) || as_named.candidates.empty())
        return std::nullopt;
    const size_candidate& best = any.candidates.front();
    const size_candidate& best_named = as_named.candidates.front();
    if (best.kind == named || !(best_named.roughness > far_rougher * best.roughness))
        return std::nullopt;
    return best.kind;
}

bool only_lines_fit(const size_guess& guess)
{
    return std::all_of(guess.candidates.begin(), guess.candidates.end(), one_line) &&
           !(guess.candidates.size() > 0 && guess.candidates.front().width * guess.candidates.front().height == 1);
}

}  // namespace rgbconv
