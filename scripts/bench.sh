#!/usr/bin/env bash
# Builds, then prints the cost bench's table: the programs' sizes, the memory VOK holds while it
# runs, and emulated cycles per run of a few command lines under DOSBox's own DOS and FreeDOS
# (the image is $VOK_FREEDOS_IMAGE when set, else the build's VOK_FREEDOS_IMAGE, by default
# ../shared/freedos/FDBOOT.IMG).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh >/dev/null
cmake --build build --target bench | grep -v '^\[ *[0-9]*%\] Built target'
