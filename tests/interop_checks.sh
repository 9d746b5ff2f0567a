# What the interop scripts share, sourced by each: a check that counts its failures, and
# whether two pictures hold the same pixels as ImageMagick reads them.
failures=0
check() { # check DESCRIPTION COMMAND...
    if "${@:2}" > /dev/null 2>&1; then echo "  ok   $1"; else echo "  FAIL $1"; failures=$((failures + 1)); fi
}
same_pixels() {
    [ "$(compare -metric AE "$1" "$2" null: 2>&1)" = 0 ]
}
