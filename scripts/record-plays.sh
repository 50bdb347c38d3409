#!/usr/bin/env bash
# Records every plan of assets/recordings/ again with the play tool, on an X
# display of its own: attractN.plan into assets/data/Saves-attractN.txt (the
# title's attract games, packed into the archive), every other NAME.plan into
# assets/recordings/NAME.txt (the playthrough's segments, in name order, each
# also writing NAME.end, the game saved at its end, where the next segment's
# plan starts: "start playthroughNN.end"). Run it after a
# change that moves a recording, and commit the new files with the change.
# Usage: scripts/record-plays.sh [build folder (default build-test)] [plan name...]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-test}
shift || true
tool="$build/halvaron_play"
if [ ! -x "$tool" ]; then
  echo "record-plays: build $tool first (ninja -C $build halvaron_play)" >&2
  exit 2
fi
plans=()
if [ $# -gt 0 ]; then
  for name in "$@"; do plans+=("assets/recordings/${name%.plan}.plan"); done
else
  for plan in assets/recordings/*.plan; do plans+=("$plan"); done
fi
for plan in "${plans[@]}"; do
  name=$(basename "$plan" .plan)
  extra=()
  case "$name" in
    attract[0-9]) out="assets/data/Saves-$name.txt" ;;
    playthrough[0-9]*) out="assets/recordings/$name.txt"; extra=(--end-save "assets/recordings/$name.end") ;;
    *) out="assets/recordings/$name.txt" ;;
  esac
  echo "record-plays: $plan -> $out"
  ./scripts/with-xvfb.sh "$tool" record "$plan" "$out" "${extra[@]}"
done
