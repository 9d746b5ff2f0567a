#!/usr/bin/env bash
# Renders the manual page as man shows it and checks what a reader sees: no warnings,
# every index formula with its multiplication signs, both forms of the synopsis, and
# the version the program reports.
# Usage: tests/manual_page_test.sh man/rgbconv.1 path/to/rgbconv
# Exit status 77 (skipped) when man is missing, unless CI is set.
set -euo pipefail
page=$1
binary=$2

if ! command -v man > /dev/null; then
    echo "man is not installed"
    [ -n "${CI:-}" ] && exit 1
    exit 77
fi

# Wide enough that no formula is broken across lines.
warnings=$(MANWIDTH=200 man --warnings -E UTF-8 -l "$page" 2>&1 > /dev/null) || true
rendered=$(MANWIDTH=200 man -E UTF-8 -l "$page" 2> /dev/null | sed 's/^ *//')
failures=0
expect() { # expect DESCRIPTION TEXT: TEXT is a whole line of the rendered page, or begins one
    if grep -qF -- "$2" <<< "$rendered"; then echo "  ok   $1"; else echo "  FAIL $1: no '$2'"; failures=$((failures + 1)); fi
}

[ -z "$warnings" ] && echo "  ok   no warnings" || { echo "  FAIL warnings: $warnings"; failures=$((failures + 1)); }
expect ".rgb formula" "k×P + r×width + c: the red plane, then the green plane, then the blue plane; 3×P bytes."
expect "plane files formula" "r×width + c, in the file of channel k; P bytes each."
expect ".cpi formula" "(r×width + c)×3 + k: each pixel as red, green, blue; 3×P bytes."
expect ".cli formula" "(3×r + k)×width + c: each row as its red, green and blue lines; 3×P bytes."
expect ".bmp formula" "54 + (height−1−r)×stride + 3×c + (2−k): a 54-byte header"
expect "P defined" "With P = width × height, channel k (0 red, 1 green, 2 blue)"
synopsis=$(awk '/^SYNOPSIS/ {on = 1; next} /^[A-Z]/ {on = 0} on && NF' <<< "$rendered")
expected_synopsis=$'rgbconv\nrgbconv [-s WIDTHxHEIGHT | -s auto] [-f FORMAT] [-F FORMAT] INPUT OUTPUT\nrgbconv --guess [--show] FILE\nrgbconv --show [-s WIDTHxHEIGHT | -s auto] FILE\nrgbconv -t LAYOUT [-s WIDTHxHEIGHT | -s auto] [-o DIR] [-j N] FILE...\nrgbconv --help | --version'
[ "$synopsis" = "$expected_synopsis" ] && echo "  ok   synopsis of both forms" \
    || { echo "  FAIL synopsis: $synopsis"; failures=$((failures + 1)); }
expect "size option" "-s WIDTHxHEIGHT, --size=WIDTHxHEIGHT"
# A mistyped glyph renders as its name or as nothing: neither leaves a lone "×" word
# run into a letter the way "\(mul" gave "×l".
if grep -q '×l' <<< "$rendered"; then echo "  FAIL a multiplication sign runs into an l"; failures=$((failures + 1)); fi

version=$("$binary" --version)
header=$(sed -n 's/^\.TH [^"]*"[^"]*" "\([^"]*\)".*/\1/p' "$page")
[ "$header" = "$version" ] && echo "  ok   the page is of $version" \
    || { echo "  FAIL the page's header says '$header', the program '$version'"; failures=$((failures + 1)); }

[ "$failures" -eq 0 ] || { echo "$failures manual page checks failed"; exit 1; }
echo "all manual page checks passed"
