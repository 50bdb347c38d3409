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

# No display: an Xvfb of our own on a free display number. It runs in a
# session of its own, so Ctrl-C reaches only this script, which hands the
# request to the game as SIGTERM, waits for its exit list to finish and
# only then stops the X server.
displayfile=$(mktemp)
setsid Xvfb -displayfd 9 -screen 0 1920x1080x24 -nolisten tcp 9>"$displayfile" 2>/dev/null &
xvfb=$!
stop_xvfb() {
  kill -TERM "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  rm -f "$displayfile"
}
for _ in $(seq 100); do
  [ -s "$displayfile" ] && break
  if ! kill -0 "$xvfb" 2>/dev/null; then
    echo "run.sh: Xvfb did not start" >&2
    rm -f "$displayfile"
    exit 1
  fi
  sleep 0.1
done
if [ ! -s "$displayfile" ]; then
  echo "run.sh: Xvfb gave no display number" >&2
  stop_xvfb
  exit 1
fi
export DISPLAY=":$(head -n1 "$displayfile")"

"$program" "$@" &
game=$!
trap 'kill -TERM "$game" 2>/dev/null || true' INT TERM
status=0
# wait returns early when a trapped signal arrives: wait again until the game
# itself has ended.
while kill -0 "$game" 2>/dev/null; do
  wait "$game" && status=0 || status=$?
done
trap - INT TERM
stop_xvfb
exit "$status"
