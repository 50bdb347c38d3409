#!/usr/bin/env bash
# Builds the game (optimised) and its asset archive, and starts it. Without a
# display it starts one under Xvfb.
set -euo pipefail
cd "$(dirname "$0")"
# HALVARON_RUN_PROGRAM runs a program built already (the tests start theirs
# this way) instead of building the release one.
program=${HALVARON_RUN_PROGRAM:-}
if [ -z "$program" ]; then
  ./scripts/install-deps.sh
  build=build-release
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DHALVARON_TESTS=OFF >/dev/null
  # The program and, beside it, the asset archive it reads.
  cmake --build "$build" -j "$(nproc)" --target halvaron assets
  program="./$build/halvaron"
fi
if [ -n "${DISPLAY:-}" ]; then
  exec "$program" "$@"
fi

# No display: an Xvfb of our own for as long as the game runs.
exec ./scripts/with-xvfb.sh "$program" "$@"
