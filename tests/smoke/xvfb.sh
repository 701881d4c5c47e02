# An X display of its own for the window tests and benchmarks; sourced.
#
# xvfb_start NAME DIR: starts Xvfb on a free display (Xvfb picks the number
# and writes it to fd 3) with a 1280x1024 screen in 24-bit colour, its log in
# DIR/xvfb.log, waits up to 10 seconds for it and exports DISPLAY. When it
# does not come up, prints "NAME: Xvfb did not start" and the log, and
# returns 1. xvfb_stop ends it; the caller's EXIT trap calls it.
xvfb_pid=
xvfb_start() {
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$2/display" 2>"$2/xvfb.log" &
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
