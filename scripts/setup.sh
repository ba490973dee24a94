#!/usr/bin/env bash
# Installs on Debian what is missing:
#   scripts/setup.sh run     what building the DOS programs and their package (Info-ZIP's zip)
#                            and running them in DOSBox needs
#   scripts/setup.sh qemu    that, and QEMU's PC
#   scripts/setup.sh [test]  all that, and what the tests need: GoogleTest, zlib and the
#                            console fonts (the README's pictures), clang and the fuzzer's runtime,
#                            Unicorn and Capstone (the 8086 build's translation and purity tests)
set -euo pipefail

mode="${1:-test}"
case "$mode" in
    run | qemu | test) ;;
    *) echo "usage: scripts/setup.sh [run|qemu|test]" >&2; exit 2 ;;
esac

missing=()
command -v cmake >/dev/null || missing+=(cmake)
command -v g++ >/dev/null || missing+=(g++)
command -v make >/dev/null || missing+=(make)
command -v zip >/dev/null || missing+=(zip)
command -v dosbox >/dev/null || missing+=(dosbox)
command -v mcopy >/dev/null || missing+=(mtools)
# the 8086 build: clang 14's MSP430 back end, pinned (its assembly is what tools/msp430to8086
# reads; cmake/Msp430.cmake refuses another major version)
command -v clang++-14 >/dev/null || missing+=(clang-14)
command -v llc-14 >/dev/null || missing+=(llvm-14)
if [ "$mode" != run ]; then
    command -v qemu-system-i386 >/dev/null || missing+=(qemu-system-x86)
fi
if [ "$mode" = test ]; then
    [ -f /usr/include/gtest/gtest.h ] || missing+=(libgtest-dev)
    # the README's pictures: zlib for the PNGs, console-setup-linux's VGA console fonts
    [ -f /usr/include/zlib.h ] || missing+=(zlib1g-dev)
    [ -f /usr/share/consolefonts/Uni2-VGA16.psf.gz ] || missing+=(console-setup-linux)
    # the 8086 build's tests: Unicorn runs translated code, Capstone decodes the images
    [ -f /usr/include/unicorn/unicorn.h ] || missing+=(libunicorn-dev)
    [ -f /usr/include/capstone/capstone.h ] || missing+=(libcapstone-dev)
    # the fuzzer: clang with libFuzzer and the sanitizers' runtime
    command -v clang++ >/dev/null || missing+=(clang)
    compgen -G "/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a" >/dev/null ||
        missing+=(libclang-rt-14-dev)
fi

if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi
