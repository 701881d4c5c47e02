#!/usr/bin/env bash
# Random-input runs by hand, longer than the suite's:
#
#   scripts/random_runs.sh [RUNS] [SEED]     (default: 200 runs, seed from the time)
#
# Plays generated scripts into the sanitizer build (scripts/sanitize.sh makes
# it), each run in its own sandbox under build-sanitize/random-by-hand/; a
# failing run prints its seed and keeps its script and sandbox there.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-sanitize
[ -x "$build/orvandel" ] || { echo "random_runs: run scripts/sanitize.sh first" >&2; exit 2; }
args=(--binary "$build/orvandel" --runtime "$build/runtime" --work "$build/random-by-hand"
      --runs "${1:-200}" --time-limit 300 --verbose)
[ $# -ge 2 ] && args+=(--seed "$2")
exec python3 tests/random/random_inputs.py "${args[@]}"
