// The flag state before each instruction, as the 8086 translation leaves it (with the flag check),
// and the status-register check.
#include "function_translator.h"

namespace m2x {

namespace {

// Joins two paths. Taint is the union, and a constant survives only if both sides know the same
// one; an unknown value keeps constant 0 so that operator== can detect the fixed point.
Value join(const Value& a, const Value& b) {
    Value r;
    r.taint = a.taint | b.taint;
    r.known = a.known && b.known && a.constant == b.constant;
    r.constant = r.known ? a.constant : 0;
    return r;
}

}  // namespace

// 8086 INC and DEC leave CF alone, so a live C needs the add or sub form. Stepping twice also
// loses V: 0x7fff + 2 overflows, but the second single step, 0x8000 to 0x8001, does not.
bool FunctionTranslator::incAsAdd(const Insn& i) {
    bool twice = i.info.op == Op::Incd || i.info.op == Op::Decd;
    return (i.liveAfter & C) || (twice && (i.liveAfter & V));
}

FlagState FunctionTranslator::after(const Insn& i, FlagState s) {
    const Op op = i.info.op;
    FlagState all;
    all.z = all.n = all.v = true;
    auto with = [&](Carry c, bool v) {
        FlagState r = all;
        r.c = c;
        r.v = v;
        return r;
    };
    if (i.info.defines == 0 && op != Op::Call) {
        // the emitter keeps the flags where they are live and may clobber them elsewhere
        return i.liveAfter ? s : FlagState{};
    }
    switch (op) {
    case Op::Add: case Op::Addc: case Op::Rla: return with(Carry::Same, true);
    // After a subtraction the MSP430 sets C for no borrow, while the 8086 sets CF for a borrow: 5
    // - 3 leaves C = 1 but CF = 0.
    case Op::Sub: case Op::Subc: case Op::Cmp: case Op::Tst: return with(Carry::Inverted, true);
    case Op::Inc: case Op::Incd:
        if (incAsAdd(i)) return with(Carry::Same, true);
        return with(Carry::Invalid, op == Op::Inc);
    case Op::Dec: case Op::Decd:
        if (incAsAdd(i)) return with(Carry::Inverted, true);
        return with(Carry::Invalid, op == Op::Dec);
    // MSP430 logic operations set C to the opposite of Z, but the 8086 clears CF, so C has to be
    // taken from ZF.
    case Op::And: case Op::Bit: return with(Carry::NotZero, true);
    // MSP430 XOR sets V when both operands are negative; 8086 XOR clears OF, so V is not
    // available.
    case Op::Xor: return with(Carry::NotZero, false);
    case Op::Inv: return i.liveAfter ? with(Carry::NotZero, false) : FlagState{};
    case Op::Sxt: return i.liveAfter ? with(Carry::NotZero, true) : FlagState{};
    case Op::Rra: return with(Carry::Same, true);
    // 8086 RCR leaves ZF and SF as they were, so of the MSP430's results just the carry can be
    // used.
    case Op::Rrc: {
        FlagState r;
        r.c = Carry::Same;
        return r;
    }
    // Changes the carry alone; Z, N and V from earlier instructions stay usable.
    case Op::Clrc: case Op::Setc: {
        FlagState r = s;
        r.c = Carry::Same;
        r.cZero = op == Op::Clrc;
        return r;
    }
    default: return FlagState{};
    }
}

void FunctionTranslator::computeFlagStates() {
    for (const Block& b : blocks) {
        FlagState s;  // no flag lives across a label
        for (int k : b.insns) {
            Insn& i = insns[k];
            i.before = s;
            uint8_t need = i.info.uses;
            if (need & ~s.valid()) {
                std::string which;
                for (auto [bit, name] : {std::pair{C, "C"}, {Z, "Z"}, {N, "N"}, {V, "V"}})
                    if (need & bit & ~s.valid()) which += name;
                refuse(i.in.line, "'" + i.in.op + "' reads flag " + which +
                                      " that no modelled instruction sets earlier in its block");
            }
            // One valid flag of the two is enough here, because statusTaint marks the other as
            // tainted and checkStatusReads follows it.
            if (uses(i) & ~i.info.uses && !(s.valid() & (C | Z)))
                refuse(i.in.line, "status register read with neither C nor Z set in its block");
            s = after(i, s);
            if (endsFlow(i.info.op)) s = FlagState{};
        }
    }
}

// Needs i.before from computeFlagStates. With C and Z both valid the taint is 0xfffc; with Z alone
// it is 0xfffd.
uint16_t FunctionTranslator::statusTaint(const Insn& i) const {
    uint16_t valid = (i.before.c != Carry::Invalid ? 1 : 0) | (i.before.z ? 2 : 0);
    return static_cast<uint16_t>(~valid);
}

// Forward data flow to a fixed point. It terminates because joining can only add taint bits or
// drop constants.
void FunctionTranslator::checkStatusReads() {
    bool any = false;
    for (const Insn& i : insns) any |= (uses(i) & ~i.info.uses) != 0;
    if (!any) return;
    std::vector<Values> in(blocks.size());
    std::vector<bool> seen(blocks.size(), false);
    seen[0] = true;
    std::vector<int> work{0};
    while (!work.empty()) {
        int b = work.back();
        work.pop_back();
        // A copy, since a block that jumps to itself updates in[b] while v is still in use.
        Values v = in[b];
        bool falls = true;
        auto pass = [&](int target) {
            // The first arrival copies the state instead of joining, so the default values of an
            // unvisited block do not erase known constants.
            if (!seen[target]) {
                seen[target] = true;
                in[target] = v;
                work.push_back(target);
                return;
            }
            Values joined;
            for (int r = 0; r < 16; ++r) joined[r] = join(in[target][r], v[r]);
            if (joined != in[target]) {
                in[target] = joined;
                work.push_back(target);
            }
        };
        for (int k : blocks[b].insns) {
            const Insn& i = insns[k];
            transfer(i, v);
            // Targets get the state at this instruction, so a jump inside a block is not affected
            // by what follows it.
            for (int t : jumpTargets(i)) pass(t);
            if (endsHere(i)) falls = false;
        }
        if (falls && b + 1 < static_cast<int>(blocks.size())) pass(b + 1);
    }
}

void FunctionTranslator::transfer(const Insn& i, Values& v) const {
    const auto& ops = i.in.operands;
    auto taintedUse = [&]() {
        refuse(i.in.line, "status register bits other than C and Z reach '" + i.in.op + "'");
    };
    auto valueOf = [&](const Operand& o) -> Value {
        if (o.mode == Mode::Register && o.reg == 2) return {statusTaint(i), false, 0};
        if (o.mode == Mode::Register) return v[o.reg];
        if (o.mode == Mode::Immediate && o.value())
            return {0, true, static_cast<uint16_t>(*o.value())};
        // A tainted register may not form an address. The loaded value counts as untainted because
        // tainted values are refused as stores below.
        if (o.reg >= 0 && o.reg != 1 && v[o.reg].taint) taintedUse();
        return {};
    };
    auto maybeOne = [](const Value& x) -> uint16_t { return x.known ? x.constant : 0xffff; };
    // Carries move only upward, so everything from the lowest tainted bit up becomes tainted:
    // 0x0014 gives 0xfffc.
    auto smear = [](uint16_t t) -> uint16_t { return t ? static_cast<uint16_t>(~((t & -t) - 1)) : 0; };
    const Op op = i.info.op;
    if (op == Op::Call) {
        uint16_t arguments = callArguments(ops[0]);
        for (int r = 12; r <= 15; ++r)
            if (v[r].taint && (arguments & (1u << r)))
                refuse(i.in.line, "status register bits other than C and Z reach a call in r" +
                                      std::to_string(r));
        for (int r : {11, 12, 13, 14, 15}) v[r] = {};
        return;
    }
    if (op == Op::Ret) {
        for (int r = 12; r <= 15; ++r)
            if (v[r].taint && (resultRegisters() & (1u << r))) taintedUse();
        return;
    }
    // v[0] stands for the flags: tainted where they come from tainted bits
    if (uses(i) && v[0].taint) taintedUse();
    // Cleared first; the cases below taint the flags again where the result depends on tainted
    // bits.
    if (i.info.defines) v[0] = {};
    if (isJump(op)) return;
    if (ops.empty()) return;
    const Operand& d = ops.back();
    Value s = ops.size() == 2 ? valueOf(ops[0]) : Value{};
    if (d.mode != Mode::Register || d.reg < 4 || i.in.byte) {
        // memory, the stack pointer, or a byte: only untainted values
        if (s.taint) taintedUse();
        if (d.mode == Mode::Register && d.reg >= 4) {
            // Mov and Clr replace the old value, so its taint does not matter to them.
            if (v[d.reg].taint && op != Op::Mov && op != Op::Clr) taintedUse();
            if (writes(op)) v[d.reg] = {};
        } else if (d.reg >= 0 && d.reg != 1 && v[d.reg].taint) {
            taintedUse();
        }
        return;
    }
    Value& x = v[d.reg];
    Value r;
    switch (op) {
    case Op::Mov: r = s; break;
    case Op::Clr: r = {0, true, 0}; break;
    case Op::And:
        // A tainted bit matters only where the other operand may be one. After `mov r2, r12` with
        // taint 0xfffc, `and #1, r12` leaves 0xfffc & 1 = 0, so the result can be used freely.
        r.taint = (s.taint & maybeOne(x)) | (x.taint & maybeOne(s));
        if (s.known && x.known) r = {r.taint, true, static_cast<uint16_t>(s.constant & x.constant)};
        v[0].taint = r.taint;
        break;
    // Taint already in the destination stays, even in bits the source clears.
    case Op::Bic: r.taint = (s.taint & maybeOne(x)) | x.taint; break;
    case Op::Bis: r.taint = s.taint | x.taint; break;
    case Op::Inv: r = x; r.known = false; v[0].taint = x.taint; break;
    case Op::Bit:
        v[0].taint = (s.taint & maybeOne(x)) | (x.taint & maybeOne(s));
        r = x;
        break;
    case Op::Add: case Op::Sub: case Op::Addc: case Op::Subc: case Op::Rla:
    case Op::Inc: case Op::Incd: case Op::Dec: case Op::Decd:
        r.taint = smear(s.taint | x.taint);
        v[0].taint = r.taint;
        break;
    case Op::Xor: r.taint = s.taint | x.taint; v[0].taint = r.taint; break;
    case Op::Rra:
        // Taint moves with its bits and the sign bit is duplicated: 0xfffc becomes 0xfffe, leaving
        // Z untainted in bit 0.
        r.taint = static_cast<uint16_t>((x.taint >> 1) | (x.taint & 0x8000));
        // Uses the taint from before the shift, because bit 0 leaves the result but becomes C.
        v[0].taint = x.taint;
        break;
    case Op::Pop: r = {}; break;
    default:
        // Operations without a rule of their own accept only untainted operands; those that do not
        // write keep the destination's value.
        if (x.taint || s.taint) taintedUse();
        r = {};
        if (!writes(op)) r = x;
    }
    x = r;
}

}  // namespace m2x
