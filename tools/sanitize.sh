#!/usr/bin/env bash
# The whole test suite again, built with the address and undefined-behaviour sanitizers
# (build-asan/). Any report fails the run; leaks inside Qt's platform plugins are suppressed by
# tools/lsan.supp, where each entry says why.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-asan"
cmake -S "$root" -B "$build" -DINKTURN_SANITIZE=ON -DINKTURN_WERROR=ON \
    -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$build" -j"$(nproc)"
# Full stacks on allocation, so that a suppression can name the plugin that allocated.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1:fast_unwind_on_malloc=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$root/tools/lsan.supp:print_suppressions=0
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
