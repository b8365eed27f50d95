#!/usr/bin/env bash
# The processor time of an untouched main window in a real X11 window: starts
# Kormix under Xvfb on a copy of the built program folder (the starter
# database), lets it settle, then measures its user + system time over a span
# of seconds and prints it as a share of one core.
#
#   bench/idle_cpu.sh [build folder] [seconds]     (defaults: build, 20)
#
# Uses perf stat's task-clock when perf can count, else /proc/<pid>/stat.
# Needs xvfb-run (package xvfb).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
seconds=${2:-20}
settle=${KX_IDLE_SETTLE:-6}
[ -x "$build/app/Kormix" ] || { echo "no program in $build/app: build first" >&2; exit 1; }
command -v xvfb-run >/dev/null || { echo "xvfb-run is missing (apt-get install xvfb)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/kx_idle.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp -r "$build/app" "$work/app"
mkdir -p "$work/config"

XDG_CONFIG_HOME="$work/config" xvfb-run -a -s "-screen 0 1920x1080x24" \
  bash -s "$work/app/Kormix" "$seconds" "$settle" <<'INNER'
set -euo pipefail
program=$1 seconds=$2 settle=$3
"$program" >/dev/null 2>&1 &
pid=$!
sleep "$settle"
kill -0 "$pid" 2>/dev/null || { echo "Kormix ended before the measurement" >&2; exit 1; }
ticks=$(getconf CLK_TCK)
cpu() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; } # utime + stime, in clock ticks
method=proc
if perf stat -e task-clock -p "$pid" -- true >/dev/null 2>&1; then method=perf; fi
if [ "$method" = perf ]; then
  ms=$(perf stat -x, -e task-clock -p "$pid" -- sleep "$seconds" 2>&1 >/dev/null | awk -F, '/task-clock/ { print $1 }')
else
  before=$(cpu); sleep "$seconds"; after=$(cpu)
  ms=$(awk -v a="$after" -v b="$before" -v t="$ticks" 'BEGIN { print (a - b) * 1000 / t }')
fi
kill "$pid"
wait "$pid" 2>/dev/null || true
awk -v ms="$ms" -v s="$seconds" -v m="$method" \
  'BEGIN { printf "idle window: %.1f ms of processor time in %d s = %.3f %% of one core (%s)\n", ms, s, ms / (s * 10), m }'
INNER
