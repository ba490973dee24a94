#!/usr/bin/env bash
# Runs VOK command lines, DOS command lines and batch files in headless DOSBox and shows what a
# batch file would see; scripts/dosbox.sh --help tells how.
set -euo pipefail

me=scripts/dosbox.sh
usage="usage: $me [OPTION]... [VOK-LINE]...
Runs VOK command lines, DOS command lines and batch files one after the other in one session
of headless DOSBox, and shows what a batch file would see: for a VOK command line its output,
exit code (ERRORLEVEL) and the variables it changed; for a DOS line or a batch file the
screen, ERRORLEVEL and the variables. The session's directory, C:, holds VOK.EXE and KIV.COM
as shipped; DOSBox's own DOS also has D: and E:, drives of known geometry (E: labelled
VOKDISK), and a blank diskette in A:. It first builds the DOS programs (and installs cmake,
g++, clang 14, make, DOSBox and mtools when they are missing).

  VOK-LINE               a VOK command line; the word VOK may be left out
                           $me 'R \"*\" 300 /W300' 'E'
  --dos LINE             any DOS command line, run as a line of a batch file
                           $me --dos 'KIV VOK.EXE R 7'
  --batch FILE [ARG]...  a batch file of your own and its arguments (the words up to the next
                         option)
                           $me --batch examples/SPLIT.BAT 'C:\\DOS\\EDIT.COM'
  --type TEXT            keys typed for the run before it (\\r is Enter, \\x1B Esc, \\\\ a
                         backslash): at most 15 for a DOS line or a batch file (what the
                         keyboard buffer holds), 24 for a VOK command line (9 more are typed
                         while it runs, one every half second)
                           $me 'N \"Go on? \" 10 /K' --type y
  --file HOST[=DOSNAME]  copies a file into the session's directory before the runs, under its
                         own name or DOSNAME (an 8.3 name); repeatable
                           $me --file notes.txt=LOG.TXT --batch examples/STAMP.BAT
  --set NAME=value       SET before the first run; repeatable
                           $me --set 'VOK?=ON' 'R 5'
  --screen               shows the screen after each VOK command line too
                           $me --screen 'B 31'
  --freedos              boots FreeDOS from the diskette image \$VOK_FREEDOS_IMAGE (default:
                         ../shared/freedos/FDBOOT.IMG) instead of DOSBox's own DOS
                           $me --freedos 'D'
  --qemu                 boots that FreeDOS on QEMU's PC (SeaBIOS: its keyboard, floppy and
                         printer port, its reset) instead of in DOSBox
                           $me --qemu 'W 1' P 7E
  --timeout SECONDS      stops DOSBox after this long (default 120); a run still going then
                         shows the screen (a VOK command line its output so far too)
                           $me --timeout 20 'N \"Go on? \"'
  --help                 shows this text
                           $me --help"

fail() {
    echo "$me: $1" >&2
    echo "usage: $me [OPTION]... (VOK-LINE | --dos LINE | --batch FILE [ARG]...) [--type TEXT]...;" \
        "--help lists the options" >&2
    exit 2
}

# A path as the caller gave it, from the directory the script was started in.
from_caller() {
    case "$1" in
        /*) printf '%s' "$1" ;;
        *) printf '%s' "$PWD/$1" ;;
    esac
}

runner=()
freedos=false
qemu=false
while [ $# -gt 0 ]; do
    option="$1"
    shift
    case "$option" in
        --help) echo "$usage"; exit 0 ;;
        --freedos) freedos=true ;;
        --qemu) qemu=true ;;
        --screen) runner+=(--screen) ;;
        --dos | --type | --set | --timeout)
            [ $# -gt 0 ] || fail "$option needs a value"
            [ "$option" != --timeout ] || [[ "$1" =~ ^[1-9][0-9]*$ ]] || fail "--timeout needs a number of seconds"
            runner+=("$option" "$1")
            shift
            ;;
        --file)
            [ $# -gt 0 ] || fail "--file needs HOST[=DOSNAME]"
            host="${1%%=*}"
            name=""
            [ "$host" = "$1" ] || name="=${1#*=}"
            runner+=(--file "$(from_caller "$host")$name")
            shift
            ;;
        --batch)
            [ $# -gt 0 ] || fail "--batch needs a batch file"
            runner+=(--batch "$(from_caller "$1")")
            shift
            while [ $# -gt 0 ] && [ "${1#--}" = "$1" ]; do
                runner+=("$1")
                shift
            done
            ;;
        --*) fail "unknown option $option" ;;
        *) runner+=(--run "$option") ;;
    esac
done
printf '%s\n' "${runner[@]}" | grep -qx -e --run -e --dos -e --batch ||
    fail "nothing to run: give a VOK command line, --dos LINE or --batch FILE"

cd "$(dirname "$0")/.."
dos=()
if $freedos || $qemu; then
    dos=(--freedos "${VOK_FREEDOS_IMAGE:-$(pwd)/../shared/freedos/FDBOOT.IMG}")
fi
$qemu && bash scripts/setup.sh qemu >&2
bash scripts/build.sh dos_runner >/dev/null
$qemu && dos+=(--qemu "$(command -v qemu-system-i386)")
# the shipped programs (the 8086 build's) over the 386 build's, beside the runner's tools
exec build/tests/dos/dos_runner --dosbox "$(command -v dosbox)" --dos-dir build/dos --programs build/dos8086 \
    "${dos[@]}" "${runner[@]}"
