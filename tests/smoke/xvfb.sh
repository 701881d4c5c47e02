# An X display of its own for the window tests and benchmarks, and the
# scratch directory and clean-up they share; sourced.
#
# xvfb_start NAME DIR [WxH]: starts Xvfb on a free display (Xvfb picks the
# number and writes it to fd 3) with a screen of WxH (else $xvfb_screen as
# WxHxDEPTH, else 1280x1024) in 24-bit colour, its log in
# DIR/xvfb.log, waits up to 10 seconds for it and exports DISPLAY. When it
# does not come up, prints "NAME: Xvfb did not start" and the log, and
# returns 1. xvfb_stop ends it; the caller's EXIT trap calls it.
xvfb_pid=
xvfb_start() {
  xvfb_size="${xvfb_screen:-1280x1024x24}"
  [ -n "${3:-}" ] && xvfb_size="${3}x24"
  Xvfb -displayfd 3 -screen 0 "$xvfb_size" -nolisten tcp 3>"$2/display" 2>"$2/xvfb.log" &
  xvfb_pid=$!
  xvfb_wait=0
  while [ ! -s "$2/display" ] && [ $xvfb_wait -lt 100 ]; do sleep 0.1; xvfb_wait=$((xvfb_wait + 1)); done
  if [ ! -s "$2/display" ]; then
    echo "$1: Xvfb did not start"
    cat "$2/xvfb.log"
    return 1
  fi
  DISPLAY=:$(cat "$2/display")
  export DISPLAY
}
xvfb_stop() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  xvfb_pid=
}

# window_tools NAME TOOL...: each tool on the PATH, or "NAME: TOOL is missing"
# and exit 1; without Xvfb "NAME: Xvfb is not installed; skipped" and exit 77.
window_tools() {
  window_name=$1
  shift
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      if [ "$tool" = Xvfb ]; then echo "$window_name: Xvfb is not installed; skipped"; exit 77; fi
      echo "$window_name: $tool is missing"; exit 1
    fi
  done
}

# window_session NAME: a scratch directory in $work, with HOME and the XDG
# directories in $work/home; the program runs in $work/run with
# --drive C=$work (the default C: would be the host root). On exit the
# program ($app_pid), a window manager ($wm_pid), the display and $work go.
window_session() {
  work=$(mktemp -d "${TMPDIR:-/tmp}/orvandel-$1-XXXXXX")
  export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
    XDG_CACHE_HOME="$work/home/.cache" XDG_STATE_HOME="$work/home/.local/state"
  mkdir -p "$HOME"
  app_pid=
  wm_pid=
  trap window_cleanup EXIT
}
window_cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
  xvfb_stop
  rm -rf "$work"
}

# window_quit: Esc asks "Exit to dos?", Enter answers with the default [Yes].
# On a slow machine the question may not be up yet when Enter arrives (Enter
# then opens a desktop item instead), so the pair is tried up to three
# times. Returns 1 while the program still runs; else its status is in
# $status and $app_pid is cleared.
window_quit() {
  for attempt in 1 2 3; do
    kill -0 "$app_pid" 2>/dev/null || break
    xdotool key --clearmodifiers Escape
    sleep 1.5
    kill -0 "$app_pid" 2>/dev/null && xdotool key --clearmodifiers Return
    i=0
    while kill -0 "$app_pid" 2>/dev/null && [ $i -lt 50 ]; do sleep 0.1; i=$((i + 1)); done
  done
  kill -0 "$app_pid" 2>/dev/null && return 1
  wait "$app_pid"
  status=$?
  app_pid=
}

# window_manager_start NAME MANAGER: MANAGER on the display (HOME=$work, its
# log in $work/wm.log), its process in $wm_pid, up once it announces itself
# on the root window. Returns 1 with its log when that takes over 10 seconds.
window_manager_start() {
  HOME=$work "$2" >"$work/wm.log" 2>&1 &
  wm_pid=$!
  wm_wait=0
  until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
    wm_wait=$((wm_wait + 1))
    if [ $wm_wait -ge 100 ]; then
      echo "$1: $2 did not come up"
      cat "$work/wm.log"
      return 1
    fi
    sleep 0.1
  done
}

# window_setup_ini FILE: settings of 640x480 in 16 colours, desktop colour 3
# (00aaaa), inactive title bars colour 8, no screensaver.
window_setup_ini() {
  printf '50\r\n1\r\n8\r\n15\r\n7\r\n7\r\n1\r\n8\r\n15\r\n0\r\n15\r\n8\r\n3\r\n15\r\n0\r\n15\r\n11\r\n0\r\n15\r\n8\r\n1\r\n0\r\n\r\n' >"$1"
}
