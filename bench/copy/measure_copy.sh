#!/bin/sh
# Whole-process cost of the file manager's copies, beside `cp` and `cp -r`
# of the same files measured in the same run:
#   paste   a run that copies a file of MIB MiB (1024 by default) and pastes
#           it into another directory, less the same run without the paste
#   xcopy   a run that copies a directory of FILES files of 1000 bytes
#           (2000 by default) and pastes it (XCOPY on the text screen), less
#           the same run without the paste
# Before every run, the yardsticks' too, what the one before copied is
# deleted, untimed.
# The shell runs with C: mapped to a scratch directory, HOME and the XDG
# directories beside it. Times are medians of RUNS runs (default 5).
#
# usage: measure_copy.sh ORVANDEL RUNTIME_DIR [MIB [FILES [RUNS]]]
set -u
binary=$(realpath "$1")
runtime=$2
mib=${3:-1024}
files=${4:-2000}
runs=${5:-5}

work=$(mktemp -d "${TMPDIR:-/tmp}/orvandel-copy-XXXXXX")
trap 'rm -rf "$work"' EXIT
c=$work/c
mkdir -p "$c/BIG" "$c/OUT" "$c/SRC/TREE" "$c/DEST"
cp -R "$runtime/." "$c/RUN"  # on C:, where the shell finds XCOPY
head -c $((mib * 1048576)) /dev/urandom >"$c/BIG/BIG.BIN"
(cd "$c/SRC/TREE" && awk -v n="$files" 'BEGIN { for (i = 0; i < n; i++) printf "F%07d.TXT\n", i }' |
  while read -r name; do head -c 1000 /dev/urandom >"$name"; done)
. "$(dirname "$0")/../lib.sh"

# script NAME DIR TARGET PASTE...: the file manager on DIR, its third row
# copied, TARGET made the directory and, with PASTE, the keys that paste
# there; Esc and Enter leave the shell.
script() {
  name=$1 dir=$2 target=$3
  shift 3
  {
    file_manager_on END "$dir"
    echo 'key DOWN'
    echo 'key DOWN'
    echo 'key DOWN'
    echo 'wait 5'
    echo 'key CTRL+C'
    # The field holds "\DIR\": emptied from the front, the target typed.
    echo 'key d'
    echo 'key HOME'
    i=0
    while [ "$i" -lt $((${#dir} + 2)) ]; do echo 'key DEL'; i=$((i + 1)); done
    echo "type \"\\$target\\\""
    echo 'key ENTER'
    echo 'wait 5'
    for key in "$@"; do
      echo "key $key"
      echo 'wait 5'
    done
    echo 'key ESC'
    echo 'key ENTER'
  } >"$work/$name.txt"
}
script paste BIG OUT CTRL+V
script paste0 BIG OUT
script xcopy SRC DEST CTRL+V ENTER
script xcopy0 SRC DEST

sandbox_home
shell() { (cd "$c" && exec "$binary" --headless --runtime "$c/RUN" --drive "C=$c" --script "$work/$1.txt"); }
undo_paste() { rm -f "$c/OUT/BIG.BIN"; }
undo_xcopy() { rm -rf "$c/DEST/TREE"; }

undo_paste
shell paste >/dev/null 2>&1 && cmp -s "$c/BIG/BIG.BIN" "$c/OUT/BIG.BIN" ||
  { echo "measure_copy: the paste run did not copy the file"; exit 1; }
shell xcopy >/dev/null 2>&1 && [ "$(ls "$c/DEST/TREE" | wc -l)" -eq "$files" ] ||
  { echo "measure_copy: the XCOPY run did not copy the directory"; exit 1; }

cp_ns=$(median_ns_after undo_paste cp "$c/BIG/BIG.BIN" "$c/OUT/BIG.BIN")
paste0=$(median_ns_after undo_paste shell paste0)
paste=$(median_ns_after undo_paste shell paste)
echo "paste of $mib MiB: $(ms $((paste - paste0))) (run $(ms "$paste") less $(ms "$paste0")); cp: $(ms "$cp_ns")"
cp_r=$(median_ns_after undo_xcopy cp -r "$c/SRC/TREE" "$c/DEST/TREE")
xcopy0=$(median_ns_after undo_xcopy shell xcopy0)
xcopy=$(median_ns_after undo_xcopy shell xcopy)
echo "XCOPY of $files files: $(ms $((xcopy - xcopy0))) (run $(ms "$xcopy") less $(ms "$xcopy0")); cp -r: $(ms "$cp_r")"
