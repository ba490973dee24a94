#!/usr/bin/env bash
# Configures and builds everything into build/ (host tests, tools, build/dos/VOK.EXE).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build >/dev/null
cmake --build build --parallel "$(nproc)"
