#!/bin/sh
# The screensaver in the real SDL window under Xvfb: STARS.EXE starts after
# two idle seconds, keeps running while nothing happens (a mode change alone
# is not input), and ends on Shift alone, and again on pointer motion; the
# shell's desktop comes back each time. Exits 77 (skipped) only when Xvfb
# is not installed.
#
# usage: run_saver.sh ORVANDEL RUNTIME_DIR XWD_PIXELS.py
set -u
binary=$1
runtime=$2
pixels=$3

. "$(dirname "$0")/xvfb.sh"
window_tools saver Xvfb xdotool xwd xwininfo python3
window_session saver
fail() {
  echo "saver: $*"
  cat "$work/out.log" 2>/dev/null
  exit 1
}

cp -R "$runtime/." "$work/run" || fail "cannot copy $runtime"
# 640x480, desktop colour 3, two idle seconds, STARS.EXE.
printf '50\r\n1\r\n8\r\n15\r\n7\r\n7\r\n1\r\n8\r\n15\r\n0\r\n15\r\n8\r\n3\r\n15\r\n0\r\n15\r\n11\r\n0\r\n15\r\n8\r\n1\r\n2\r\nSTARS.EXE\r\n' \
  >"$work/run/setup.ini"

xvfb_start saver "$work" || exit 1

(cd "$work/run" && exec "$binary" --drive "C=$work" --scale 1) >"$work/out.log" 2>&1 &
app_pid=$!
window=$(timeout 15 xdotool search --sync --onlyvisible --name '^Orvandel' 2>/dev/null | head -n 1)
[ -n "$window" ] || fail "no Orvandel window appeared"
xdotool windowfocus --sync "$window" 2>/dev/null || true
# The pointer over the picture, away from the points looked at.
xdotool mousemove --window "$window" 100 400

# expect WHAT CHECK...: window screenshots until every CHECK holds, for at
# most 15 seconds.
expect() {
  what=$1
  shift
  tries=0
  until xwd -silent -id "$window" >"$work/shot.xwd" &&
        python3 "$pixels" "$work/shot.xwd" "$@" >"$work/check.log" 2>&1; do
    tries=$((tries + 1))
    if [ $tries -ge 75 ]; then
      cat "$work/check.log"
      fail "$what: the picture is not as expected"
    fi
    sleep 0.2
  done
}

desktop=00aaaa
# The text screen of the stars: black where the desktop was.
stars="a=300,240,!$desktop b=20,300,!$desktop c=600,100,!$desktop"

expect "the stars" $stars
sleep 1.5
expect "the stars a while later" $stars
xdotool key shift
expect "the desktop after Shift" a=300,240,$desktop b=20,300,$desktop
expect "the stars again" $stars
sleep 1
expect "the stars a while later again" $stars
xdotool mousemove --window "$window" 120 410
expect "the desktop after motion" a=300,240,$desktop b=20,300,$desktop
echo "saver: the stars end on Shift alone and on motion, and the desktop comes back"
exit 0
