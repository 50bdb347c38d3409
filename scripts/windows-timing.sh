# Sourced by the Windows build's scripts: timed LABEL COMMAND... runs the
# command and says how long it took on the stderr the script started with
# (fd 3, so a command's own output sent to a log does not take the line
# along), keeping the command's status. Under set -e a failing command ends
# the script as it would untimed, unless the caller tests the status. The
# leg has a time budget on two cores: its log shows which steps spend it.
exec 3>&2
timed() {
  local label=$1 start status
  shift
  start=$(date +%s.%N)
  "$@"
  status=$?
  awk -v who="${timing_prefix:-windows}" -v what="$label" -v a="$start" -v b="$(date +%s.%N)" \
    'BEGIN { printf "%s: %s: %.1f s\n", who, what, b - a }' >&3
  return $status
}
