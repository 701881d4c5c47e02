#!/bin/sh
# A full repaint of the SDL window at 1920x1080: runs the window benchmark
# (bench/window_bench.cpp) on a 1920x1080 Xvfb display of its own, the window
# covering the display, through SDL's software renderer and through OpenGL
# (Mesa's llvmpipe under Xvfb). Reports the time per repaint.
#
# usage: measure_repaint.sh ORV_BENCH [REPETITIONS]   (default 5)
set -u
bench=$(realpath "$1")
repetitions=${2:-5}

command -v Xvfb >/dev/null 2>&1 || { echo "measure_repaint: Xvfb is not installed"; exit 77; }
. "$(dirname "$0")/../../tests/smoke/xvfb.sh"
window_session repaint
xvfb_screen=1920x1080x24
xvfb_start measure_repaint "$work" || exit 1
cd "$work" && ORVANDEL_BENCH_WINDOW=1 "$bench" --benchmark_filter=WindowRepaint \
  --benchmark_repetitions="$repetitions" --benchmark_report_aggregates_only=true
