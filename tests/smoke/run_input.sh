#!/bin/sh
# The mouse, the keyboard and fullscreen in the real SDL window under Xvfb,
# with no window manager, driven with xdotool:
#   1. a mode trip 640x480 -> 640x200 -> 640x480 through the control panel's
#      Configuration (a stand-in PREFTOOL.COM that switches setup.ini's mode),
#      with host pointer motion while the smaller mode is up;
#   2. the shell's cursor is drawn under the host pointer afterwards;
#   3. Alt+F3 minimises the control panel and one `xdotool click` (press and
#      release at once) on its slot in the row of minimised windows restores it;
#   4. F11 covers the display with the whole picture, letterboxed; a second
#      F11 gives the window back with the whole picture, not a crop.
# Then Esc and Enter leave with status 0. With a fourth argument, that
# window manager runs on the display first (fullscreen is then its job).
# Exits 77 (skipped) only when Xvfb, or the window manager asked for, is
# not installed.
#
# usage: run_input.sh ORVANDEL RUNTIME_DIR XWD_PIXELS.py [WINDOW_MANAGER]
set -u
binary=$1
runtime=$2
pixels=$3
manager=${4:-}
if [ -n "$manager" ] && ! command -v "$manager" >/dev/null 2>&1; then
  echo "input: $manager is not installed; skipped"; exit 77
fi

. "$(dirname "$0")/xvfb.sh"
window_tools input Xvfb xdotool xwd xwininfo xprop python3
window_session input
# ORV_INPUT_SHOT=FILE keeps the last screenshot of a failing run.
fail() {
  echo "input: $*"
  [ -n "${ORV_INPUT_SHOT:-}" ] && cp "$work/shot.xwd" "$ORV_INPUT_SHOT" 2>/dev/null
  cat "$work/out.log" 2>/dev/null
  exit 1
}

cp -R "$runtime/." "$work/run" || fail "cannot copy $runtime"
window_setup_ini "$work/run/setup.ini"
cat >"$work/run/PREFTOOL.COM" <<'EOS'
#!/bin/sh
# Stand-in for the configuration program: 640x480 (50) <-> 640x200 (6).
first=$(head -n 1 setup.ini | tr -d '\r')
if [ "$first" = 50 ]; then mode=6; else mode=50; fi
{ printf '%s\r\n' "$mode"; tail -n +2 setup.ini; } >setup.new && mv setup.new setup.ini
EOS
chmod +x "$work/run/PREFTOOL.COM"

xvfb_start input "$work" || exit 1
if [ -n "$manager" ]; then
  window_manager_start "input" "$manager" || fail "no window manager"
fi

(cd "$work/run" && exec "$binary" --drive "C=$work" --scale 1) >"$work/out.log" 2>&1 &
app_pid=$!
window=$(timeout 15 xdotool search --sync --onlyvisible --name '^Orvandel' 2>/dev/null | head -n 1)
[ -n "$window" ] || fail "no Orvandel window appeared"
xdotool windowfocus --sync "$window" 2>/dev/null || true

key() { xdotool key --clearmodifiers --delay 150 "$@"; sleep 0.3; }
pointer() { xdotool mousemove --window "$window" "$1" "$2"; sleep 0.3; }
size() { xwininfo -id "$window" | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w "x" h}'; }
# expect WHAT SIZE TARGET CHECK...: screenshots of TARGET (-root or the
# window) until the window has SIZE and every pixel CHECK holds, for at
# most 15 seconds (a slow machine takes its time; a wrong picture fails).
expect() {
  what=$1 want=$2 target=$3
  shift 3
  tries=0
  while :; do
    if [ "$(size)" = "$want" ]; then
      if [ "$target" = -root ]; then
        xwd -silent -root >"$work/shot.xwd"
      else
        xwd -silent -id "$window" >"$work/shot.xwd"
      fi
      python3 "$pixels" "$work/shot.xwd" "$@" >"$work/check.log" 2>&1 && return 0
    fi
    tries=$((tries + 1))
    if [ $tries -ge 75 ]; then
      [ "$(size)" = "$want" ] || fail "$what: the window is $(size), wanted $want"
      cat "$work/check.log"
      fail "$what: the picture is not as expected"
    fi
    sleep 0.2
  done
}

desktop=00aaaa
white=ffffff
grey=555555

expect "start-up" 640x480 window desktop=300,240,$desktop
# 1. Control panel (third desktop item), Configuration: 640x200 in two
# colours (no cyan), after the stand-in's moment on the text screen.
key Right Right Return
key c
expect "640x200" 640x480 window desktop=300,240,!$desktop
sleep 1
pointer 320 100
pointer 330 130
# Configuration again: 640x480.
key c
expect "640x480 again" 640x480 window desktop=300,240,$desktop
# 2. The cursor's hot spot (its top-left pixel, black) under the host pointer.
pointer 200 300
expect "the cursor under the host pointer" 640x480 window \
  hot_spot=200,300,000000 left_of_it=199,300,$desktop above_it=200,299,$desktop

# 3. Minimise the control panel; its slot's light frame edge sits at (4, 450).
# One click, press and release at once, restores it.
key alt+F3
expect "the minimised control panel" 640x480 window slot_frame=4,450,$white
pointer 40 460
xdotool click 1
expect "the control panel restored" 640x480 window slot_gone=4,450,$desktop

# 4. Fullscreen: 1280x960 of picture between black bars of 32 rows. The
# clock's title bar (inactive) at picture (600, 450) shows at (1200, 932).
key F11
expect "fullscreen" 1280x1024 -root top_bar=640,10,000000 bottom_bar=640,1015,000000 \
  desktop=640,500,$desktop clock_title=1200,932,$grey
key F11
expect "windowed again" 640x480 window desktop=300,240,$desktop clock_title=600,450,$grey

window_quit || fail "orvandel did not exit after Esc, Enter"
[ "$status" -eq 0 ] || fail "exit status $status, expected 0"
echo "input: mode trip, click on the minimised row and fullscreen as expected"
exit 0
