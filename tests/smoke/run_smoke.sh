#!/bin/sh
# Smoke test of the real SDL window: starts orvandel under Xvfb in a copy of
# the runtime directory, takes a screenshot, checks that the desktop colour
# shows, then leaves with Esc (and Enter for the exit question, whose beep
# opens the speaker) and expects exit status 0 and nothing on stderr, also
# on a machine without a sound device. Exits 77 (skipped) only when Xvfb is
# not installed.
#
# usage: run_smoke.sh ORVANDEL RUNTIME_DIR CHECKER.py
set -u
binary=$1
runtime=$2
checker=$3

. "$(dirname "$0")/xvfb.sh"
window_tools smoke Xvfb xdotool xwd python3
window_session smoke

cp -R "$runtime/." "$work/run" || { echo "smoke: cannot copy $runtime"; exit 1; }

xvfb_start smoke "$work" || exit 1

mkdir -p "$work/home"
# C: and the home in the scratch directory.
(cd "$work/run" && exec env HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" \
  XDG_DATA_HOME="$work/home/.local/share" "$binary" --scale 1 --drive "C=$work") \
  >"$work/out.log" 2>"$work/err.log" &
app_pid=$!

window=$(timeout 15 xdotool search --sync --onlyvisible --name '^Orvandel' 2>/dev/null | head -n 1)
if [ -z "$window" ]; then
  echo "smoke: no Orvandel window appeared"; cat "$work/err.log"; exit 1
fi
xdotool windowfocus --sync "$window" 2>/dev/null || true
sleep 2  # start-up paints the desktop

xwd -silent -id "$window" >"$work/shot.xwd" || { echo "smoke: xwd failed"; exit 1; }
python3 "$checker" "$work/shot.xwd" "$work/run/setup.ini" || { cat "$work/err.log"; exit 1; }

if ! window_quit; then
  echo "smoke: orvandel did not exit after Esc, Enter"; cat "$work/err.log"; exit 1
fi
if [ "$status" -ne 0 ]; then
  echo "smoke: exit status $status, expected 0"; cat "$work/err.log"; exit 1
fi
if [ -s "$work/err.log" ]; then
  echo "smoke: the window's run wrote on stderr:"; cat "$work/err.log"; exit 1
fi
echo "smoke: desktop shown, exit status 0, stderr empty"
exit 0
