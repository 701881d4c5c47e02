#!/bin/sh
# Idle cost of the SDL window: runs orvandel under Xvfb with nothing
# happening and reports the CPU time it used (user + system, from
# /proc/PID/stat) over the measured seconds, as a share of one core.
# The goal is under 2%.
#
# usage: measure_idle.sh ORVANDEL RUNTIME_DIR [SECONDS]   (default 10)
set -u
binary=$1
runtime=$2
seconds=${3:-10}

command -v Xvfb >/dev/null 2>&1 || { echo "measure_idle: Xvfb is not installed"; exit 77; }
work=$(mktemp -d "${TMPDIR:-/tmp}/orvandel-idle-XXXXXX")
xvfb_pid=
app_pid=
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
cp -R "$runtime/." "$work/run"

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
i=0
while [ ! -s "$work/display" ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
DISPLAY=:$(cat "$work/display")
export DISPLAY

(cd "$work/run" && exec "$binary") >/dev/null 2>&1 &
app_pid=$!
sleep 3  # start-up and the first pictures are not idle time

ticks() {  # utime + stime of the process, in clock ticks
  sed 's/^.*) //' "/proc/$app_pid/stat" | awk '{print $12 + $13}'
}
hz=$(getconf CLK_TCK)
before=$(ticks)
sleep "$seconds"
after=$(ticks)
kill -0 "$app_pid" 2>/dev/null || { echo "measure_idle: orvandel ended early"; exit 1; }
awk -v t=$((after - before)) -v hz="$hz" -v s="$seconds" 'BEGIN {
  cpu = t / hz
  printf "idle for %d s: %.2f s of CPU, %.2f%% of one core\n", s, cpu, 100 * cpu / s
}'
