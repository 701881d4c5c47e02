# Timing helpers of the whole-process measurements; sourced. They use $work
# (a scratch directory) and $runs (how many runs a median takes).
now_ns() { date +%s%N; }
# median_ns CMD...: the median wall time of $runs runs, in nanoseconds.
median_ns() { median_ns_after : "$@"; }
# median_ns_after PREP CMD...: the same, with PREP run untimed before each
# run (to undo what the run before left).
median_ns_after() {
  prep=$1
  shift
  i=0
  : >"$work/times"
  while [ "$i" -lt "$runs" ]; do
    $prep
    t0=$(now_ns)
    "$@" >/dev/null 2>&1
    t1=$(now_ns)
    echo $((t1 - t0)) >>"$work/times"
    i=$((i + 1))
  done
  sort -n "$work/times" | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'
}
# sandbox_home: HOME and the XDG directories in $work/home, away from the
# user's own. The program gets --drive C=$work besides: the default C: is
# the host root.
sandbox_home() {
  export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
    XDG_CACHE_HOME="$work/home/.cache" XDG_STATE_HOME="$work/home/.local/state"
  mkdir -p "$HOME"
}
ms() { awk -v ns="$1" 'BEGIN { printf "%.1f ms", ns / 1e6 }'; }
# file_manager_on EDIT DIR: script lines that open the file manager (the
# desktop's second item) and enter DIR\ in its directory field after the
# key EDIT (END: DIR under C:'s root; BACKSPACE: under the shell's own
# directory); without DIR, that directory itself.
file_manager_on() {
  echo 'clock "2005-12-31 12:00:00"'
  echo 'wait 10'
  echo 'key RIGHT'
  echo 'key ENTER'
  echo 'wait 5'
  echo 'key d'
  echo "key $1"
  [ -n "$2" ] && echo "type \"$2\\\""
  echo 'key ENTER'
  echo 'wait 5'
}
