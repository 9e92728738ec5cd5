#!/bin/sh
# Runs one Windows test program under Wine for ctest.
#
# The first program of a fresh Wine prefix also starts Wine's own background processes (the
# services and the desktop), which outlive it and inherit its output. Given ctest's pipe,
# they would keep ctest waiting for the end of the output long after the test is over; given
# a file, they keep only the file open.
out=$(mktemp "${TMPDIR:-/tmp}/tovarin-test.XXXXXX") || exit 2
wine "$@" >"$out" 2>&1 </dev/null
status=$?
cat "$out"
rm -f "$out"
exit $status
