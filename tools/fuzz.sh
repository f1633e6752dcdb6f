#!/usr/bin/env bash
# Builds every libFuzzer target in fuzz/ (clang, address and undefined-behaviour sanitizers) and
# runs each for SECONDS (default 30) from its committed seed corpus. Exits non-zero on a finding;
# the input that found it is left in build-fuzz/findings/ to be added to fuzz/corpus/<target>/.
set -euo pipefail
seconds=${1:-30}
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DINKTURN_FUZZ=ON -DINKTURN_WERROR=ON \
    -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target fuzzers

mkdir -p "$build/findings"
status=0
for source in "$root"/fuzz/fuzz_*.cpp; do
    name=$(basename "$source" .cpp)
    # New inputs go to a scratch copy: the committed corpus holds seeds and regression cases only.
    scratch="$build/corpus/$name"
    rm -rf "$scratch"
    mkdir -p "$scratch" "$root/fuzz/corpus/$name"
    echo "== $name: ${seconds}s"
    # A target may carry suppressions for leaks inside a library it feeds (each entry explained).
    suppressions="$root/fuzz/$name.lsan.supp"
    lsan=""
    [ -f "$suppressions" ] && lsan="suppressions=$suppressions"
    if ! LSAN_OPTIONS="$lsan" "$build/fuzz/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$build/findings/$name-" \
        "$scratch" "$root/fuzz/corpus/$name" >"$build/$name.log" 2>&1; then
        tail -n 40 "$build/$name.log"
        echo "== $name: FINDING, see $build/findings/" >&2
        status=1
    else
        grep -E '^stat::number_of_executed_units|^Done' "$build/$name.log" || true
    fi
done
exit "$status"
