#!/usr/bin/env bash
# Sets up, builds, and runs every test (unit, integration, end-to-end and the
# window smoke test under Xvfb).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
ctest --test-dir build --output-on-failure --parallel "$(nproc)" --timeout 300
