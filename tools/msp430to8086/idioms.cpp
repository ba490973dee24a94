// Instruction sequences translated as one: clang's rotate, Z as a bool, a status-register copy
// whose carry is shifted out unread.
#include "function_translator.h"

namespace m2x {

// Matches short MSP430 sequences and emits 8086 code for each as a unit; carryShiftedOut only
// tests whether the carry bit in a status-register copy matters. The two matchers check the
// instructions from a list position and return how many they consumed, 0 if they do not fit. A
// match drops intermediate results, so flag and register liveness must be computed first.
// carryShiftedOut looks ahead in the same block for the first instruction naming the copy: a word
// rra on it, with C dead afterwards, drops bit 0 unread.
bool FunctionTranslator::carryShiftedOut(size_t k) const {
    const int x = insns[k].in.operands[1].reg;
    for (size_t j = k + 1; j < insns.size() && insnBlock[j] == insnBlock[k]; ++j) {
        const Insn& n = insns[j];
        if (isJump(n.info.op) || n.info.op == Op::Call || n.info.op == Op::Br || n.info.op == Op::Ret)
            return false;
        bool names = false;
        for (const Operand& o : n.in.operands) names |= o.reg == x;
        if (!names) continue;
        return n.info.op == Op::Rra && !n.in.byte && n.in.operands[0].mode == Mode::Register &&
               !(n.liveAfter & C);
    }
    return false;
}

// For n = 3 the sequence leaves a << 3 in t and a >> 13 in a (8 by swpb and mov.b, 1 by clrc and
// rrc, 4 by rra); bis joins them into a rotated left by 3.
size_t FunctionTranslator::rotate(const std::vector<int>& list, size_t at) {
    auto is = [&](size_t k, Op op, bool byte, int source, int destination) {
        if (k >= list.size()) return false;
        const Insn& i = insns[list[k]];
        if (i.info.op != op || i.in.byte != byte) return false;
        const auto& o = i.in.operands;
        if (destination < 0) return o.empty();
        if (o.empty() || o.back().mode != Mode::Register || o.back().reg != destination) return false;
        return source < 0 || (o.size() == 2 && o[0].mode == Mode::Register && o[0].reg == source);
    };
    const Insn& first = insns[list[at]];
    if (first.info.op != Op::Mov || first.in.byte || first.in.operands[0].mode != Mode::Register ||
        first.in.operands[1].mode != Mode::Register)
        return 0;
    int a = first.in.operands[0].reg, t = first.in.operands[1].reg;
    if (a < 4 || t < 4 || a == t) return 0;
    size_t k = at + 1;
    int n = 0;
    while (is(k, Op::Add, false, t, t)) ++k, ++n;
    if (n < 1 || n > 7) return 0;
    if (!is(k, Op::Swpb, false, -1, a) || !is(k + 1, Op::Mov, true, a, a) ||
        !is(k + 2, Op::Clrc, false, -1, -1) || !is(k + 3, Op::Rrc, false, -1, a))
        return 0;
    k += 4;
    for (int r = 0; r < 7 - n; ++r, ++k)
        if (!is(k, Op::Rra, false, -1, a)) return 0;
    // rolw leaves other flags than the sequence does, so no flag may be live after the bis.
    if (!is(k, Op::Bis, false, t, a) || insns[list[k]].liveAfter) return 0;
    // If t is still read later, the mov and the adds are emitted too, ahead of the rotate while a
    // holds its old value.
    if (liveAfterInsn[list[k]] & (1u << t))
        for (size_t j = at; j < at + 1 + n; ++j) emitInstruction(insns[list[j]]);
    lineNumber = insns[list[k]].in.line;
    for (int r = 0; r < n; ++r) x("rolw " + locText(a), true);
    flushLines(insns[list[k]]);
    return k - at + 1;
}

// Z is bit 1 of the status register, so one rra and the mask with 1 leave it as 0 or 1.
size_t FunctionTranslator::zeroAsBool(const std::vector<int>& list, size_t at) {
    if (at + 2 >= list.size()) return 0;
    const Insn &copy = insns[list[at]], &shift = insns[list[at + 1]], &mask = insns[list[at + 2]];
    auto onRegister = [](const Insn& i, Op op, int reg) {
        const auto& o = i.in.operands;
        return i.info.op == op && !i.in.byte && !o.empty() && o.back().mode == Mode::Register &&
               o.back().reg == reg;
    };
    if (copy.info.op != Op::Mov || copy.in.byte || copy.in.operands[0].mode != Mode::Register ||
        copy.in.operands[0].reg != 2 || copy.in.operands[1].mode != Mode::Register || !copy.before.z)
        return 0;
    int r = copy.in.operands[1].reg;
    if (!onRegister(shift, Op::Rra, r) || !onRegister(mask, Op::And, r) || mask.liveAfter ||
        mask.in.operands[0].mode != Mode::Immediate || mask.in.operands[0].value() != 1)
        return 0;
    lineNumber = mask.in.line;
    std::string d = locText(r);
    // movw leaves ZF alone, so jnz still tests the Z that was to be copied; xorw would overwrite
    // it.
    x("movw $0, " + d);
    x("jnz 1f");
    x("incw " + d);
    lines.push_back({"1:", false});
    flushLines(mask);
    return 3;
}

}  // namespace m2x
