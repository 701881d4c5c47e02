#!/bin/sh
# CPU cost of the shell while a program it started sleeps waiting for a key:
# a host program WAITKEY (`read`) is started from the Run dialog, then the
# shell's CPU time (all its threads, from /proc/PID/task/*/schedstat) is
# taken over SECONDS, once in the SDL window under Xvfb (keys typed with
# xdotool) and once headless under a script. Reports each as a share of one core; the goal is under
# 0.5%.
#
# usage: measure_program_wait.sh ORVANDEL RUNTIME_DIR [SECONDS]   (default 10)
set -u
binary=$(realpath "$1")
runtime=$(realpath "$2")
seconds=${3:-10}

. "$(dirname "$0")/../../tests/smoke/xvfb.sh"
window_session wait
cp -R "$runtime/." "$work/run"
printf '#!/bin/sh\nread answer\n' > "$work/run/WAITKEY"
chmod +x "$work/run/WAITKEY"

cpu_ns() {  # time on a CPU of all the process's threads, in nanoseconds
  cat /proc/"$app_pid"/task/*/schedstat 2>/dev/null | awk '{ t += $1 } END { printf "%.0f", t }'
}
share() {  # nanoseconds over $seconds as a percentage of one core
  awk -v ns="$1" -v s="$seconds" 'BEGIN { printf "%.2f%%", ns / (s * 1e7) }'
}
measure() {  # waits for WAITKEY under the shell, then measures
  i=0
  while ! pgrep -P "$app_pid" -x WAITKEY >/dev/null && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
  pgrep -P "$app_pid" -x WAITKEY >/dev/null || { echo "WAITKEY did not start"; return 1; }
  sleep 1
  before=$(cpu_ns)
  sleep "$seconds"
  after=$(cpu_ns)
  share $((after - before))
}

# Headless, scripted: `wait` polls while the program sleeps (30 ms each).
polls=$(( (seconds + 3) * 33 ))
cat > "$work/script.txt" <<SCRIPT
wait 10
key ENTER
key p
type "WAITKEY"
key ENTER
wait $polls
key x
key ENTER
wait 10
key SPACE
wait 10
key ALT+F4
wait 5
key ESC
key ENTER
SCRIPT
(cd "$work/run" && exec "$binary" --drive "C=$work" --headless --script "$work/script.txt") >/dev/null 2>&1 &
app_pid=$!
echo "scripted, headless: $(measure) of one core over ${seconds} s"
wait "$app_pid"
app_pid=

if command -v Xvfb >/dev/null 2>&1 && command -v xdotool >/dev/null 2>&1; then
  xvfb_start measure_program_wait "$work" || exit 1
  (cd "$work/run" && exec "$binary" --drive "C=$work") >/dev/null 2>&1 &
  app_pid=$!
  sleep 2
  window=$(xdotool search --pid "$app_pid" | head -1)
  xdotool windowactivate "$window" 2>/dev/null
  sleep 0.5
  xdotool key Return; sleep 0.5; xdotool key p; xdotool type WAITKEY; xdotool key Return
  echo "window: $(measure) of one core over ${seconds} s"
  xdotool key x Return; sleep 0.5; xdotool key space; sleep 0.5
  xdotool key Escape; sleep 0.5; xdotool key Return; sleep 1
else
  echo "window: not measured (Xvfb or xdotool missing)"
fi
