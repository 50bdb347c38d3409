#!/usr/bin/env bash
# Runs a cross-built Windows program under Wine and returns its status.
# Uses the prefix in WINEPREFIX when set (scripts/build-windows.sh makes one
# for its whole test run); otherwise makes a temporary one and removes it
# afterwards. Exits 77 (a test not run) with the reason when Wine cannot run
# the program here; once Wine runs, the program's own status counts.
# Usage: scripts/wine-run.sh program.exe [arguments...]
set -euo pipefail
if [ $# -eq 0 ]; then
  echo "usage: $0 program.exe [arguments...]" >&2
  exit 2
fi
dir=$(dirname "$0")
# shellcheck source=scripts/wine-env.sh
. "$dir/wine-env.sh"
if ! wine_env_for "$1"; then
  echo "wine-run: not run: $wine_env_reason" >&2
  exit 77
fi
own_prefix=""
if [ -z "${WINEPREFIX:-}" ]; then
  own_prefix=$(mktemp -d)
  export WINEPREFIX="$own_prefix"
  "$WINELOADER" wineboot -i >/dev/null 2>&1
  "$WINESERVER" -w
fi
cleanup() {
  if [ -n "$own_prefix" ]; then
    "$WINESERVER" -k 2>/dev/null || true
    rm -rf "$own_prefix"
  fi
}
trap cleanup EXIT
status=0
"$WINELOADER" "$@" || status=$?
exit "$status"
