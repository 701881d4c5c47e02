#!/bin/sh
# Whole-process cost of the text viewer's load, beside `wc -l` of the same
# file measured in the same run: a run that opens the file manager, selects
# a file of LINES lines of 40 characters (16 000 by default, 656 KB) and
# views it, less the same run without the View. Times are medians of RUNS
# runs (default 5).
#
# usage: measure_viewer.sh ORVANDEL RUNTIME_DIR [LINES [RUNS]]
set -u
binary=$(realpath "$1")  # the runs start in their own directory
runtime=$2
lines=${3:-16000}
runs=${4:-5}

work=$(mktemp -d "${TMPDIR:-/tmp}/orvandel-viewer-XXXXXX")
trap 'rm -rf "$work"' EXIT
cp -R "$runtime/." "$work/run"
mkdir -p "$work/run/VIEWDIR"
awk -v n="$lines" 'BEGIN { for (i = 0; i < n; i++) printf "%039d%c\n", i, 97 + i % 26 }' \
  >"$work/run/VIEWDIR/BIG.TXT"
. "$(dirname "$0")/../lib.sh"

# script NAME VIEW: the file manager on VIEWDIR\, its third row (BIG.TXT)
# selected, viewed when VIEW is set; Esc and Enter leave the shell.
script() {
  {
    file_manager_on BACKSPACE VIEWDIR
    echo 'key DOWN'
    echo 'key DOWN'
    echo 'key DOWN'
    [ -n "$2" ] && echo 'key v'
    echo 'wait 5'
    echo 'key ESC'
    echo 'key ENTER'
  } >"$work/$1.txt"
}
script plain ""
script view yes

sandbox_home
run() { (cd "$work/run" && exec "$binary" --drive "C=$work" --headless --script "$work/$1.txt"); }

(cd "$work/run" && "$binary" --drive "C=$work" --headless --script "$work/view.txt") >/dev/null 2>&1 ||
  { echo "measure_viewer: the viewing run failed"; exit 1; }
wc=$(median_ns wc -l "$work/run/VIEWDIR/BIG.TXT")
plain=$(median_ns run plain)
view=$(median_ns run view)
echo "viewer load of $lines lines: $(ms $((view - plain))) (run $(ms "$view") less $(ms "$plain")); wc -l: $(ms "$wc")"
