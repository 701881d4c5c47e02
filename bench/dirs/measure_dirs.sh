#!/bin/sh
# Whole-process cost of the file manager on big directories, beside `ls -f`
# of the same directory measured in the same run:
#   first page  a run that opens the file manager on a directory of N
#               entries, less the same run on an empty directory; the same
#               for HUGE entries, and for HUGE long names (every one an
#               alias to make)
#   paging      Page Down from the first page to the last in mode 18
#               (5 rows a page), less the run that shows only the first page
#   memory      the resident size of a run that has paged 20 times through
#               a directory of HUGE entries (sampled while the shell waits
#               afterwards) and its peak, beside a run that only starts the
#               shell and leaves
# Times are medians of RUNS runs (default 5).
#
# usage: measure_dirs.sh ORVANDEL RUNTIME_DIR [ENTRIES [PAGED_ENTRIES [RUNS [HUGE]]]]
#        (defaults: 10000 entries for the first page, 10000 for paging,
#        100000 for memory)
set -u
binary=$(realpath "$1")  # the runs start in their own directory
runtime=$2
entries=${3:-10000}
paged=${4:-10000}
runs=${5:-5}
huge=${6:-100000}

work=$(mktemp -d "${TMPDIR:-/tmp}/orvandel-dirs-XXXXXX")
trap 'rm -rf "$work"' EXIT
cp -R "$runtime/." "$work/run"

# N files of valid 8.3 names (no aliases to make), in directory $1.
make_dir() {
  mkdir -p "$1"
  (cd "$1" && awk -v n="$2" 'BEGIN { for (i = 0; i < n; i++) printf "F%07d.TXT\n", i }' |
    xargs touch)
}
make_dir "$work/run/LARGE" "$entries"
make_dir "$work/run/PAGED" "$paged"
mkdir -p "$work/run/EMPTY"
make_dir "$work/run/HUGE" "$huge"
mkdir -p "$work/run/LONG"
(cd "$work/run/LONG" && awk -v n="$huge" 'BEGIN { for (i = 0; i < n; i++) printf "Holiday photo %07d.jpeg%c", i, 0 }' |
  xargs -0 touch)
# A listing is kept only for a directory that has not changed for a while.
sleep 3
. "$(dirname "$0")/../lib.sh"

# script NAME DIR PAGES: open the file manager on DIR, PAGES x Page Down,
# then Esc and Enter leave the shell.
script() {
  {
    file_manager_on BACKSPACE "$2"
    i=0
    while [ "$i" -lt "$3" ]; do echo 'key PGDN'; i=$((i + 1)); done
    echo "wait ${4:-5}"
    echo 'key ESC'
    echo 'key ENTER'
  } >"$work/$1.txt"
}
script empty EMPTY 0
script first LARGE 0
script first_huge HUGE 0
script first_long LONG 0
script paged0 PAGED 0
script paged PAGED $((paged / 5))
script huge HUGE 20 3000000
printf 'key ESC\nkey ENTER\n' >"$work/idle.txt"

sandbox_home
run() { (cd "$work/run" && exec "$binary" --drive "C=$work" --headless --script "$work/$1.txt"); }
peak_kb() {  # peak resident set of one run, in KiB
  (cd "$work/run" && /usr/bin/time -f '%M' "$binary" --drive "C=$work" --headless \
    --script "$work/$1.txt" 2>&1 >/dev/null | tail -1)
}

ls_big=$(median_ns ls -f "$work/run/LARGE")
empty=$(median_ns run empty)
first=$(median_ns run first)
echo "first page of $entries entries: $(ms $((first - empty))) (run $(ms "$first") less $(ms "$empty")); ls -f: $(ms "$ls_big")"
for d in huge long; do
  dir=$(echo "$d" | tr a-z A-Z)
  ls_d=$(median_ns ls -f "$work/run/$dir")
  first_d=$(median_ns run "first_$d")
  echo "first page of $huge entries ($d names): $(ms $((first_d - empty))) (run $(ms "$first_d") less $(ms "$empty")); ls -f: $(ms "$ls_d")"
done
paged0=$(median_ns run paged0)
paging=$(median_ns run paged)
echo "paging $paged entries to the end: $(ms $((paging - paged0)))"
command -v /usr/bin/time >/dev/null 2>&1 || exit 0
# The resident size once the 20 pages are done: sampled until the run ends,
# the last sample taken during its closing wait.
(cd "$work/run" && exec "$binary" --drive "C=$work" --headless --script "$work/huge.txt") >/dev/null 2>&1 &
pid=$!
after=0
while kill -0 "$pid" 2>/dev/null; do
  kb=$(awk '/^VmRSS/ { print $2 }' "/proc/$pid/status" 2>/dev/null)
  [ -n "$kb" ] && after=$kb
  sleep 0.05
done
echo "memory: 20 pages of $huge entries $after KiB after (peak $(peak_kb huge) KiB), idle shell $(peak_kb idle) KiB"
