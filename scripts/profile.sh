#!/usr/bin/env bash
# Builds, then counts the instructions VOK executes for one command line, by function: the
# line runs under FreeDOS on QEMU's PC, whose log of executed instructions (one translation
# block an instruction) is taken for VOK's code only.
#   scripts/profile.sh [386|8086] 'VOK-LINE'    e.g. scripts/profile.sh 8086 'R 5'
# A first boot finds where DOS loaded VOK (its first bytes in QEMU's log of translated code), a
# second one counts. The FreeDOS image is $VOK_FREEDOS_IMAGE, by default
# ../shared/freedos/FDBOOT.IMG.
set -euo pipefail
cd "$(dirname "$0")/.."
case "${1:-}" in
    386) programs=() vok=build/dos/VOK.EXE elf=build/vok_elf.elf ;;
    8086) programs=(--programs build/dos8086) vok=build/dos8086/VOK.EXE elf=build/vok8086/vok8086.elf ;;
    *) echo "usage: scripts/profile.sh 386|8086 'VOK-LINE'" >&2; exit 2 ;;
esac
[ $# -eq 2 ] || { echo "usage: scripts/profile.sh 386|8086 'VOK-LINE'" >&2; exit 2; }
bash scripts/setup.sh qemu >/dev/null
bash scripts/build.sh >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# QEMU with the log options of this boot
cat > "$work/qemu" <<'EOF'
#!/bin/sh
exec qemu-system-i386 "$@" $PROFILE_QEMU_LOG
EOF
chmod +x "$work/qemu"
boot() {
    PROFILE_QEMU_LOG="$1" build/tests/dos/dos_runner --dosbox "$(command -v dosbox)" --qemu "$work/qemu" \
        --freedos "${VOK_FREEDOS_IMAGE:-$(pwd)/../shared/freedos/FDBOOT.IMG}" --dos-dir build/dos \
        "${programs[@]}" --work "$work/run" --run "$2" >/dev/null
}
line="$2"
# The load module's first bytes at a paragraph's start (DOS loads it at PSP:100h), the last
# such block QEMU translated: CAPTURE.COM, which runs VOK, may start with the same bytes.
header=$(od -An -tu2 -j8 -N2 "$vok" | tr -d ' ')
first=$(od -An -tx1 -j$((header * 16)) -N4 "$vok" | tr -d ' \n')
boot "-d in_asm -dfilter 0x500..0x9ffff -D $work/translated.log" "$line"
start=$(python3 -c '
import re, sys
blocks = open(sys.argv[1]).read().split("IN:")
for block in reversed(blocks):
    rows = re.findall(r"^0x([0-9a-f]+):  ((?:[0-9a-f]{2} )+)", block, re.M)
    if rows and int(rows[0][0], 16) % 16 == 0 and "".join(b.replace(" ", "") for _, b in rows).startswith(sys.argv[2]):
        print(int(rows[0][0], 16))
        break
' "$work/translated.log" "$first")
[ -n "$start" ] || { echo "scripts/profile.sh: VOK's start-up not found in QEMU's log" >&2; exit 1; }
base=$((start - 0x100))  # the PSP's linear address
boot "-d exec,nochain -singlestep -dfilter $start..$((base + 0x10000)) -D $work/executed.log" "$line"
nm -n "$elf" | awk '$2 ~ /^[tT]$/ {print $1, $3}' > "$work/symbols.txt"
echo "VOK $line ($1 build, PSP at linear $(printf '%05X' "$base")): instructions executed, by function"
awk -F'[][/]' -v cs="$(printf '%08x' "$base")" '$2 == cs {print $3}' "$work/executed.log" |
    python3 -c '
import bisect, subprocess, sys
from collections import Counter
symbols = [(int(a, 16), n) for a, n in (l.split() for l in open(sys.argv[1]))]
starts = [a for a, _ in symbols]
counts = Counter()
for pc in sys.stdin:
    counts[symbols[bisect.bisect_right(starts, int(pc, 16) - int(sys.argv[2])) - 1][1]] += 1
names = [n for n, _ in counts.most_common()]
plain = subprocess.run(["c++filt"], input="\n".join(names), capture_output=True, text=True).stdout.split("\n")
print(f"{sum(counts.values()):7} in all")
for name, text in zip(names[:30], plain):
    print(f"{counts[name]:7}  {text[:88]}")
' "$work/symbols.txt" "$base"
