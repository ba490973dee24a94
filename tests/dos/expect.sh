#!/usr/bin/env bash
# expect.sh [--needs FILE] STATUS PATTERN... -- COMMAND [ARG]...
# Runs COMMAND, shows what it printed, and fails unless it ended with exit status STATUS and
# its output (standard output and error together) has a line that matches each PATTERN
# (grep -E). Exits 77 (skipped) when FILE is missing.
set -uo pipefail
if [ "${1:-}" = --needs ]; then
    [ -e "$2" ] || { echo "expect.sh: $2 is missing: skipped"; exit 77; }
    shift 2
fi
status="$1"
shift
patterns=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do
    patterns+=("$1")
    shift
done
shift
output="$("$@" 2>&1)"
got=$?
printf '%s\n' "$output"
failed=0
if [ "$got" -ne "$status" ]; then
    echo "expect.sh: exit status $got, not $status"
    failed=1
fi
for pattern in "${patterns[@]}"; do
    if ! grep -aqE -- "$pattern" <<<"$output"; then
        echo "expect.sh: no line matches: $pattern"
        failed=1
    fi
done
exit $failed
