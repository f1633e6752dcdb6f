#!/usr/bin/env bash
# Builds everything with warnings as errors and runs every test (GUI tests on the offscreen
# platform, network tests against servers on 127.0.0.1).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/install-deps.sh"
cmake -S "$root" -B "$root/build" -DINKTURN_WERROR=ON
cmake --build "$root/build" -j"$(nproc)"
ctest --test-dir "$root/build" --output-on-failure -j"$(nproc)"
