#!/usr/bin/env bash
# Runs VOK command lines in headless DOSBox and shows what a batch file would see: the console
# output, the exit code (ERRORLEVEL) and the variables VOK changed.
#   scripts/dosbox.sh 'R "*" 300 /W300' ['E' ...]   one session, in order
#   scripts/dosbox.sh --batch FILE.BAT              a batch file of your own
#   scripts/dosbox.sh --freedos ...                 the same under FreeDOS booted from the
#       diskette image $VOK_FREEDOS_IMAGE (default: ../shared/freedos/FDBOOT.IMG)
set -euo pipefail
cd "$(dirname "$0")/.."
dos=()
if [ "${1:-}" = "--freedos" ]; then
    shift
    dos=(--freedos "${VOK_FREEDOS_IMAGE:-$(pwd)/../shared/freedos/FDBOOT.IMG}")
fi
bash scripts/build.sh dos_runner >/dev/null
runs=()
if [ "${1:-}" = "--batch" ]; then
    runs=("$@")
else
    for line in "$@"; do runs+=(--run "$line"); done
fi
exec build/tests/dos/dos_runner --dosbox "$(command -v dosbox)" --dos-dir build/dos "${dos[@]}" "${runs[@]}"
