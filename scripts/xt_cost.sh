#!/usr/bin/env bash
# Builds, then prints what the bench's command lines cost the 8086 build's VOK.EXE on a 4.77 MHz
# 8088 (tests/bench/xt_cost_main.cpp says how it is reckoned), with the 386 build's instruction
# counts beside them. Arguments, when given, are the command lines instead (after "VOK"; --trace
# lists every instruction with its clocks on standard error).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh test >/dev/null  # Unicorn and Capstone too
cmake -S . -B build >/dev/null
cmake --build build --parallel "$(nproc)" --target xt_cost vok >/dev/null
if [ $# -eq 0 ]; then
    # the bench's lines that need no file, key or child program
    set -- "BR" "V" 'EC "hi"' "R 5" "R 5 /V-" "RE 10 /W3" "E" 'Z "hello world" 6' \
           '# "hello world" o' "H 2" "D" "UE /W0" "P" "W 1"
fi
exec build/tests/bench/xt_cost build/dos8086/VOK.EXE --compare build/dos/VOK.EXE "$@"
