#!/usr/bin/env bash
# Runs one VOK command line in headless DOSBox and shows what a batch file would see:
# the console output, the exit code (ERRORLEVEL) and the variables VOK changed.
#   scripts/dosbox.sh 'R "*" 300 /W300'
#   scripts/dosbox.sh --batch FILE.BAT
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh >/dev/null
exec build/tests/dos/dos_runner --dosbox "$(command -v dosbox)" --dos-dir build/dos --run "$@"
