#!/usr/bin/env bash
# Builds the tests with clang, AddressSanitizer and UndefinedBehaviorSanitizer (warnings
# are errors; the benchmarks are compiled too, not run) and runs all of them with
# ctest on an Xvfb display of its own, so GL tests get a real Mesa context;
# then the Windows leg (scripts/build-windows.sh).
# Extra arguments go to both ctest runs (for example: ./test.sh -L gl,
# ./test.sh -R ValTree, ./test.sh -R '^win32').
set -euo pipefail
cd "$(dirname "$0")"
HALVARON_NEED_CLANG=1 ./scripts/install-deps.sh
# Includes across engine folders follow the table in CONTRIBUTING.md.
python3 scripts/check-includes.py
build=${HALVARON_TEST_BUILD:-build-test}
jobs=$(nproc)
# clang compiles the sanitized test build in about a third of g++'s CPU time
# (README, "Build time"); ./run.sh builds the players' program with g++, so
# both compilers see every change.
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DHALVARON_SANITIZE=ON -DHALVARON_WERROR=ON >/dev/null
cmake --build "$build" -j "$jobs"
# Mesa's software rasteriser: the same pixels on every machine.
export LIBGL_ALWAYS_SOFTWARE=1
# Its compiled shaders are kept in one cache inside the build tree, which
# every test program and game the suite starts shares: compiling them again
# in each of the suite's processes was about half of a game start's time.
case $build in
  /*) export MESA_SHADER_CACHE_DIR="$build/mesa-shader-cache" ;;
  *) export MESA_SHADER_CACHE_DIR="$PWD/$build/mesa-shader-cache" ;;
esac
# One test more than there are cores: the smoke tests spend much of their
# time waiting on the game's clock (a title's music, an intro's lines), and
# on two cores a third test keeps the cores busy meanwhile (README, "Build
# time"). A failed test fails the run: no test runs twice.
./scripts/with-xvfb.sh ctest --test-dir "$build" --output-on-failure -j "$((jobs + 1))" --timeout 300 "$@"
# Then the Windows leg (README, "The Windows build"): the same sources
# cross-built for Windows, their tests run under Wine and chosen by the same
# arguments; the archive it ships comes from this build's asset tool. About
# 12 to 14 minutes on two cores with nothing cached, 4 with the libraries cached.
# HALVARON_SKIP_WINDOWS=1 leaves it out.
if [ "${HALVARON_SKIP_WINDOWS:-0}" = 1 ]; then
  echo "test: the Windows leg is left out (HALVARON_SKIP_WINDOWS=1)"
else
  HALVARON_TEST_BUILD="$build" ./scripts/build-windows.sh "$@"
fi
