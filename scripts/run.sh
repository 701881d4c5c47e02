#!/usr/bin/env bash
# Sets up, builds, and starts the shell in its runtime directory.
# Host options are passed on, e.g. ./scripts/run.sh --headless --script demo.txt
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
cd build/runtime
exec ../orvandel "$@"
