// The MSP430 side of the translation: its flags, where the 8086 keeps them, the instructions
// the translator models; and the 8086 registers.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace m2x {

// ---- MSP430 flags -------------------------------------------------------------------------
enum Flag : uint8_t { C = 1, Z = 2, N = 4, V = 8, AllFlags = 15 };

// Where the 8086 holds each MSP430 flag after the instruction that set it. Z and N are always
// ZF and SF; V is OF; C is CF, or CF inverted (after sub, cmp, tst: the MSP430's C is "no
// borrow"), or NOT ZF (after and, bit, xor, sxt, whose C the MSP430 sets to NOT Z).
enum class Carry : uint8_t { Invalid, Same, Inverted, NotZero };

struct FlagState {
    Carry c = Carry::Invalid;
    bool z = false, n = false, v = false;
    bool cZero = false;  // C is known to be 0 (after clrc)
    uint8_t valid() const {
        return (c != Carry::Invalid ? C : 0) | (z ? Z : 0) | (n ? N : 0) | (v ? V : 0);
    }
};

enum class Op {
    Mov, Add, Addc, Sub, Subc, Cmp, And, Bit, Bis, Bic, Xor,                  // two operands
    Clr, Tst, Inc, Incd, Dec, Decd, Inv, Rla, Rra, Rrc, Swpb, Sxt, Push, Pop,  // one operand
    Call, Br, Jmp, Jeq, Jne, Jhs, Jlo, Jl, Jge, Jn,                           // control
    Ret, Clrc, Setc,                                                          // none
};

struct OpInfo {
    Op op;
    int operands;
    uint8_t uses;     // flags read
    uint8_t defines;  // flags written
    bool byteForm;    // has a .b form we translate
};

inline const std::map<std::string, OpInfo>& opTable() {
    static const std::map<std::string, OpInfo> table = {
        {"mov", {Op::Mov, 2, 0, 0, true}},         {"add", {Op::Add, 2, 0, AllFlags, true}},
        {"addc", {Op::Addc, 2, C, AllFlags, true}}, {"sub", {Op::Sub, 2, 0, AllFlags, true}},
        {"subc", {Op::Subc, 2, C, AllFlags, true}}, {"cmp", {Op::Cmp, 2, 0, AllFlags, true}},
        {"and", {Op::And, 2, 0, AllFlags, true}},  {"bit", {Op::Bit, 2, 0, AllFlags, true}},
        {"bis", {Op::Bis, 2, 0, 0, true}},         {"bic", {Op::Bic, 2, 0, 0, true}},
        {"xor", {Op::Xor, 2, 0, AllFlags, true}},  {"clr", {Op::Clr, 1, 0, 0, true}},
        {"tst", {Op::Tst, 1, 0, AllFlags, true}},  {"inc", {Op::Inc, 1, 0, AllFlags, true}},
        {"incd", {Op::Incd, 1, 0, AllFlags, true}}, {"dec", {Op::Dec, 1, 0, AllFlags, true}},
        {"decd", {Op::Decd, 1, 0, AllFlags, true}}, {"inv", {Op::Inv, 1, 0, AllFlags, true}},
        {"rla", {Op::Rla, 1, 0, AllFlags, true}},  {"rra", {Op::Rra, 1, 0, AllFlags, true}},
        {"rrc", {Op::Rrc, 1, C, AllFlags, true}},  {"swpb", {Op::Swpb, 1, 0, 0, false}},
        {"sxt", {Op::Sxt, 1, 0, AllFlags, false}}, {"push", {Op::Push, 1, 0, 0, false}},
        {"pop", {Op::Pop, 1, 0, 0, false}},        {"call", {Op::Call, 1, 0, AllFlags, false}},
        {"br", {Op::Br, 1, 0, 0, false}},          {"jmp", {Op::Jmp, 1, 0, 0, false}},
        {"jeq", {Op::Jeq, 1, Z, 0, false}},        {"jz", {Op::Jeq, 1, Z, 0, false}},
        {"jne", {Op::Jne, 1, Z, 0, false}},        {"jnz", {Op::Jne, 1, Z, 0, false}},
        {"jhs", {Op::Jhs, 1, C, 0, false}},        {"jc", {Op::Jhs, 1, C, 0, false}},
        {"jlo", {Op::Jlo, 1, C, 0, false}},        {"jnc", {Op::Jlo, 1, C, 0, false}},
        {"jl", {Op::Jl, 1, N | V, 0, false}},      {"jge", {Op::Jge, 1, N | V, 0, false}},
        {"jn", {Op::Jn, 1, N, 0, false}},          {"ret", {Op::Ret, 0, 0, 0, false}},
        {"clrc", {Op::Clrc, 0, 0, C, false}},      {"setc", {Op::Setc, 0, 0, C, false}},
    };
    return table;
}

inline bool isJump(Op op) { return op >= Op::Jmp && op <= Op::Jn; }
inline bool endsFlow(Op op) { return op == Op::Jmp || op == Op::Br || op == Op::Ret; }

// The 8086 registers, in their encoding order.
enum X86 { AX, CX, DX, BX, SP, BP, SI, DI, NoReg = -1 };
const char* const wordName[] = {"%ax", "%cx", "%dx", "%bx", "%sp", "%bp", "%si", "%di"};
const char* const byteName[] = {"%al", "%cl", "%dl", "%bl"};
const char* const highName[] = {"%ah", "%ch", "%dh", "%bh"};

}  // namespace m2x
