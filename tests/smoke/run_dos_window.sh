#!/bin/sh
# A DOS program inside the real window under Xvfb: FILL.COM (mode 13h in
# green, then a key) started from the Run dialog, in DOSBox.
#   1. The green fills the window's picture rectangle (2 pixels allowed at
#      the edges) on a screenshot of the whole screen, DOSBox's window is a
#      descendant of ours, and no other top-level window was mapped for it.
#   2. A key typed with xdotool, with no focus command, ends the program;
#      DOSBox's window is gone, the key wait is on the text screen, and the
#      next key goes to the shell: the desktop is back.
#   3. Our window made larger during the run: the program's window keeps
#      its size, centred in the new picture area.
#   4. The same as 1 and 2 in fullscreen (F11), and from the COMMAND.COM
#      prompt.
# Every drive (C: the copy of the runtime directory, D: FILL.COM's), HOME
# and the XDG directories are in the test's scratch directory. Exits 77 (skipped) when Xvfb, DOSBox or the window manager
# asked for is not installed.
#
# usage: run_dos_window.sh ORVANDEL RUNTIME_DIR XWD_PIXELS.py FILL.COM WxH [WINDOW_MANAGER]
set -u
binary=$1
runtime=$2
pixels=$3
fill=$4
screen=$5
manager=${6:-}
name="dos-window $screen${manager:+ $manager}"
if [ -n "$manager" ] && ! command -v "$manager" >/dev/null 2>&1; then
  echo "$name: $manager is not installed; skipped"; exit 77
fi
command -v dosbox >/dev/null 2>&1 || { echo "$name: dosbox is not installed; skipped"; exit 77; }

. "$(dirname "$0")/xvfb.sh"
window_tools "$name" Xvfb xdotool xwd xwininfo xprop python3
window_session dos-window
# DOSBox runs in a session of its own: a failed run ends it here too,
# found by our scratch directory on its command line.
dos_cleanup() {
  for cmdline in /proc/[0-9]*/cmdline; do
    case "$(tr '\0' ' ' 2>/dev/null <"$cmdline")" in
      *dosbox*"$work/"*) pid=${cmdline#/proc/}; kill -9 "${pid%/cmdline}" 2>/dev/null ;;
    esac
  done
  window_cleanup
}
trap dos_cleanup EXIT
fail() {
  echo "$name: $*"
  # What the windows were, for the record.
  [ -n "${window:-}" ] && xwininfo -root -tree 2>/dev/null | grep -i -A1 'orvandel\|dosbox'
  for log in "$work"/tmp/orvandel-dos-*/ENGINE.LOG; do [ -f "$log" ] && grep -v ALSA "$log"; done
  [ -n "${ORV_DOS_SHOT:-}" ] && cp "$work/shot.xwd" "$ORV_DOS_SHOT" 2>/dev/null
  cat "$work/out.log" 2>/dev/null
  exit 1
}

cp -R "$runtime/." "$work/run" || fail "cannot copy $runtime"
window_setup_ini "$work/run/setup.ini"
desktop=00aaaa
mkdir -p "$work/d" "$work/home" "$work/tmp"
cp "$fill" "$work/d/FILL.COM" || fail "cannot copy $fill"

xvfb_start "$name" "$work" "$screen" || exit 1
if [ -n "$manager" ]; then
  window_manager_start "$name" "$manager" || fail "no window manager"
fi

(cd "$work/run" && HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share \
  XDG_CACHE_HOME=$work/home/.cache XDG_STATE_HOME=$work/home/.local/state TMPDIR=$work/tmp \
  exec "$binary" --scale 1 --drive C="$work/run" --drive D="$work/d") >"$work/out.log" 2>&1 &
app_pid=$!
window=
window=$(timeout 15 xdotool search --sync --onlyvisible --name '^Orvandel' 2>/dev/null | head -n 1)
[ -n "$window" ] || fail "no Orvandel window appeared"
xdotool windowfocus --sync "$window" 2>/dev/null || true
sleep 1

