#!/usr/bin/env bash
# The checks CI runs after the normal build and tests (tools/test.sh): the test suite under the
# sanitizers, every fuzz target for FUZZ_SECONDS (30) each, one level-3 command under valgrind,
# and clang-tidy. Stops at the first that fails.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
step() {
    echo "=== $1"
    local started=$SECONDS
    "${@:2}"
    echo "=== $1: passed in $((SECONDS - started))s"
}
step "clang-tidy" bash "$here/tidy.sh"
step "valgrind memcheck" bash "$here/memcheck.sh"
step "sanitizers" bash "$here/sanitize.sh"
step "fuzzing" bash "$here/fuzz.sh" "${FUZZ_SECONDS:-30}"
