#!/usr/bin/env bash
# Configures build/ and builds it:
#   scripts/build.sh              everything (host tests, tools, build/dos/VOK.EXE), after
#                                 installing what the tests need
#   scripts/build.sh TARGET...    only these targets, after installing what running needs
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -gt 0 ]; then
    bash scripts/setup.sh run
else
    bash scripts/setup.sh test
fi
cmake -S . -B build >/dev/null
targets=()
for target in "$@"; do targets+=(--target "$target"); done
cmake --build build --parallel "$(nproc)" "${targets[@]}"
