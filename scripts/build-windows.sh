#!/usr/bin/env bash
# The Windows build: cross-compiles for 32-bit Windows with Debian's MinGW-w64
# toolchain (cmake/mingw-w64-i686.cmake) into build-windows/ and runs its
# tests under Wine on an 800 x 600 Xvfb screen, in one temporary Wine prefix:
# libgx.dll, the stand-ins' DLLs and Halvaron.exe, which is laid out with its
# archive in build-windows*/game/ (the program in its bin/ folder).
# Where this machine runs no 32-bit programs (a kernel without ia32
# emulation, or no 32-bit Wine), the same sources are built for 64-bit
# Windows instead (build-windows64/) and that build's tests run under 64-bit
# Wine; the 32-bit build is then not made, and the script says why.
# Idempotent: installs only what is missing (scripts/install-deps.sh with
# HALVARON_NEED_WINDOWS=1, or 64 without the 32-bit build's packages where it
# cannot run) and rebuilds only what changed.
# Extra arguments go to ctest. HALVARON_JOBS sets the parallel jobs (default:
# all cores).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/windows-timing.sh
timing_prefix=build-windows
. scripts/wine-env.sh
# Where the kernel is known to run no 32-bit programs, the 32-bit build is
# not made (below), so its packages are not installed.
need=1
if kernel_refuses_32bit; then need=64; fi
timed packages env HALVARON_NEED_WINDOWS=$need ./scripts/install-deps.sh
jobs=${HALVARON_JOBS:-$(nproc)}

# The asset archive and its checksum list that Halvaron.exe ships are made by
# the asset tool of a Linux build of the same source: the one
# HALVARON_HOST_BUILD names (already built); else a Linux build in the clone
# whose asset tool is built (the test suite's, as ./test.sh leaves it, or the
# players' of ./run.sh), brought up to date; else build-windows-host/. A
# second Linux build only for the archive took minutes of the cold leg.
host=${HALVARON_HOST_BUILD:-}
if [ -z "$host" ]; then
  for candidate in "${HALVARON_TEST_BUILD:-build-test}" build-release; do
    if [ -x "$candidate/halvaron_assets" ] && [ -f "$candidate/CMakeCache.txt" ] &&
       ! grep -q '^CMAKE_TOOLCHAIN_FILE:' "$candidate/CMakeCache.txt"; then
      host=$candidate
      timed "host build: assets ($candidate)" cmake --build "$host" -j "$jobs" --target assets
      break
    fi
  done
fi
if [ -z "$host" ]; then
  host="$PWD/build-windows-host"
  timed "host build: configure" cmake -S . -B "$host" -G Ninja -DCMAKE_BUILD_TYPE=Release -DHALVARON_TESTS=OFF >/dev/null
  timed "host build: assets" cmake --build "$host" -j "$jobs" --target assets
fi
host=$(cd "$host" && pwd)

build_for() {  # build folder, architecture
  # The libraries Debian has no MinGW package of, cross-built once.
  HALVARON_WINDOWS_DEPS=$(timed "libraries ($2)" ./scripts/windows-deps.sh "$2" | tail -n1)
  export HALVARON_WINDOWS_DEPS
  timed configure cmake -S . -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHALVARON_WERROR=ON \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-$2.cmake" -DHALVARON_HOST_BUILD="$host" >/dev/null
  # In steps, so the log shows what each costs.
  timed libgx cmake --build "$1" -j "$jobs" --target gx
  if cmake --build "$1" --target help | grep -q '^halvaron:'; then
    timed "the game" cmake --build "$1" -j "$jobs" --target halvaron
  fi
  timed "the tests" cmake --build "$1" -j "$jobs"
}

# A 32-bit build this machine cannot run is not made: its tests would not
# run, and its libraries alone take longer than the rest of the leg.
if wine32_unavailable; then
  echo "build-windows: the 32-bit build is owed here: $wine_env_reason;" \
       "building and testing for 64-bit Windows instead"
  build_for build-windows64 x86_64
  tested=build-windows64
else
  build_for build-windows i686
  tested=build-windows
fi
# Tests chosen by the arguments (./test.sh passes its own): none, no prefix.
if ctest --test-dir "$tested" -N "$@" | grep -q '^Total Tests: 0$'; then
  echo "build-windows: no Windows test matches $*"
  exit 0
fi
# Where Wine cannot run the programs, each test says so and is reported as
# not run (scripts/wine-run.sh exits 77), without a prefix.
if ! wine_env_for "$tested/tests_win32_versioned.exe"; then
  echo "build-windows: the tests cannot run: $wine_env_reason" >&2
  timed tests ./scripts/with-xvfb.sh ctest --test-dir "$tested" --output-on-failure -j "$jobs" --timeout 300 "$@"
  exit 0
fi

# One prefix for the whole run: making one takes longer than the tests.
prefix=$(mktemp -d)
export WINEPREFIX="$prefix"
cleanup() {
  "$WINESERVER" -k 2>/dev/null || true
  rm -rf "$prefix"
}
trap cleanup EXIT
# The prefix is made on the display its programs then run on: a Wine server
# left from another display would wait for it.
HALVARON_XVFB_SCREEN=800x600x24 ./scripts/with-xvfb.sh bash -c \
  '. scripts/windows-timing.sh; timing_prefix=build-windows
   timed "Wine prefix" sh -c "\"\$WINELOADER\" wineboot -i >/dev/null 2>&1 && \"\$WINESERVER\" -w" &&
   timed tests ctest "$@"' ctest \
  --test-dir "$tested" --output-on-failure -j "$jobs" --timeout 300 "$@"
