#include "i8088_clocks.h"

namespace i8088 {

namespace {

// The effective address time of a ModR/M memory operand.
uint32_t effectiveAddress(uint8_t modrm) {
    const uint8_t mod = modrm >> 6, rm = modrm & 7;
    if (mod == 0 && rm == 6) return 6;         // displacement alone
    const bool twoRegisters = rm < 4;          // BX+SI, BX+DI, BP+SI, BP+DI
    const bool slowPair = rm == 1 || rm == 2;  // BX+DI, BP+SI
    if (mod == 0) return twoRegisters ? (slowPair ? 8 : 7) : 5;
    return twoRegisters ? (slowPair ? 12 : 11) : 9;  // with a displacement
}

// Multiplication and division: the middle of the table's range, register or memory operand,
// byte or word.
uint32_t multiplyDivide(uint8_t operation, bool word, bool memory) {
    static const uint32_t byteClocks[4] = {74, 89, 85, 107};     // MUL, IMUL, DIV, IDIV r8
    static const uint32_t wordClocks[4] = {126, 141, 153, 175};  // the same with r16
    const uint32_t clocks = (word ? wordClocks : byteClocks)[operation - 4];
    return memory ? clocks + 6 : clocks;
}

// The table's clocks of the instruction's form, the effective address included.
uint32_t tableClocks(const cs_insn& instruction, const Execution& e) {
    const cs_x86& x86 = instruction.detail->x86;
    const uint8_t op = x86.opcode[0], modrm = x86.modrm;
    const uint8_t reg = (modrm >> 3) & 7;
    const bool memory = (modrm >> 6) != 3;
    const uint32_t ea = effectiveAddress(modrm);
    const bool rep = x86.prefix[0] == X86_PREFIX_REP || x86.prefix[0] == X86_PREFIX_REPNE;
    auto form = [&](uint32_t registerClocks, uint32_t memoryClocks) {
        return memory ? memoryClocks + ea : registerClocks;
    };
    auto string = [&](uint32_t once, uint32_t perRepetition) {
        return rep ? 9 + perRepetition * e.repetitions : once;
    };
    auto branch = [&](uint32_t taken, uint32_t notTaken) { return e.taken ? taken : notTaken; };

    if (op < 0x40 && (op & 7) < 6) {  // ADD OR ADC SBB AND SUB XOR CMP
        const bool compare = op >> 3 == 7;
        switch (op & 7) {
            case 0:
            case 1: return form(3, compare ? 9 : 16);  // memory or register destination
            case 2:
            case 3: return form(3, 9);  // register destination
            default: return 4;          // accumulator, immediate
        }
    }
    if (op >= 0x70 && op <= 0x7F) return branch(16, 4);
    if (op >= 0x40 && op <= 0x4F) return 2;           // INC, DEC r16
    if (op >= 0x50 && op <= 0x57) return 11;          // PUSH r16
    if (op >= 0x58 && op <= 0x5F) return 8;           // POP r16
    if (op >= 0x91 && op <= 0x97) return 3;           // XCHG AX, r16
    if (op >= 0xB0 && op <= 0xBF) return 4;           // MOV r, immediate
    if (op >= 0xD8 && op <= 0xDF) return form(2, 8);  // ESC
    if (op >= 0xF8 && op <= 0xFD) return 2;           // CLC STC CLI STI CLD STD
    switch (op) {
        case 0x06:
        case 0x0E:
        case 0x16:
        case 0x1E: return 10;  // PUSH segment
        case 0x07:
        case 0x17:
        case 0x1F: return 8;  // POP segment
        case 0x27:
        case 0x2F:
        case 0x37:
        case 0x3F: return 4;  // DAA DAS AAA AAS
        case 0x80:
        case 0x81:
        case 0x82:
        case 0x83: return form(4, reg == 7 ? 10 : 17);
        case 0x84:
        case 0x85: return form(3, 9);  // TEST
        case 0x86:
        case 0x87: return form(4, 17);  // XCHG
        case 0x88:
        case 0x89:
        case 0x8C: return form(2, 9);  // MOV to memory
        case 0x8A:
        case 0x8B:
        case 0x8E: return form(2, 8);   // MOV from memory
        case 0x8D: return 2 + ea;       // LEA
        case 0x8F: return form(8, 17);  // POP
        case 0x90: return 3;            // NOP
        case 0x98: return 2;            // CBW
        case 0x99: return 5;            // CWD
        case 0x9A: return 28;           // CALL far
        case 0x9B: return 3;            // WAIT
        case 0x9C: return 10;           // PUSHF
        case 0x9D: return 8;            // POPF
        case 0x9E:
        case 0x9F: return 4;  // SAHF, LAHF
        case 0xA0:
        case 0xA1:
        case 0xA2:
        case 0xA3: return 10;  // MOV accumulator, memory
        case 0xA4:
        case 0xA5: return string(18, 17);  // MOVS
        case 0xA6:
        case 0xA7: return string(22, 22);  // CMPS
        case 0xA8:
        case 0xA9: return 4;  // TEST accumulator, immediate
        case 0xAA:
        case 0xAB: return string(11, 10);  // STOS
        case 0xAC:
        case 0xAD: return string(12, 13);  // LODS
        case 0xAE:
        case 0xAF: return string(15, 15);  // SCAS
        case 0xC2: return 12;              // RET near, immediate
        case 0xC3: return 8;               // RET near
        case 0xC4:
        case 0xC5: return 16 + ea;  // LES, LDS
        case 0xC6:
        case 0xC7: return form(4, 10);    // MOV r/m, immediate
        case 0xCA: return 17;             // RET far, immediate
        case 0xCB: return 18;             // RET far
        case 0xCC: return 52;             // INT 3
        case 0xCD: return 51;             // INT n
        case 0xCE: return branch(53, 4);  // INTO
        case 0xCF: return 24;             // IRET
        case 0xD0:
        case 0xD1: return form(2, 15);  // shift or rotate by 1
        case 0xD2:
        case 0xD3: return form(8, 20) + 4u * e.shiftCount;  // by CL
        case 0xC0:
        case 0xC1: return form(8, 20) + 4u * e.shiftCount;  // by an immediate (80186)
        case 0xD4: return 83;                               // AAM
        case 0xD5: return 60;                               // AAD
        case 0xD7: return 11;                               // XLAT
        case 0xE0: return branch(19, 5);                    // LOOPNE
        case 0xE1: return branch(18, 6);                    // LOOPE
        case 0xE2: return branch(17, 5);                    // LOOP
        case 0xE3: return branch(18, 6);                    // JCXZ
        case 0xE4:
        case 0xE5:
        case 0xE6:
        case 0xE7: return 10;  // IN, OUT fixed port
        case 0xEC:
        case 0xED:
        case 0xEE:
        case 0xEF: return 8;   // IN, OUT DX
        case 0xE8: return 19;  // CALL near
        case 0xE9:
        case 0xEA:
        case 0xEB: return 15;  // JMP
        case 0xF4: return 2;   // HLT
        case 0xF5: return 2;   // CMC
        case 0xF6:
        case 0xF7:
            switch (reg) {
                case 0:
                case 1: return form(5, 11);  // TEST r/m, immediate
                case 2:
                case 3: return form(3, 16);  // NOT, NEG
                default: return multiplyDivide(reg, op == 0xF7, memory) + (memory ? ea : 0);
            }
        case 0xFE:
        case 0xFF:
            switch (reg) {
                case 0:
                case 1: return form(op == 0xFF ? 2 : 3, 15);  // INC, DEC
                case 2: return form(16, 21);                  // CALL near indirect
                case 3: return 37 + ea;                       // CALL far indirect
                case 4: return form(11, 18);                  // JMP near indirect
                case 5: return 24 + ea;                       // JMP far indirect
                default: return form(11, 16);                 // PUSH
            }
        default: return 2;  // later processors' instructions (the 386 build's): counted only
    }
}

}  // namespace

Clocks clocks(const cs_insn& instruction, const Execution& execution) {
    uint32_t prefixes = 0;  // a segment override or LOCK: 2 clocks each
    for (uint16_t i = 0; i < instruction.size; ++i) {
        const uint8_t b = instruction.bytes[i];
        if (b == 0x26 || b == 0x2E || b == 0x36 || b == 0x3E || b == 0xF0) {
            prefixes += 2;
        } else if (b != 0xF2 && b != 0xF3 && b != 0x66 && b != 0x67 && b != 0x64 && b != 0x65) {
            break;
        }
    }
    Clocks c;
    c.executionUnit = tableClocks(instruction, execution) + prefixes + 4 * execution.wordTransfers;
    c.bus = 4 * (uint32_t(instruction.size) + execution.dataBytes);
    return c;
}

}  // namespace i8088
