#pragma once
// The size guess (size_guess.hpp) for raw input files, read where they lie.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "formats/files/file_io.hpp"
#include "formats/layouts.hpp"
#include "formats/guess/size_guess.hpp"

namespace rgbconv {

// Reads the open input files for a guess: file k is files[k].
byte_reader reader_of(const std::vector<input_file>& files);

// The guess for open input files: the one file of a layout in `kinds`, or the three
// plane files, of one length, with `kinds` layout::planes alone; among the candidates
// of the model `given` alone.
size_guess guess_files(const std::vector<input_file>& files, std::span<const layout> kinds,
                       const given_model& given = {});

// The layouts a file of layout `kind` is guessed among, from the layouts' records: the
// raw layouts of one file each (.rgb, .cpi, .cli), or for a layout of several files the
// plane files.
std::span<const layout> layouts_guessed_with(layout kind);

struct input_guess {
    failure failed;  // a file that could not be read, or plane files of unequal lengths
    bool a_stream = false;  // it failed as a pipe, FIFO or device, which is no file of fixed bytes
    std::uint64_t file_bytes = 0;
    size_guess guess;
};

// Opens the files `names` and guesses as guess_files does.
input_guess guess_input(const std::vector<std::string>& names, std::span<const layout> kinds,
                        const given_model& given = {});

// The guess as a file's name takes it: among the candidates of the layout `named`, ranked
// again, from `any`, the guess among every layout guessed with it; `any` itself for a
// file named in no layout. --guess, -s auto and the hint of a missing size all take it
// this way, so that what --guess calls clear is what -s auto takes.
size_guess guess_as_named(const size_guess& any, std::optional<layout> named);

// The layout other than `named` that the bytes show so much likelier that the name is
// wrong: `any` leads clearly in it, `as_named` does not, and its best is far rougher.
std::optional<layout> clearly_another_layout(const size_guess& any, const size_guess& as_named, layout named);

// Whether a conversion takes the first candidate of `guess` as the input's size.
inline bool takes_the_first(const size_guess& guess)
{
    return guess.verdict == guess_verdict::clear;
}

// Whether only a line of pixels fits: the pixels are a prime number.
bool only_lines_fit(const size_guess& guess);

}  // namespace rgbconv
