#!/usr/bin/env bash
# Builds, then shows how deep VOK's stack goes for a set of command lines, under DOSBox's own
# DOS and under FreeDOS ($VOK_FREEDOS_IMAGE, default ../shared/freedos/FDBOOT.IMG): STK.COM
# fills the segment with a pattern before each run and looks for it below VOK's initial SP
# after the run. The help waits out its three prompts: about two minutes a DOS (the session's
# time-out is 300 s, for a busy machine).
#   scripts/stack_depth.sh        the 386 build's VOK.EXE (build/dos)
#   scripts/stack_depth.sh 8086   the 8086 build's (build/dos8086)
set -euo pipefail
cd "$(dirname "$0")/.."
case "${1:-386}" in
    386) programs=() vok=build/dos/VOK.EXE ;;
    8086) programs=(--programs build/dos8086) vok=build/dos8086/VOK.EXE ;;
    *) echo "usage: scripts/stack_depth.sh [386|8086]" >&2; exit 2 ;;
esac
bash scripts/build.sh >/dev/null
sp=$(od -An -tu2 -j16 -N2 "$vok" | tr -d ' ')
pages=$(od -An -tu2 -j4 -N2 "$vok" | tr -d ' ')
loadEnd=$((256 + pages * 512 - 32))
below=$((sp - loadEnd)); [ "$below" -gt 512 ] && below=512
lines=('BR' 'V' 'EC "hi"' 'R 5' 'R "*" 300 /W300' 'RE 10 /W3' 'E' 'EE /X' 'Z "hello world" 6'
       'Z "&COMSPEC" 2' 'ZE <IN.TXT' '# "hello world" o' "#E \"hello world\" 'o'" 'H 2' 'HE 1023'
       'H /C 1023' 'HE /S 1023' 'D' 'DE' 'DV' '4' '4E' '7' '7E' 'A' 'AE' 'M' 'ME' 'F VOK.EXE'
       'FE VOK.EXE /E /W2' 'FE VOK.EXE /E /W1023' 'FP VOK.EXE' 'K' 'KE' 'Q' 'QE' 'L' 'LE "x"' 'Y'
       'YE' 'YE /X' 'X "KIV.COM"' 'XE' 'UE /W0' 'U "ab"' 'P' 'PE' 'W 1' 'C "x" /W1' 'CE /W1 /K'
       'N /W1' 'N "q" /W1 /K /C' 'S /W1' 'SE "p" /W1 /K' 'I' 'IE /W1' 'T "IN.TXT" /W1' 'B' 'BE'
       'V 3' 'R 5 /M' 'R 5 /R /H' 'J')
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
{
    printf '@ECHO OFF\r\nECHO hello>IN.TXT\r\n'
    for trace in '' ON; do
        printf 'SET VOK?=%s\r\n' "$trace"
        for line in "${lines[@]}"; do
            printf 'STK F\r\nVOK %s\r\nSTK R %s %s %s%s>>STACK.TXT\r\n' "$line" "$sp" "$below" \
                "${trace:+trace }" "$(printf '%s' "$line" | tr -d '<>')"
        done
    done
    printf 'SET VOK?=\r\nSTK M>>STACK.TXT\r\n'
} > "$work/STACK.BAT"
echo "$vok: initial SP $sp, the $below bytes below it looked at"
for dos in dosbox freedos; do
    args=()
    [ "$dos" = freedos ] && args=(--freedos "${VOK_FREEDOS_IMAGE:-$(pwd)/../shared/freedos/FDBOOT.IMG}")
    build/tests/dos/dos_runner --dosbox "$(command -v dosbox)" --dos-dir build/dos "${programs[@]}" "${args[@]}" \
        --work "$work/$dos" --keep --timeout 300 --batch "$work/STACK.BAT" >/dev/null
    echo "== $dos: the deepest lines"
    awk '{print $NF "\t" $0}' "$work/$dos/STACK.TXT" | sort -n | tail -6 | cut -f2
done
