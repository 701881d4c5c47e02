#!/usr/bin/env bash
# The second stage of the test run: the whole suite (shell, companions, tests,
# fuzz targets and random-input runs) built with AddressSanitizer and
# UndefinedBehaviorSanitizer into build-sanitize/ and run. Clang is used when
# it is installed, which also builds the fuzz targets with libFuzzer; GCC
# builds the same stage without them (their seed corpora still replay).
#
# Every sanitizer report goes to build-sanitize/sanitizer-logs/, also those of
# programs the tests start on a pseudo-terminal (whose own output nobody
# reads); any report there fails the stage, printed in full.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-sanitize

compilers=()
if command -v clang >/dev/null && command -v clang++ >/dev/null; then
  compilers=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANDEL_SANITIZE=ON \
  "${compilers[@]}"
cmake --build "$build" --parallel "$(nproc)"

logs="$PWD/$build/sanitizer-logs"
rm -rf "$logs"
mkdir -p "$logs"
export ASAN_OPTIONS="log_path=$logs/report:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="log_path=$logs/report:print_stacktrace=1:halt_on_error=1"

status=0
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" --timeout 300 || status=$?
# What the fuzz targets and the random-input runs did, for the record.
grep -h -E "^(fuzz_|random_inputs).* (executions|runs)" "$build/Testing/Temporary/LastTest.log" || true
if compgen -G "$logs/*" >/dev/null; then
  echo "sanitizer reports:"
  for report in "$logs"/*; do
    echo "==== $report"
    cat "$report"
  done
  status=1
fi
exit "$status"
