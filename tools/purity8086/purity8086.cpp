// The 8086 purity check of a linked image of the 8086 build:
//   purity8086 IMAGE.elf [--allow START:END]...
// decodes every instruction of the image's code sections (Capstone, 16-bit mode) and fails on
// any that the 8086/8088 does not execute: an opcode of the 80186 or later (0Fh, 60h-6Fh:
// PUSHA, POPA, BOUND, PUSH and IMUL with an immediate, INS, OUTS, the FS/GS and size prefixes;
// C0h/C1h: shifts by an immediate, C8h/C9h: ENTER and LEAVE), 8087 escapes, undocumented
// opcodes, 32-bit or newer registers, or bytes that decode as nothing. Code between the symbols
// START and END is left out (the processor probe's part that runs only on a later processor);
// probe386_start:probe386_end is left out by default when the image has those symbols.
// Prints one line per fault and a summary; exit status 1 on a fault, 2 on a usage error.
#include <capstone/capstone.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "elf_image.h"

namespace {

// The 8086's instructions by Capstone's mnemonic (SAL, the undocumented /6 of the shift group,
// left out).
const std::set<std::string> allowedMnemonics = {
    "aaa",   "aad",   "aam",   "aas",   "adc",    "add",   "and",   "call",  "lcall", "cbw", "clc",
    "cld",   "cli",   "cmc",   "cmp",   "cmpsb",  "cmpsw", "cwd",   "daa",   "das",   "dec", "div",
    "hlt",   "idiv",  "imul",  "in",    "inc",    "int",   "int3",  "into",  "iret",  "ja",  "jae",
    "jb",    "jbe",   "je",    "jg",    "jge",    "jl",    "jle",   "jne",   "jno",   "jnp", "jns",
    "jo",    "jp",    "js",    "jcxz",  "jmp",    "ljmp",  "lahf",  "lds",   "lea",   "les", "lock",
    "lodsb", "lodsw", "loop",  "loope", "loopne", "mov",   "movsb", "movsw", "mul",   "neg", "nop",
    "not",   "or",    "out",   "pop",   "popf",   "push",  "pushf", "rcl",   "rcr",   "ret", "retf",
    "rol",   "ror",   "sahf",  "shl",   "sar",    "sbb",   "scasb", "scasw", "shr",   "stc", "std",
    "sti",   "stosb", "stosw", "sub",   "test",   "wait",  "xchg",  "xlatb", "xor"};

// Why a decoded instruction is not an 8086 one, or empty when it is.
std::string fault(const cs_insn& insn) {
    size_t i = 0;
    for (; i < insn.size; ++i) {
        uint8_t b = insn.bytes[i];
        if (b == 0x64 || b == 0x65) return "FS/GS prefix (80386)";
        if (b == 0x66 || b == 0x67) return "operand or address size prefix (80386)";
        if (b != 0xF0 && b != 0xF2 && b != 0xF3 && b != 0x26 && b != 0x2E && b != 0x36 && b != 0x3E) break;
    }
    if (i == insn.size) return "prefixes only";
    uint8_t op = insn.bytes[i];
    if (op == 0x0F) return "two-byte opcode (80286 or later)";
    if (op >= 0x60 && op <= 0x6F) return "opcode of the 80186 or later";
    if (op == 0xC0 || op == 0xC1) return "shift by an immediate other than 1 (80186)";
    if (op == 0xC8 || op == 0xC9) return "ENTER/LEAVE (80186)";
    if (op >= 0xD8 && op <= 0xDF) return "8087 escape";
    if (op == 0xD6 || op == 0xF1) return "undocumented opcode";
    std::string mnemonic = insn.mnemonic;  // "rep stosb": the string instruction after its prefixes
    mnemonic = mnemonic.substr(mnemonic.rfind(' ') + 1);
    // Capstone 4 names CBW and CWD by their 32-bit forms in 16-bit mode too (no 66h prefix here)
    if (op == 0x98 || op == 0x99) mnemonic = op == 0x98 ? "cbw" : "cwd";
    if (!allowedMnemonics.count(mnemonic)) return "not an 8086 instruction";
    const cs_x86& x86 = insn.detail->x86;
    for (uint8_t n = 0; n < x86.op_count; ++n) {
        const cs_x86_op& operand = x86.operands[n];
        auto check = [](x86_reg reg) {
            static const std::set<x86_reg> registers = {
                X86_REG_AL, X86_REG_AH, X86_REG_AX, X86_REG_BL, X86_REG_BH, X86_REG_BX, X86_REG_CL,
                X86_REG_CH, X86_REG_CX, X86_REG_DL, X86_REG_DH, X86_REG_DX, X86_REG_SI, X86_REG_DI,
                X86_REG_BP, X86_REG_SP, X86_REG_CS, X86_REG_DS, X86_REG_ES, X86_REG_SS};
            return reg == X86_REG_INVALID || registers.count(reg) != 0;
        };
        if (operand.type == X86_OP_REG && !check(operand.reg)) return "register of a later processor";
        if (operand.type == X86_OP_MEM &&
            (!check(operand.mem.base) || !check(operand.mem.index) || !check(operand.mem.segment)))
            return "addressing of a later processor";
    }
    return {};
}

struct Range {
    uint32_t start, end;
};

int usage() {
    std::cerr << "usage: purity8086 IMAGE.elf [--allow START:END]...\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    std::string path = argv[1];
    std::vector<std::pair<std::string, std::string>> allowed;
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg != "--allow" || i + 1 == argc) return usage();
        std::string range = argv[++i];
        size_t colon = range.find(':');
        if (colon == std::string::npos) return usage();
        allowed.emplace_back(range.substr(0, colon), range.substr(colon + 1));
    }
    std::string error;
    auto image = elf_image::read(path, error);
    if (!image) {
        std::cerr << "purity8086: " << error << "\n";
        return 2;
    }
    std::vector<Range> skipped;
    bool probeGiven = std::any_of(allowed.begin(), allowed.end(),
                                  [](const auto& a) { return a.first == "probe386_start"; });
    if (!probeGiven && image->address("probe386_start"))
        allowed.emplace_back("probe386_start", "probe386_end");
    for (const auto& [start, end] : allowed) {
        auto from = image->address(start), to = image->address(end);
        if (!from || !to || *to < *from) {
            std::cerr << "purity8086: " << path << ": no range " << start << ":" << end << "\n";
            return 2;
        }
        skipped.push_back({*from, *to});
    }

    csh handle;
    if (cs_open(CS_ARCH_X86, CS_MODE_16, &handle) != CS_ERR_OK) {
        std::cerr << "purity8086: Capstone does not open\n";
        return 2;
    }
    cs_option(handle, CS_OPT_DETAIL, CS_OPT_ON);
    cs_insn* insn = cs_malloc(handle);
    unsigned decoded = 0, faults = 0, skippedBytes = 0;
    auto report = [&](uint32_t at, const std::string& text, const std::string& why) {
        char where[16];
        std::snprintf(where, sizeof where, "%04X", at);
        std::cout << path << ": " << where << " (" << image->describe(at) << "): " << text << ": " << why
                  << "\n";
        ++faults;
    };
    for (const elf_image::Section& section : image->sections) {
        if (!section.code || section.noBits) continue;
        uint32_t at = section.address, end = section.address + section.size;
        while (at < end) {
            auto inside = std::find_if(skipped.begin(), skipped.end(),
                                       [&](const Range& r) { return at >= r.start && at < r.end; });
            if (inside != skipped.end()) {
                uint32_t next = std::min(inside->end, end);
                skippedBytes += next - at;
                at = next;
                continue;
            }
            // Decode up to the next skipped range so that no instruction runs into one.
            uint32_t limit = end;
            for (const Range& r : skipped)
                if (r.start > at && r.start < limit) limit = r.start;
            const uint8_t* code = section.bytes.data() + (at - section.address);
            size_t size = limit - at;
            uint64_t address = at;
            if (!cs_disasm_iter(handle, &code, &size, &address, insn)) {
                char byte[8];
                std::snprintf(byte, sizeof byte, "%02X", section.bytes[at - section.address]);
                report(at, std::string("byte ") + byte, "decodes as no instruction");
                ++at;
                continue;
            }
            ++decoded;
            std::string why = fault(*insn);
            if (!why.empty()) report(at, std::string(insn->mnemonic) + " " + insn->op_str, why);
            at = uint32_t(address);
        }
    }
    cs_free(insn, 1);
    cs_close(&handle);
    std::cout << path << ": " << decoded << " instructions, " << faults << " outside the 8086 set";
    if (skippedBytes) std::cout << ", " << skippedBytes << " bytes of later-processor code left out";
    std::cout << "\n";
    return faults ? 1 : 0;
}
