#pragma once
// The "far likelier" check of a raw input's size (guess_wording.hpp's
// likelier_size_warning) in two steps: a glance at a few windows of its files first,
// which nearly every input passes, and the close look of compare_sizes only where the
// glance leaves the size or layout as named in doubt.
//
// The close look warns only where another candidate leads clearly: the one as named
// is more than clear_lead times as rough as it, unless its rows are that candidate's
// side by side (a width a multiple of the other's, in the same layout), or it is
// narrower than a pattern repeated along the rows. The glance passes an input only
// where neither can be, and where either the one as named shows its rows surely and
// every other is at least glance_margin times as rough, or the bytes look like noise:
// as unlike their neighbours as random bytes, no candidate with a sign of rows, and
// each about as rough as the next. The one whose rows the size as named could show
// side by side must be glance_margin times clear_lead as rough in either case. A
// sample of a few thousand pixels is no close look: the margin leaves room for it to
// differ, but a picture made to show other layouts at the glance's windows than
// elsewhere would get past it.

#include <cstdint>
#include <optional>
#include <vector>

#include "formats/geometry.hpp"
#include "formats/guess/byte_reader.hpp"
#include "formats/guess/size_guess.hpp"
#include "formats/layouts.hpp"

namespace rgbconv {

// How much rougher than the one as named the glance must see every other candidate.
inline constexpr double glance_margin = 1.5;

// The candidates the check compares for size `g` typed for raw layout `kind`: `g` and
// its swap in each layout guessed with `kind`, those of `kind` first, `g` first of all.
std::vector<size_candidate> likelier_candidates(layout kind, const image_geometry& g);

// The close look: the candidate that the bytes show far likelier than the first of
// `candidates` (another size, another layout or both), where compare_sizes leads
// clearly with one; nothing where it leads with the first, leads with none, or a read
// fails.
std::optional<size_candidate> far_likelier(std::vector<size_candidate> candidates, const byte_reader& read);

// The glance: whether a few windows of the files of raw layout `kind`, read in one
// page-aligned read each (9 in all), show `g` as named so clearly the smoothest that
// the close look could find nothing far likelier. False where it cannot tell: a
// picture whose windows show no rows, a size narrower than the glance reads or than a
// pattern can repeat, windows that would cover much of the file, or a read that fails.
bool looks_as_named_at_a_glance(layout kind, const image_geometry& g, const byte_reader& read);

}  // namespace rgbconv
