#!/usr/bin/env bash
# Installs what building and testing need on Debian, when it is missing.
set -euo pipefail

missing=()
command -v cmake >/dev/null || missing+=(cmake)
command -v g++ >/dev/null || missing+=(g++)
command -v make >/dev/null || missing+=(make)
command -v dosbox >/dev/null || missing+=(dosbox)
command -v mcopy >/dev/null || missing+=(mtools)
command -v qemu-system-i386 >/dev/null || missing+=(qemu-system-x86)
[ -f /usr/include/gtest/gtest.h ] || missing+=(libgtest-dev)
# the README's pictures: zlib for the PNGs, console-setup-linux's VGA console fonts
[ -f /usr/include/zlib.h ] || missing+=(zlib1g-dev)
[ -f /usr/share/consolefonts/Uni2-VGA16.psf.gz ] || missing+=(console-setup-linux)
# the fuzzer: clang with libFuzzer and the sanitizers' runtime
command -v clang++ >/dev/null || missing+=(clang)
compgen -G "/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a" >/dev/null ||
    missing+=(libclang-rt-14-dev)

if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi
