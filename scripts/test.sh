#!/usr/bin/env bash
# Sets up, builds, and runs every test (unit, integration, end-to-end and the
# window smoke test under Xvfb), then runs the whole suite again under the
# sanitizers, with the fuzz targets and the random-input runs
# (scripts/sanitize.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
ctest --test-dir build --output-on-failure --parallel "$(nproc)" --timeout 300
./scripts/sanitize.sh