key() { xdotool key --clearmodifiers --delay 150 "$@"; sleep 0.3; }
# The top-level windows on view.
mapped_tops() {
  for id in $(xwininfo -root -children | awk '/^ +0x/ {print $1}'); do
    xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable' && echo "$id"
  done | wc -l
}
# The window's picture rectangle on the screen: the largest 4:3 area,
# centred.
picture() {
  eval "$(xwininfo -id "$window" | awk '/Absolute upper-left X/ {print "wx=" $4}
    /Absolute upper-left Y/ {print "wy=" $4} /Width:/ {print "ww=" $2} /Height:/ {print "wh=" $2}')"
  pw=$ww ph=$((ww * 3 / 4))
  [ $ph -gt $wh ] && { ph=$wh; pw=$((wh * 4 / 3)); }
  px=$((wx + (ww - pw) / 2)) py=$((wy + (wh - ph) / 2))
}
# wide WIDTH WHY: waits up to 10 seconds for our window to be WIDTH wide,
# failing with WHY.
wide() {
  tries=0
  picture
  while [ "$ww" -ne "$1" ]; do
    tries=$((tries + 1))
    [ $tries -ge 50 ] && fail "$2 ($ww wide)"
    sleep 0.2
    picture
  done
}
# expect WHAT CHECK...: screenshots of the whole screen until every pixel
# CHECK holds, for at most 30 seconds (DOSBox takes its time on a busy
# machine).
expect() {
  what=$1
  shift
  tries=0
  until xwd -silent -root >"$work/shot.xwd" && python3 "$pixels" "$work/shot.xwd" "$@" >"$work/check.log" 2>&1; do
    tries=$((tries + 1))
    [ $tries -ge 150 ] && { cat "$work/check.log"; fail "$what: the screen is not as expected"; }
    sleep 0.2
  done
}
green=00aa00
# inside: DOSBox's window is in ours, the green fills the picture, and no
# top-level window came with it. Up to 40 seconds: a sanitized build starts
# DOSBox through COMMAND.COM slowly.
inside() {
  what=$1
  tries=0
  until xwininfo -id "$window" -tree | grep -q '"dosbox"'; do
    tries=$((tries + 1))
    [ $tries -ge 200 ] && fail "$what: DOSBox's window never came inside ours"
    sleep 0.2
  done
  picture
  expect "$what" top_left=$((px + 2)),$((py + 2)),$green bottom_right=$((px + pw - 3)),$((py + ph - 3)),$green \
    top_right=$((px + pw - 3)),$((py + 2)),$green middle=$((px + pw / 2)),$((py + ph / 2)),$green
  xwininfo -root -children | grep -q '"dosbox"' && fail "$what: DOSBox has a top-level window of its own"
  [ "$(mapped_tops)" -eq "$tops" ] || fail "$what: another top-level window is on view"
}
# ended: a key (no focus command, the pointer away from the program's
# window, so only the focus takes it there) ends the program; its window is
# gone, and the text screen is ours again (the key wait's, or COMMAND.COM's:
# keys typed before that are dropped with the engine's).
ended() {
  what=$1
  xdotool mousemove 0 0
  xdotool key space
  tries=0
  while xwininfo -root -tree | grep -q '"dosbox"'; do
    tries=$((tries + 1))
    [ $tries -ge 75 ] && fail "$what: the key did not end the program"
    sleep 0.2
  done
  picture
  expect "$what: our text screen" text_screen=$((px + pw / 2)),$((py + ph / 2)),000000
  sleep 0.5
}

tops=$(mapped_tops)
# The Run dialog (the first desktop item): the program field, Enter.
key Return
key p
xdotool type --delay 50 'D:\FILL.COM'
key Return
inside "from the Run dialog"
# Larger: DOSBox's window (the picture's size before) stays centred.
before_w=$pw before_h=$ph
xdotool windowsize "$window" 800 700
tries=0
while :; do
  picture
  at=$(xwininfo -id "$window" -tree | awk '/"dosbox"/ {print $(NF - 1); exit}')
  want="${before_w}x${before_h}+$(((ww - before_w) / 2))+$(((wh - before_h) / 2))"
  [ "$ww" -eq 800 ] && [ "$at" = "$want" ] && break
  tries=$((tries + 1))
  [ $tries -ge 75 ] && fail "resized: DOSBox's window is $at in a ${ww}x$wh window, wanted $want"
  sleep 0.2
done
ended "from the Run dialog"
xdotool windowsize "$window" "$before_w" "$before_h"
wide "$before_w" "the window did not take its size back"
# The key wait, then the next key is the shell's: the desktop is back.
key space
expect "the desktop back" corner=$((px + 4)),$((py + ph - 40)),$desktop

# Fullscreen: the dialog is still open; its program field, Enter, runs the
# program again.
key F11
wide "${screen%x*}" "F11 did not cover the screen"
sleep 1  # the shell sees its new size
key p
key Return
inside "in fullscreen"
ended "in fullscreen"
key space
key F11
sleep 3  # out of fullscreen again, which a window manager takes its time over

# COMMAND.COM's prompt: its DOS program comes inside our window too.
key p
key End
for i in 1 2 3 4 5 6 7 8 9 10 11; do xdotool key BackSpace; done
xdotool type --delay 50 'COMMAND.COM'
key Return
# Its prompt reads what is typed once it runs.
tries=0
until pgrep -P "$app_pid" -x COMMAND.COM >/dev/null; do
  tries=$((tries + 1))
  [ $tries -ge 75 ] && fail "COMMAND.COM did not start"
  sleep 0.2
done
sleep 1
xdotool type --delay 50 'D:\FILL.COM'
key Return
inside "from the COMMAND.COM prompt"
ended "from the COMMAND.COM prompt"
sleep 1
xdotool type --delay 50 'exit'
key Return
key space
picture
expect "the desktop after COMMAND.COM" corner=$((px + 4)),$((py + ph - 40)),$desktop

window_quit || fail "orvandel did not exit after Esc, Enter"
[ "$status" -eq 0 ] || fail "exit status $status, expected 0"
echo "$name: inside the window, the key, the way back, fullscreen and COMMAND.COM as expected"
exit 0
