#!/usr/bin/env bash
# Builds the libFuzzer target with clang in build-fuzz/ and runs it from the seed corpus in
# tests/fuzz/seeds; new inputs go to build-fuzz/corpus, findings to build-fuzz/findings.
#   scripts/fuzz.sh [SECONDS]       without SECONDS it runs until stopped
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DVOK_FUZZ=ON -DVOK_DOS_PROGRAMS=OFF >/dev/null
cmake --build build-fuzz --target vok_fuzz --parallel "$(nproc)" >/dev/null
mkdir -p build-fuzz/corpus build-fuzz/findings
args=(-artifact_prefix=build-fuzz/findings/ -print_final_stats=1 -timeout=10)
[ $# -gt 0 ] && args+=(-max_total_time="$1")
exec build-fuzz/tests/fuzz/vok_fuzz "${args[@]}" build-fuzz/corpus tests/fuzz/seeds
