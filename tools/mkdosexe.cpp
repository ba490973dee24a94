// Turns a linked tiny-model ELF image (origin 100h) into a DOS program:
//   mkdosexe exe INPUT.elf OUTPUT.EXE   MZ header with CS = SS = the PSP, IP = 100h, SP at the
//                                       top of the image's memory, and an allocation of the
//                                       image plus what bss and stack need (at most 256
//                                       paragraphs)
//   mkdosexe com INPUT.elf OUTPUT.COM   the flat image
// A TRAILER file given after OUTPUT is appended to an .EXE behind its load module: DOS does not
// load it, the program reads it from its own file.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "elf_image.h"

namespace {

constexpr uint32_t origin = 0x100;
constexpr uint32_t maxExtraParagraphs = 256;

bool fail(const std::string& message) {
    std::cerr << "mkdosexe: " << message << "\n";
    return false;
}

struct Image {
    std::vector<uint8_t> bytes;   // the file contents from offset 100h
    uint32_t memoryEnd = origin;  // first offset past bss and stack
};

bool readImage(const std::string& path, Image& image) {
    std::string error;
    const std::optional<elf_image::Image> elf = elf_image::read(path, error);
    if (!elf) return fail(error);
    for (const elf_image::Section& section : elf->sections) {
        if (section.address < origin) return fail("section below 100h");
        uint32_t end = section.address + section.size;
        if (end > 0xFFFE) return fail("image does not fit one segment");
        if (end > image.memoryEnd) image.memoryEnd = end;
        if (section.noBits) continue;
        if (image.bytes.size() < end - origin) image.bytes.resize(end - origin);
        std::memcpy(image.bytes.data() + (section.address - origin), section.bytes.data(), section.size);
    }
    if (image.bytes.empty()) return fail("empty image");
    return true;
}

void putWord(std::vector<uint8_t>& out, size_t at, uint32_t value) {
    out[at] = uint8_t(value);
    out[at + 1] = uint8_t(value >> 8);
}

// The load module is counted in whole 512-byte pages (the last-page field 0), as DOSBox and
// FreeDOS count it whatever the field says: every DOS then loads the same bytes and gives the
// same block. The bytes that fill the last page are the trailer's first ones (or zeros): the
// program's bss and stack lie over them. The allocation beyond the load module is what bss and
// stack need past the last page. Minimum and maximum are the same: the program has no heap and
// asks DOS for any buffer it needs, so every paragraph more in its own block is one less for
// DOS blocks and for a child program.
bool makeExe(const Image& image, const std::vector<uint8_t>& trailer, std::vector<uint8_t>& out) {
    constexpr uint32_t headerSize = 32;
    uint32_t pages = (headerSize + uint32_t(image.bytes.size()) + 511) / 512;
    uint32_t loadEnd = origin + pages * 512 - headerSize;
    uint32_t extra = image.memoryEnd > loadEnd ? (image.memoryEnd - loadEnd + 15) / 16 : 0;
    if (extra > maxExtraParagraphs) return fail("bss and stack exceed 256 paragraphs");
    uint32_t stackTop = image.memoryEnd & ~1u;
    out.assign(headerSize, 0);
    out[0] = 'M';
    out[1] = 'Z';
    putWord(out, 2, 0);                    // bytes in the last page: all of them
    putWord(out, 4, pages);
    putWord(out, 6, 0);                    // relocations
    putWord(out, 8, headerSize / 16);      // header paragraphs
    putWord(out, 10, extra);               // minimum allocation
    putWord(out, 12, extra);               // maximum allocation
    putWord(out, 14, 0xFFF0);              // SS: the PSP
    putWord(out, 16, stackTop);            // SP
    putWord(out, 20, origin);              // IP
    putWord(out, 22, 0xFFF0);              // CS: the PSP
    putWord(out, 24, headerSize);          // relocation table offset
    out.insert(out.end(), image.bytes.begin(), image.bytes.end());
    if (out.size() + trailer.size() < pages * 512) out.resize(pages * 512 - trailer.size(), 0);
    out.insert(out.end(), trailer.begin(), trailer.end());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    bool exe = argc >= 2 && std::string(argv[1]) == "exe";
    if (argc < 4 || argc > (exe ? 5 : 4) || (!exe && std::string(argv[1]) != "com")) {
        std::cerr << "usage: mkdosexe exe INPUT.elf OUTPUT [TRAILER] | com INPUT.elf OUTPUT\n";
        return 2;
    }
    Image image;
    if (!readImage(argv[2], image)) return 1;
    std::vector<uint8_t> out;
    if (exe) {
        std::vector<uint8_t> trailer;
        if (argc == 5) {
            std::ifstream file(argv[4], std::ios::binary);
            if (!file) return fail(std::string("cannot read ") + argv[4]) ? 0 : 1;
            trailer.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        }
        if (!makeExe(image, trailer, out)) return 1;
    } else {
        out = image.bytes;
    }
    std::ofstream file(argv[3], std::ios::binary);
    file.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
    return file ? 0 : 1;
}
