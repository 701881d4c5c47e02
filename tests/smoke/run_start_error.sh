#!/bin/sh
# A start that fails in a windowed run: a bad line in the configuration file
# shows its message in a window of its own ("Orvandel cannot start"), the
# program waits until that is closed, then ends with status 2 and the same
# message on stderr. The same start with --headless shows no window and
# ends at once. Exits 77 (skipped) only when Xvfb is not installed.
#
# usage: run_start_error.sh ORVANDEL RUNTIME_DIR
set -u
binary=$1
runtime=$2

. "$(dirname "$0")/xvfb.sh"
window_tools start-error Xvfb xdotool
window_session start-error
fail() {
  echo "start-error: $*"
  cat "$work/err.log" 2>/dev/null
  exit 1
}

cp -R "$runtime/." "$work/run" || fail "cannot copy $runtime"
mkdir -p "$work/home"
printf 'scale = 2\nzoom = 2\n' >"$work/bad.conf"
xvfb_start start-error "$work" || exit 1

# Every drive and the home in the scratch directory. xdotool reads a title
# from WM_NAME, which SDL writes in the locale's encoding: plain text in C.
run() {
  (cd "$work/run" && exec env LC_ALL=C HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" \
    XDG_DATA_HOME="$work/home/.local/share" "$binary" --conf "$work/bad.conf" --drive "C=$work" "$@") \
    >"$work/out.log" 2>"$work/err.log" &
  app_pid=$!
}

# Waits up to 10 seconds for the program to end (else fails with "$1") and
# leaves its exit status in $status.
wait_end() {
  i=0
  while kill -0 "$app_pid" 2>/dev/null && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
  kill -0 "$app_pid" 2>/dev/null && fail "$1"
  wait "$app_pid"
  status=$?
  app_pid=
}

run --headless
wait_end "a headless start with a bad configuration did not end"
[ "$status" -eq 2 ] || fail "headless: exit status $status, expected 2"
[ -z "$(xdotool search --name '^Orvandel' 2>/dev/null)" ] || fail "a headless start showed a window"

run
window=$(timeout 15 xdotool search --sync --onlyvisible --name '^Orvandel cannot start$' 2>/dev/null | head -n 1)
[ -n "$window" ] || fail "no window titled 'Orvandel cannot start' appeared"
sleep 1
kill -0 "$app_pid" 2>/dev/null || fail "the program ended while its message was up"
xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool key --window "$window" Return
wait_end "the program did not end when its message window was closed"
[ "$status" -eq 2 ] || fail "exit status $status, expected 2"
grep -q "bad.conf:2: unknown key 'zoom'" "$work/err.log" || fail "stderr does not name the file and line"
echo "start-error: message window shown, exit status 2; none headless"
exit 0
