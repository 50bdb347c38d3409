#!/usr/bin/env bash
# Runs a command on an X display of its own: an Xvfb on a free display number,
# kept up for the whole command (-noreset: the server does not reset when its
# last client leaves, so programs run one after another all find it), and
# stopped afterwards. Returns the command's own status.
# Key repeat is off (-r): a key held by a test past the repeat delay, as
# happens on a loaded machine, would otherwise arrive as a second stroke
# whenever the window system's repeat pairs reach the game apart.
# HALVARON_XVFB_SCREEN sets the screen (default 1920x1080x24).
# Usage: scripts/with-xvfb.sh command [arguments...]
set -euo pipefail
if [ $# -eq 0 ]; then
  echo "usage: $0 command [arguments...]" >&2
  exit 2
fi

# Xvfb runs in a session of its own, so Ctrl-C reaches only this script, which
# hands the request to the command as SIGTERM, waits for it to finish and
# only then stops the X server.
displayfile=$(mktemp)
setsid Xvfb -displayfd 9 -screen 0 "${HALVARON_XVFB_SCREEN:-1920x1080x24}" -nolisten tcp -noreset -r 9>"$displayfile" 2>/dev/null &
xvfb=$!
stop_xvfb() {
  kill -TERM "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  rm -f "$displayfile"
}
# Up to a minute: beside a full suite and other builds, a server took more
# than ten seconds to say its number, and the test it served failed unstarted.
for _ in $(seq 600); do
  [ -s "$displayfile" ] && break
  if ! kill -0 "$xvfb" 2>/dev/null; then
    echo "with-xvfb: Xvfb did not start" >&2
    rm -f "$displayfile"
    exit 1
  fi
  sleep 0.1
done
if [ ! -s "$displayfile" ]; then
  echo "with-xvfb: Xvfb gave no display number" >&2
  stop_xvfb
  exit 1
fi
export DISPLAY=":$(head -n1 "$displayfile")"

"$@" &
child=$!
trap 'kill -TERM "$child" 2>/dev/null || true' INT TERM
status=0
# wait returns early when a trapped signal arrives: wait again until the
# command itself has ended.
while kill -0 "$child" 2>/dev/null; do
  wait "$child" && status=0 || status=$?
done
trap - INT TERM
stop_xvfb
exit "$status"
