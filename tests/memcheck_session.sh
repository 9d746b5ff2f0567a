#!/usr/bin/env bash
# One session through all eight rows and their failure paths, then command lines that
# convert, fail and are refused, under valgrind memcheck: fails on any leak, invalid
# access or use of uninitialised bytes.
# Usage: tests/memcheck_session.sh path/to/rgbconv
set -euo pipefail
binary=$(realpath "$1")
suppressions=$(realpath "$(dirname "$0")/memcheck.supp")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

python3 -c "import sys; sys.stdout.buffer.write(bytes((7 * i + 1) % 256 for i in range(3 * 7 * 5)))" > pic.rgb
mkdir dir.cpi dir.rgb
ln -s /dev/full full.bmp
printf 'abc' > short.rgb   # a short file: the rest of its image reads as zero

session='1 pic 7 5
2 pic 7 5
3 pic 7 5
4 pic 7 5
5 pic 7 5
6 pic 7 5
7 pic 7 5
8 pic 7 5
1 short 7 5
6 missing 7 5
6 dir 7 5
2 dir 7 5
8 dir 4 3
4 full 7 5
1 pic 0 0
9
x
1 pic -1 5
1 pic 4 y
1 aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa
0
'
status=0
printf '%s' "$session" | valgrind --error-exitcode=99 --leak-check=full --show-leak-kinds=all \
    --errors-for-leak-kinds=all --track-origins=yes --suppressions="$suppressions" "$binary" > transcript.txt 2> valgrind.txt || status=$?
grep -E 'in use at exit|total heap usage|All heap blocks|ERROR SUMMARY' valgrind.txt | sed 's/^==[0-9]*== //'
# The session includes failures, so the program itself exits 1; 99 is valgrind's verdict.
if [ "$status" -ne 1 ] || ! grep -q 'ERROR SUMMARY: 0 errors' valgrind.txt; then
    cat valgrind.txt >&2
    echo "memcheck: FAILED (exit status $status)" >&2
    exit 1
fi
echo "memcheck: $(grep -c 'Process number' transcript.txt) menu passes, $(grep -o -- '--[a-zA-Z][^!]*' transcript.txt | wc -l) failure messages, no errors, no leaks"

# The command line: a conversion, a failure (1), a usage error (2), the help.
status=0
for args in "pic.bmp pic.cli" "-s 7x5 pic.cpi pic.b" "-s 7x5 missing.rgb out.cpi" "-s 7,5 pic.rgb out.cpi" "--help"; do
    # shellcheck disable=SC2086 # the arguments are split on purpose
    valgrind --error-exitcode=99 --leak-check=full --show-leak-kinds=all --errors-for-leak-kinds=all \
        --track-origins=yes --suppressions="$suppressions" "$binary" $args > /dev/null 2> valgrind.txt || status=$?
    if ! grep -q 'ERROR SUMMARY: 0 errors' valgrind.txt || [ "$status" -eq 99 ]; then
        cat valgrind.txt >&2
        echo "memcheck: FAILED on rgbconv $args" >&2
        exit 1
    fi
    status=0
done
echo "memcheck: 5 command lines, no errors, no leaks"
