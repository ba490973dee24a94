// Liveness: of the flags within each block, of the high bytes and of r4-r15 over the function's
// control flow graph.
#include "function_translator.h"

namespace m2x {

// Computes, walking backwards, which flags, register high bytes and registers are still read after
// each point. Flags stay within a block, and sr as first operand counts as a read of C and Z. The
// other two share backwardFlow, which repeats over the blocks until nothing changes, and differ in
// the step they pass. Those steps ask callArguments and resultRegisters, which use the calleeReads
// and resultReads maps when set, so a change in the maps needs both analyses run again.
uint8_t FunctionTranslator::uses(const Insn& i) {
    uint8_t u = i.info.uses;
    if (!i.in.operands.empty() && i.in.operands[0].mode == Mode::Register && i.in.operands[0].reg == 2)
        u |= C | Z;
    return u;
}

// No flag is taken as live at a block's end. In cmp, mov, jeq the walk finds Z live before jeq,
// mov keeps it, and cmp gets liveAfter = Z.
void FunctionTranslator::computeLiveness() {
    for (const Block& b : blocks) {
        uint8_t live = 0;
        for (auto it = b.insns.rbegin(); it != b.insns.rend(); ++it) {
            Insn& i = insns[*it];
            if (endsHere(i)) live = 0;
            i.liveAfter = live;
            live = (live & ~i.info.defines) | uses(i);
        }
    }
}

// The sets start empty and gain bits until a pass changes nothing. That last pass matters: what
// step and atEnd stored in earlier ones may lack bits that came round a loop.
template <typename Step>
std::vector<uint16_t> FunctionTranslator::backwardFlow(Step step, std::vector<uint16_t>* atEnd) {
    size_t n = blocks.size();
    std::vector<uint16_t> in(n, 0);
    std::vector<std::vector<int>> succ(n);
    for (size_t b = 0; b < n; ++b) succ[b] = successors(b);
    if (atEnd) atEnd->assign(n, 0);
    for (bool changed = true; changed;) {
        changed = false;
        for (size_t b = n; b-- > 0;) {
            uint16_t value = 0;
            for (int t : succ[b]) value |= in[t];
            if (atEnd) (*atEnd)[b] = value;
            for (auto it = blocks[b].insns.rbegin(); it != blocks[b].insns.rend(); ++it)
                value = step(*it, exitLive(insns[*it], value, in));
            if (value != in[b]) {
                in[b] = value;
                changed = true;
            }
        }
    }
    return in;
}

void FunctionTranslator::computeHighLiveness() {
    backwardFlow(
        [this](int k, uint16_t high) {
            insns[k].highLiveAfter = high;
            return highLiveBefore(insns[k], high);
        },
        nullptr);
}

uint16_t FunctionTranslator::highLiveBefore(const Insn& i, uint16_t high) const {
    const Op op = i.info.op;
    const auto& ops = i.in.operands;
    if (op == Op::Ret) return 0x07f0 | resultRegisters();
    if (isJump(op)) return high;
    if (op == Op::Call) {
        // 0xf800 is r11 to r15: the call overwrites them, so of these only its arguments are
        // needed before it.
        high = (high & ~0xf800) | callArguments(ops[0]);
        if (ops[0].reg >= 0) high |= 1u << ops[0].reg;
        return high;
    }
    // the destination's write first (its high byte is the instruction's), then the reads
    uint16_t reads = 0;
    for (size_t k = 0; k < ops.size(); ++k) {
        const Operand& o = ops[k];
        bool dst = k + 1 == ops.size() && op != Op::Push && op != Op::Br &&
                   !(op == Op::Mov && o.mode == Mode::Register && o.reg == 0);
        if (o.reg < 0) continue;
        if (o.mode != Mode::Register) {
            reads |= 1u << o.reg;  // an address
            continue;
        }
        if (dst && writes(op)) {
            bool onlyWrites = op == Op::Mov || op == Op::Clr || op == Op::Pop;
            if (i.in.byte || onlyWrites) {
                // a byte write leaves bits 8-15 zero; its own read is of the low byte
                high &= ~(1u << o.reg);
                continue;
            }
        }
        if (!i.in.byte) reads |= 1u << o.reg;
    }
    // Reads are added last: mov @r12, r12 clears bit 12 for the write and sets it again for the
    // address.
    return high | reads;
}

// Also true for jumps, br and ret, which both callers here sort out beforehand.
bool FunctionTranslator::writes(Op op) {
    return op != Op::Cmp && op != Op::Bit && op != Op::Tst && op != Op::Push;
}

uint16_t FunctionTranslator::callArguments(const Operand& t) const {
    if (t.mode != Mode::Immediate) return 0xf000;
    if (calleeReads) {
        auto it = calleeReads->find(t.expr);
        if (it != calleeReads->end()) return it->second & 0xf000;
    }
    // Arguments fill r12 upwards: two words give (4 - 1) << 12 = 0x3000, r12 and r13.
    return static_cast<uint16_t>(((1u << argumentWords(t.expr)) - 1) << 12);
}

void FunctionTranslator::useDef(const Insn& i, uint16_t& use, uint16_t& def) const {
    use = def = 0;
    const Op op = i.info.op;
    const auto& ops = i.in.operands;
    auto read = [&](int r) { if (r >= 4) use |= 1u << r; };
    auto addressOf = [&](const Operand& o) {
        if (o.mode == Mode::Indexed || o.mode == Mode::Indirect || o.mode == Mode::PostIncrement) read(o.reg);
        // @rN+ both reads and changes rN; as uses are added after definitions are removed, rN
        // stays live before it.
        if (o.mode == Mode::PostIncrement && o.reg >= 4) def |= 1u << o.reg;
    };
    if (op == Op::Call) {
        addressOf(ops[0]);
        if (ops[0].mode == Mode::Register) read(ops[0].reg);
        use |= callArguments(ops[0]);
        def |= 0xf800;
        return;
    }
    if (op == Op::Ret) {
        // the restored callee-saved registers and the result
        use |= 0x07f0 | resultRegisters();
        return;
    }
    if (isJump(op)) return;
    for (size_t k = 0; k < ops.size(); ++k) {
        const Operand& o = ops[k];
        bool dst = k + 1 == ops.size() && op != Op::Push && op != Op::Call && op != Op::Br &&
                   !(op == Op::Mov && o.mode == Mode::Register && o.reg == 0);
        addressOf(o);
        if (o.mode != Mode::Register) continue;
        if (!dst) {
            read(o.reg);
            continue;
        }
        bool onlyWrites = op == Op::Mov || op == Op::Clr || op == Op::Pop;
        if (!onlyWrites) read(o.reg);
        // A byte write counts as a full definition, since it clears bits 8-15.
        if (writes(op) && o.reg >= 4) def |= 1u << o.reg;
    }
}

uint16_t FunctionTranslator::resultRegisters() const {
    uint16_t typed = 0xf000;
    if (auto s = signatures.find(fn.name); s != signatures.end()) typed = s->second.results;
    if (!resultReads) return typed;
    auto it = resultReads->find(fn.name);
    // A function missing from the map keeps what its type allows; type 0x3000 with reads 0x1000
    // leaves only r12.
    return (it == resultReads->end() ? 0xf000 : it->second) & typed;
}

uint16_t FunctionTranslator::exitLive(const Insn& i, uint16_t next, const std::vector<uint16_t>& in) const {
    // Where endsHere holds, what follows in the block does not count, only the jump targets do.
    uint16_t live = endsHere(i) ? 0 : next;
    for (int t : jumpTargets(i)) live |= in[t];
    return live;
}

void FunctionTranslator::computeRegisterLiveness() {
    liveIn = backwardFlow(
        [this](int k, uint16_t live) {
            uint16_t use, def;
            useDef(insns[k], use, def);
            return static_cast<uint16_t>((live & ~def) | use);
        },
        &liveOut);
}

}  // namespace m2x
