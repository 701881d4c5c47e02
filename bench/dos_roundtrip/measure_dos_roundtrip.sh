#!/bin/sh
# The shell's own share of a DOS program's round trip, beside DOSBox alone:
#   with      a headless scripted run that opens a desktop shortcut to
#             QUIT.COM (a .COM that ends at once; no key wait), then leaves
#   without   the same run with the shortcut selected but not opened
#   dosbox    `dosbox QUIT.COM -exit` with the same configuration files
#             (the user's dosbox.conf as the shell writes it, and no window
#             or sound)
#   share     with - without - the engine's own time in that same run: what
#             the shell adds around DOSBox (the scratch drive, the mount
#             namespace, the launcher and the text-screen program inside
#             DOSBox, the screen carried back). DOSBox's own start varies by
#             several milliseconds from run to run, so its time is taken in
#             each run, by a wrapper (--dos-engine) that notes when DOSBox
#             starts and ends; the wrapper's own start counts as the shell's.
# Medians of RUNS runs (default 21). Every drive, HOME and the XDG
# directories are in a scratch directory.
#
# usage: measure_dos_roundtrip.sh ORVANDEL RUNTIME_DIR [RUNS]
set -u
binary=$(realpath "$1")
runtime=$(realpath "$2")
runs=${3:-21}
command -v dosbox >/dev/null 2>&1 || { echo "dosbox is not installed"; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/orvandel-roundtrip-XXXXXX")
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/../lib.sh"
cp -R "$runtime/." "$work/run"
mkdir -p "$work/d" "$work/home" "$work/tmp"
# mov ax, 4C00h; int 21h
printf '\270\000\114\315\041' >"$work/d/QUIT.COM"
# The shortcut comes first on the desktop: Down selects it.
printf 'D:\\QUIT.COM;Quit;20;90;0;\r\n' >"$work/run/DESKTOP/QUIT.LNK"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_CACHE_HOME="$work/home/.cache" XDG_STATE_HOME="$work/home/.local/state" TMPDIR="$work/tmp"

# The wrapper writes on drive D:, which the engine may write (the rest of
# the machine is read-only for it).
{
  echo '#!/bin/sh'
  echo "date +%s%N >'$work/d/START'"
  echo 'dosbox "$@"'
  echo "date +%s%N >'$work/d/END'"
} >"$work/engine.sh"
chmod +x "$work/engine.sh"

script() {
  {
    echo 'clock "2005-12-31 12:00:00"'
    echo 'wait 10'
    echo 'key DOWN'
    [ "$1" = open ] && echo 'key ENTER'
    echo 'wait 10'
    echo 'key ESC'
    echo 'key ENTER'
  } >"$work/$1.txt"
}
script open
script select
shell() {
  (cd "$work/run" && "$binary" --headless --script "$work/$1.txt" --drive C="$work/run" --drive D="$work/d" \
    --dos-engine "$work/engine.sh")
}
# One run first: it writes dosbox.conf, and warms the caches.
shell open >/dev/null 2>&1
[ -f "$XDG_CONFIG_HOME/orvandel/dosbox.conf" ] || { echo "the shell did not start DOSBox"; exit 1; }
printf '[sdl]\nfullscreen=false\noutput=surface\n[mixer]\nnosound=true\n[midi]\nmpu401=none\nmididevice=none\n[speaker]\npcspeaker=false\n' \
  >"$work/headless.cfg"
engine() {
  (cd "$work/d" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy dosbox -conf "$XDG_CONFIG_HOME/orvandel/dosbox.conf" \
    -conf "$work/headless.cfg" QUIT.COM -exit)
}

median() { sort -n "$1" | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
: >"$work/with"
: >"$work/inside"
: >"$work/around"
i=0
while [ "$i" -lt "$runs" ]; do
  rm -f "$work/d/START" "$work/d/END"
  t0=$(now_ns)
  shell open >/dev/null 2>&1
  t1=$(now_ns)
  [ -s "$work/d/END" ] || { echo "DOSBox did not run"; exit 1; }
  engine_ns=$(($(cat "$work/d/END") - $(cat "$work/d/START")))
  echo $((t1 - t0)) >>"$work/with"
  echo "$engine_ns" >>"$work/inside"
  echo $((t1 - t0 - engine_ns)) >>"$work/around"
  i=$((i + 1))
done
without=$(median_ns shell select)
alone=$(median_ns engine)
echo "with the DOS program:      $(ms "$(median "$work/with")")"
echo "  DOSBox inside that run:  $(ms "$(median "$work/inside")")"
echo "without it:                $(ms "$without")"
echo "dosbox QUIT.COM -exit:     $(ms "$alone")"
echo "the shell's share:         $(ms $(($(median "$work/around") - without)))"
