#!/bin/sh
# Idle cost of the SDL window: runs orvandel under Xvfb with nothing
# happening and reports the CPU time it used (user + system of all its
# threads, from /proc/PID/task/*/schedstat) over the measured seconds, as a share of one
# core, how often its main thread woke up (voluntary context switches), its
# threads, and its resident size (now and at its peak, VmRSS and VmHWM).
# C: and HOME and the XDG directories are in the scratch directory. Options
# after the seconds go to orvandel (--opengl).
#
# usage: measure_idle.sh ORVANDEL RUNTIME_DIR [SECONDS [OPTION...]]   (default 10)
set -u
binary=$(realpath "$1")  # started from inside the copy of the runtime directory
runtime=$2
seconds=${3:-10}
[ $# -ge 3 ] && shift 3 || shift $#

command -v Xvfb >/dev/null 2>&1 || { echo "measure_idle: Xvfb is not installed"; exit 77; }
. "$(dirname "$0")/../../tests/smoke/xvfb.sh"
window_session idle
cp -R "$runtime/." "$work/run"

xvfb_start measure_idle "$work" || exit 1

(cd "$work/run" && exec "$binary" --drive "C=$work" "$@") >/dev/null 2>&1 &
app_pid=$!
sleep 3  # start-up and the first pictures are not idle time

cpu_ns() {  # time on a CPU of all the process's threads, in nanoseconds
  cat /proc/"$app_pid"/task/*/schedstat 2>/dev/null | awk '{ t += $1 } END { printf "%.0f", t }'
}
wakeups() {  # voluntary context switches of the main thread
  awk '/^voluntary_ctxt_switches/ { print $2 }' "/proc/$app_pid/task/$app_pid/status"
}
before=$(cpu_ns)
woke=$(wakeups)
sleep "$seconds"
after=$(cpu_ns)
woke_after=$(wakeups)
kill -0 "$app_pid" 2>/dev/null || { echo "measure_idle: orvandel ended early"; exit 1; }
threads=$(ls "/proc/$app_pid/task" | wc -l)
kib() { awk -v k="$1" '$1 == k ":" { print $2 }' "/proc/$app_pid/status"; }
rss=$(kib VmRSS)
peak=$(kib VmHWM)
# The OpenGL driver's libraries, if anything loaded them.
gl=$(grep -E 'libGL|libEGL|libgallium|libLLVM|_dri\.so' "/proc/$app_pid/maps" | awk '{ print $6 }' | sort -u | wc -l)
awk -v t=$((after - before)) -v s="$seconds" -v w=$((woke_after - woke)) -v n="$threads" \
  -v rss="$rss" -v peak="$peak" -v gl="$gl" 'BEGIN {
  cpu = t / 1e9
  printf "idle for %d s: %.3f s of CPU, %.2f%% of one core; %.1f wake-ups a second; %d threads; ",
    s, cpu, 100 * cpu / s, w / s, n
  printf "resident %.1f MiB, peak %.1f MiB; %d OpenGL libraries mapped\n", rss / 1024, peak / 1024, gl
}'
