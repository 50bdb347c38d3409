#!/usr/bin/env bash
# Builds the game (optimised) and its asset archive, and starts it. Without a
# display it starts one under Xvfb.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
build=build-release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DHALVARON_TESTS=OFF >/dev/null
# The program and, beside it, the asset archive it reads.
cmake --build "$build" -j "$(nproc)" --target halvaron assets
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24" "./$build/halvaron" "$@"
fi
exec "./$build/halvaron" "$@"
