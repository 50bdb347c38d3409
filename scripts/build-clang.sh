#!/usr/bin/env bash
# Builds the whole tree (engine, game, tools, tests, benchmarks) with clang,
# warnings as errors, beside the usual g++ build: code that only one compiler
# accepts (a g++ extension, a clang-only warning) shows up here, not on a
# player's machine. Not part of ./test.sh; run it before merging compiler-
# sensitive changes. Extra arguments go to the build (for example a --target).
#   HALVARON_CLANG_BUILD  build folder (default build-clang)
#   HALVARON_JOBS         parallel compile jobs (default: all cores)
set -euo pipefail
cd "$(dirname "$0")/.."
HALVARON_NEED_CLANG=1 ./scripts/install-deps.sh
build=${HALVARON_CLANG_BUILD:-build-clang}
jobs=${HALVARON_JOBS:-$(nproc)}
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DHALVARON_WERROR=ON >/dev/null
cmake --build "$build" -j "$jobs" "$@"
