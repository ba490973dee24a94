// A linked 32-bit ELF file of the 8086 build read into memory: its allocated sections and
// its symbols. Shared by mkdosexe, the purity check, the differential tier's loader and xt_cost.
#pragma once

#include <elf.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace elf_image {

// Loads a whole file into memory, checks it and copies out the parts a tool needs, so the result
// keeps no pointer into the file buffer. read() first copies the section headers, then walks them
// once: a symbol table adds to the symbols, and an allocated section of nonzero size becomes a
// Section. Image then answers lookups in both directions, name to address and address to name, by
// scanning the symbols in file order.
struct Section {
    std::string name;
    uint32_t address = 0;
    uint32_t size = 0;
    bool code = false;    // SHF_EXECINSTR
    bool noBits = false;  // bss: no bytes in the file
    std::vector<uint8_t> bytes;
};

struct Symbol {
    std::string name;
    uint32_t value = 0;
    uint32_t size = 0;
    uint8_t type = STT_NOTYPE;
    // False for a symbol the file only refers to: its value is then no address, so both lookups
    // skip it.
    bool defined = false;
};

struct Image {
    std::vector<Section> sections;
    std::vector<Symbol> symbols;

    // The first defined match wins, so of two local symbols with one name the earlier in the table
    // is returned.
    std::optional<uint32_t> address(const std::string& name) const {
        for (const Symbol& s : symbols)
            if (s.defined && s.name == name) return s.value;
        return std::nullopt;
    }
    // The nearest defined symbol at or below an address inside a code section, as "name+0x12".
    std::string describe(uint32_t at) const {
        // With symbols at 0x100 and 0x110, the address 0x112 is named after the second, with +0x2.
        // At equal values the first in the table stays, as the comparison is strict. Sizes are not
        // consulted, so an address past a function's end still gets its name.
        const Symbol* best = nullptr;
        for (const Symbol& s : symbols)
            if (s.defined && s.type != STT_SECTION && s.type != STT_FILE && !s.name.empty() &&
                s.value <= at && (!best || s.value > best->value))
                best = &s;
        if (!best) return "?";
        char offset[16];
        std::snprintf(offset, sizeof offset, "+0x%x", at - best->value);
        return best->name + (at == best->value ? "" : offset);
    }
};

// Reads the file; an empty optional and the reason in error when it is no 32-bit ELF file.
inline std::optional<Image> read(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that cannot be opened arrives here empty and gets the same message. The size test
    // comes first, so the bytes compared after it exist.
    if (file.size() < sizeof(Elf32_Ehdr) || std::memcmp(file.data(), ELFMAG, SELFMAG) != 0 ||
        file[EI_CLASS] != ELFCLASS32) {
        error = path + ": not a 32-bit ELF file";
        return std::nullopt;
    }
    // Subtracts only after the first test has passed, so the difference cannot go below zero, and
    // no sum of the two arguments is formed that could wrap.
    auto fits = [&](size_t at, size_t size) { return at <= file.size() && size <= file.size() - at; };
    Elf32_Ehdr header;
    std::memcpy(&header, file.data(), sizeof header);
    std::vector<Elf32_Shdr> headers(header.e_shnum);
    for (unsigned i = 0; i < header.e_shnum; ++i) {
        size_t at = header.e_shoff + size_t(i) * header.e_shentsize;
        if (!fits(at, sizeof(Elf32_Shdr))) {
            error = path + ": truncated section table";
            return std::nullopt;
        }
        std::memcpy(&headers[i], file.data() + at, sizeof(Elf32_Shdr));
    }
    auto text = [&](const Elf32_Shdr& table, uint32_t offset) -> std::string {
        // An offset outside the table gives an empty string; strnlen below stops at the table's
        // end when the terminator is missing.
        if (offset >= table.sh_size || !fits(table.sh_offset, table.sh_size)) return {};
        const char* start = reinterpret_cast<const char*>(file.data() + table.sh_offset + offset);
        return std::string(start, strnlen(start, table.sh_size - offset));
    };
    Image image;
    const Elf32_Shdr* names = header.e_shstrndx < headers.size() ? &headers[header.e_shstrndx] : nullptr;
    for (const Elf32_Shdr& h : headers) {
        if (h.sh_type == SHT_SYMTAB && h.sh_link < headers.size()) {
            for (uint32_t at = 0; at + sizeof(Elf32_Sym) <= h.sh_size; at += sizeof(Elf32_Sym)) {
                // A symbol table cut short keeps the symbols read so far, while a cut-short
                // allocated section fails the whole read.
                if (!fits(h.sh_offset + at, sizeof(Elf32_Sym))) break;
                Elf32_Sym raw;
                std::memcpy(&raw, file.data() + h.sh_offset + at, sizeof raw);
                image.symbols.push_back({text(headers[h.sh_link], raw.st_name), raw.st_value, raw.st_size,
                                         uint8_t(ELF32_ST_TYPE(raw.st_info)), raw.st_shndx != SHN_UNDEF});
            }
        }
        if (!(h.sh_flags & SHF_ALLOC) || h.sh_size == 0) continue;
        Section s{names ? text(*names, h.sh_name) : std::string(),
                  h.sh_addr,
                  h.sh_size,
                  (h.sh_flags & SHF_EXECINSTR) != 0,
                  h.sh_type == SHT_NOBITS,
                  {}};
        // A no-bits section keeps its size but has no bytes, so a user must take the memory it
        // needs from size, not from the vector.
        if (!s.noBits) {
            if (!fits(h.sh_offset, h.sh_size)) {
                error = path + ": truncated section " + s.name;
                return std::nullopt;
            }
            s.bytes.assign(file.begin() + h.sh_offset, file.begin() + h.sh_offset + h.sh_size);
        }
        image.sections.push_back(std::move(s));
    }
    return image;
}

}  // namespace elf_image
