#!/usr/bin/env bash
# Builds and runs every test: unit and program tests on the host, scenarios in DOSBox and QEMU.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
ctest --test-dir build --output-on-failure --parallel "$(nproc)"
