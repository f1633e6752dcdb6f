#!/usr/bin/env bash
# clang-tidy over every source file of ours in build/compile_commands.json, with the checks in
# .clang-tidy. Any warning fails it. Needs the normal build configured (tools/test.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"
[ -f "$build/compile_commands.json" ] || cmake -S "$root" -B "$build" -DINKTURN_WERROR=ON >/dev/null
# The generated sources (moc, uic) are Qt's, not ours; they must exist for our files to parse.
cmake --build "$build" -j"$(nproc)" --target inkturn_window_autogen >/dev/null 2>&1 || true
# Qt's QSKIP passes its message as the sole argument of a variadic macro: clang's -pedantic flags
# that use of Qt's own header in every test that skips; g++ builds it clean.
run-clang-tidy -quiet -p "$build" -j "$(nproc)" -extra-arg=-Wno-gnu-zero-variadic-macro-arguments \
    "^$root/(app|base|cli|client|reword|update|docx|sources|engine|standin|tests|bench)/.*\.cpp$"
