#!/usr/bin/env bash
# Runs the fuzz targets longer than the suite does, by hand:
#
#   scripts/fuzz.sh [SECONDS] [NAME...]     (default: 600 seconds, every target)
#
# Uses the sanitizer build (scripts/sanitize.sh makes it; clang is needed for
# libFuzzer). Each target starts from its seed corpus in tests/fuzz/NAME/ and
# keeps what it finds in build-sanitize/tests/fuzz-work/NAME/corpus; a failing
# input is saved in build-sanitize/tests/fuzz-work/NAME/ and named at the end.
# Once the fault is fixed, copy that input into tests/fuzz/NAME/.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-sanitize
seconds=${1:-600}
[ $# -gt 0 ] && shift
if ! grep -q '^ORVANDEL_LIBFUZZER:INTERNAL=1' "$build/CMakeCache.txt" 2>/dev/null; then
  echo "fuzz: no libFuzzer build in $build/; run scripts/sanitize.sh with clang installed" >&2
  exit 2
fi
cmake --build "$build" --parallel "$(nproc)"
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for source in tests/fuzz/*_fuzz.cpp; do
    name=$(basename "$source" _fuzz.cpp)
    names+=("$name")
  done
fi
status=0
for name in "${names[@]}"; do
  seeds="tests/fuzz/$name"
  [ "$name" = font ] && seeds="$seeds|$PWD/$build/runtime/FONTS"
  [ "$name" = icon ] && seeds="$seeds|$PWD/$build/runtime/ICONS"
  cmake -DTARGET="$build/tests/fuzz_$name" -DNAME="$name" -DSEEDS="$seeds" \
    -DWORK="$PWD/$build/tests/fuzz-work/$name" -DSECONDS="$seconds" -P tests/fuzz/run.cmake ||
    status=1
done
exit "$status"
