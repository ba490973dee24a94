// msp430to8086 INPUT.s OUTPUT.S
//
// Translates the MSP430 assembly that clang 14 emits for the whole program (one file, from
// cmake/Msp430.cmake) into GNU as 8086 assembly (.code16, .arch i8086, AT&T syntax). The rules
// are in README.md beside this file. It refuses, with INPUT:LINE: message and exit status 1,
// every instruction, addressing mode, directive or flag use it does not model.
//
// Parts: parse.cpp reads lines into labels, directives and instructions; this file splits them
// into functions and data objects (Program), checks each function and translates it
// (FunctionTranslator: flag liveness, the flag state of each instruction, the status-register
// check, the register assignment, the emitter), and writes the data objects, each in its own
// section.
#include <array>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <utility>

#include "isa.h"
#include "parse.h"
#include "program.h"
#include "signatures.h"

namespace m2x {
namespace {

std::string inputName;

// ---- One function ----------------------------------------------------------------------------
struct Location {
    int x86 = NoReg;   // an 8086 register, or
    std::string word;  // a memory word
};

// What a status-register read may hand on: the taint of a value is the set of its bits that may
// differ from the MSP430's (the bits of r2 other than C and Z, which the 8086 does not keep).
struct Value {
    uint16_t taint = 0;
    bool known = false;
    uint16_t constant = 0;
    bool operator==(const Value&) const = default;
};
using Values = std::array<Value, 16>;

Value join(const Value& a, const Value& b) {
    Value r;
    r.taint = a.taint | b.taint;
    r.known = a.known && b.known && a.constant == b.constant;
    r.constant = r.known ? a.constant : 0;
    return r;
}

class FunctionTranslator {
public:
    FunctionTranslator(const Function& f, const Program& p, std::vector<std::string>& out)
        : fn(f), program(p), out(out) {}

    // First for every function: its structure and which registers it reads on entry.
    void analyse() {
        collect();
        computeLiveness();
        computeRegisterLiveness();
    }
    uint16_t entryLive() const { return blocks.empty() ? 0 : liveIn[0]; }
    const std::string& name() const { return fn.name; }
    // Then, with every function's entry registers known, the rest.
    void translate() {
        computeHighLiveness();
        computeFlagStates();
        checkStatusReads();
        // BP as a home leaves no second scratch register: where an instruction needs one, the
        // function is translated again without it
        size_t mark = out.size();
        try {
            assignRegisters(true);
            emit();
        } catch (const Refusal&) {
            if (!bpHome) throw;
            out.resize(mark);
            lines.clear();
            postLines.clear();
            assignRegisters(false);
            emit();
        }
    }

    // r12-r15 as read by calls: the callees' entry registers where they are defined here
    std::map<std::string, uint16_t>* calleeReads = nullptr;
    // r12-r15 as read after the calls to each function: the registers its results are in
    std::map<std::string, uint16_t>* resultReads = nullptr;

    // Adds the registers that are read after each call of a function defined here.
    void noteResultReads(std::map<std::string, uint16_t>& reads) const {
        for (size_t b = 0; b < blocks.size(); ++b) {
            uint16_t live = liveOut[b];
            for (auto it = blocks[b].insns.rbegin(); it != blocks[b].insns.rend(); ++it) {
                const Insn& i = insns[*it];
                live = exitLive(i, live, liveIn);
                if (i.info.op == Op::Call) {
                    // "*" stands for every function called through a pointer
                    const Operand& t = i.in.operands[0];
                    auto r = reads.find(t.mode == Mode::Immediate ? t.expr : "*");
                    if (r != reads.end()) r->second |= live & 0xf000;
                }
                uint16_t use, def;
                useDef(i, use, def);
                live = (live & ~def) | use;
            }
        }
    }

private:
    struct Insn {
        Instruction in;
        OpInfo info;
        uint8_t liveAfter = 0;     // flags read later in the block before being written
        uint16_t highLiveAfter = 0;  // registers whose high byte is read later
        FlagState before;
    };
    struct Block {
        std::string label;  // empty for the entry block
        std::vector<int> insns;
    };

    const Function& fn;
    const Program& program;
    std::vector<std::string>& out;
    std::vector<Insn> insns;
    std::vector<int> insnBlock;  // each instruction's block
    std::vector<Block> blocks;
    std::map<std::string, int> blockOf;
    std::array<Location, 16> loc;

    // ---- structure
    void collect() {
        insns.clear();
        insnBlock.clear();
        blocks.clear();
        blockOf.clear();
        blocks.push_back({});
        for (const Item& item : fn.items) {
            if (item.isLabel) {
                blockOf[item.label] = blocks.size();
                blocks.push_back({item.label, {}});
                continue;
            }
            auto it = opTable().find(item.insn.op);
            if (it == opTable().end()) refuse(item.insn.line, "unknown instruction '" + item.insn.op + "'");
            const OpInfo& info = it->second;
            if (item.insn.byte && !info.byteForm)
                refuse(item.insn.line, "unknown instruction '" + item.insn.op + ".b'");
            if (static_cast<int>(item.insn.operands.size()) != info.operands)
                refuse(item.insn.line, "'" + item.insn.op + "' with " +
                                           std::to_string(item.insn.operands.size()) + " operands");
            checkOperands(item.insn, info);
            blocks.back().insns.push_back(insns.size());
            insnBlock.push_back(blocks.size() - 1);
            insns.push_back({item.insn, info, 0, 0, {}});
        }
    }

    static void checkOperands(const Instruction& in, const OpInfo& info) {
        auto bad = [&](const Operand& o) {
            refuse(in.line, "unknown addressing mode for '" + in.op + "'" +
                                (o.expr.empty() ? "" : " (" + o.expr + ")"));
        };
        if (isJump(info.op)) {
            if (in.operands[0].mode != Mode::Label) bad(in.operands[0]);
            return;
        }
        for (size_t i = 0; i < in.operands.size(); ++i) {
            const Operand& o = in.operands[i];
            bool destination = i + 1 == in.operands.size() && info.op != Op::Push &&
                               info.op != Op::Call && info.op != Op::Br;
            if (o.mode == Mode::Label) bad(o);
            if (o.reg == 3) bad(o);
            if (o.reg == 0 && !(info.op == Op::Mov && destination && o.mode == Mode::Register)) bad(o);
            if (o.reg == 2 && (o.mode != Mode::Register || destination ||
                               info.operands != 2 || in.byte))
                bad(o);
            if (destination && (o.mode == Mode::Immediate || o.mode == Mode::Indirect ||
                                o.mode == Mode::PostIncrement))
                bad(o);
            if ((o.mode == Mode::Indexed || o.mode == Mode::Indirect ||
                 o.mode == Mode::PostIncrement) && o.reg == 1 &&
                (o.mode != Mode::Indexed || !o.value()))
                bad(o);
            if (o.mode == Mode::Register && o.reg == 1 && !destination && info.op != Op::Mov) bad(o);
            if (o.mode == Mode::Register && o.reg == 1 && destination &&
                !((info.op == Op::Add || info.op == Op::Sub) && in.operands[0].mode == Mode::Immediate &&
                  in.operands[0].value()))
                bad(o);
        }
        if (info.op == Op::Push && in.operands[0].mode == Mode::PostIncrement) bad(in.operands[0]);
        if (info.op == Op::Br && in.operands[0].mode != Mode::Indexed &&
            in.operands[0].mode != Mode::Immediate && in.operands[0].mode != Mode::Register)
            bad(in.operands[0]);
    }

    // The flags an instruction reads and writes, the status register's reads included.
    static uint8_t uses(const Insn& i) {
        uint8_t u = i.info.uses;
        if (!i.in.operands.empty() && i.in.operands[0].mode == Mode::Register && i.in.operands[0].reg == 2)
            u |= C | Z;
        return u;
    }

    // Flag liveness, within each block (no flag lives across a label).
    void computeLiveness() {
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

    // High-byte liveness over the control flow graph: a byte operation writing register rN
    // clears its high byte, so the clearing is emitted only where a later word read sees it.
    void computeHighLiveness() {
        size_t n = blocks.size();
        std::vector<uint16_t> in(n, 0);
        std::vector<std::vector<int>> succ(n);
        for (size_t b = 0; b < n; ++b) succ[b] = successors(b);
        for (bool changed = true; changed;) {
            changed = false;
            for (size_t b = n; b-- > 0;) {
                uint16_t high = 0;
                for (int t : succ[b]) high |= in[t];
                for (auto it = blocks[b].insns.rbegin(); it != blocks[b].insns.rend(); ++it) {
                    high = exitLive(insns[*it], high, in);
                    insns[*it].highLiveAfter = high;
                    high = highLiveBefore(insns[*it], high);
                }
                if (high != in[b]) {
                    in[b] = high;
                    changed = true;
                }
            }
        }
    }

    uint16_t highLiveBefore(const Insn& i, uint16_t high) const {
        const Op op = i.info.op;
        const auto& ops = i.in.operands;
        if (op == Op::Ret) return 0x07f0 | resultRegisters();
        if (isJump(op)) return high;
        if (op == Op::Call) {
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
        return high | reads;
    }

    static bool writes(Op op) { return op != Op::Cmp && op != Op::Bit && op != Op::Tst && op != Op::Push; }

    // ---- register liveness over the control flow graph
    std::vector<uint16_t> liveIn, liveOut;

    uint16_t callArguments(const Operand& t) const {
        if (t.mode != Mode::Immediate) return 0xf000;
        if (calleeReads) {
            auto it = calleeReads->find(t.expr);
            if (it != calleeReads->end()) return it->second & 0xf000;
        }
        return static_cast<uint16_t>(((1u << argumentWords(t.expr)) - 1) << 12);
    }

    // The registers an instruction reads and writes (r4-r15).
    void useDef(const Insn& i, uint16_t& use, uint16_t& def) const {
        use = def = 0;
        const Op op = i.info.op;
        const auto& ops = i.in.operands;
        auto read = [&](int r) { if (r >= 4) use |= 1u << r; };
        auto addressOf = [&](const Operand& o) {
            if (o.mode == Mode::Indexed || o.mode == Mode::Indirect || o.mode == Mode::PostIncrement) read(o.reg);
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
            if (writes(op) && o.reg >= 4) def |= 1u << o.reg;
        }
    }

    // What the callers read after calling this function, within what its type returns (a
    // register beyond the result is undefined after the call, whatever a caller's code reads).
    uint16_t resultRegisters() const {
        uint16_t typed = 0xf000;
        if (auto s = signatures.find(fn.name); s != signatures.end()) typed = s->second.results;
        if (!resultReads) return typed;
        auto it = resultReads->find(fn.name);
        return (it == resultReads->end() ? 0xf000 : it->second) & typed;
    }

    static bool jumpsThroughTable(const Insn& i) {
        return i.info.op == Op::Br || (i.info.op == Op::Mov && i.in.operands[1].mode == Mode::Register &&
                                       i.in.operands[1].reg == 0);
    }

    // The blocks an instruction passes control to, other than the next instruction.
    std::vector<int> jumpTargets(const Insn& i) const {
        std::vector<int> s;
        if (isJump(i.info.op)) s.push_back(target(i));
        if (jumpsThroughTable(i)) {
            auto t = program.tables.find(i.in.operands[0].expr);
            if (t == program.tables.end())
                refuse(i.in.line, "indirect jump through something other than a jump table");
            for (const std::string& l : t->second) s.push_back(blockIndex(i.in.line, l));
        }
        return s;
    }

    // Control does not reach the next instruction: a jump, a return, a call that does not return.
    static bool endsHere(const Insn& i) {
        if (endsFlow(i.info.op) || jumpsThroughTable(i)) return true;
        const Operand& t = i.in.operands.empty() ? Operand{} : i.in.operands[0];
        return i.info.op == Op::Call && t.mode == Mode::Immediate && !returns(t.expr);
    }

    // What is live as an instruction ends: the next instruction's (unless control does not
    // get there) and its jump targets' (a conditional jump inside a block included).
    uint16_t exitLive(const Insn& i, uint16_t next, const std::vector<uint16_t>& in) const {
        uint16_t live = endsHere(i) ? 0 : next;
        for (int t : jumpTargets(i)) live |= in[t];
        return live;
    }

    std::vector<int> successors(int b) const {
        std::vector<int> s;
        bool falls = true;
        for (int k : blocks[b].insns) {
            const Insn& i = insns[k];
            for (int t : jumpTargets(i)) s.push_back(t);
            if (endsHere(i)) falls = false;
        }
        if (falls && b + 1 < static_cast<int>(blocks.size())) s.push_back(b + 1);
        return s;
    }

    void computeRegisterLiveness() {
        size_t n = blocks.size();
        liveIn.assign(n, 0);
        liveOut.assign(n, 0);
        std::vector<std::vector<int>> succ(n);
        for (size_t b = 0; b < n; ++b) succ[b] = successors(b);
        for (bool changed = true; changed;) {
            changed = false;
            for (size_t b = n; b-- > 0;) {
                uint16_t out = 0;
                for (int t : succ[b]) out |= liveIn[t];
                uint16_t live = out;
                for (auto it = blocks[b].insns.rbegin(); it != blocks[b].insns.rend(); ++it) {
                    live = exitLive(insns[*it], live, liveIn);
                    uint16_t use, def;
                    useDef(insns[*it], use, def);
                    live = (live & ~def) | use;
                }
                if (out != liveOut[b] || live != liveIn[b]) changed = true;
                liveOut[b] = out;
                liveIn[b] = live;
            }
        }
    }

    // ---- x86 forms that set flags differently from the MSP430 instruction
    static bool incAsAdd(const Insn& i) {
        bool twice = i.info.op == Op::Incd || i.info.op == Op::Decd;
        return (i.liveAfter & C) || (twice && (i.liveAfter & V));
    }

    // The flag state after an instruction, as its 8086 translation leaves it.
    static FlagState after(const Insn& i, FlagState s) {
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
        case Op::Sub: case Op::Subc: case Op::Cmp: case Op::Tst: return with(Carry::Inverted, true);
        case Op::Inc: case Op::Incd:
            if (incAsAdd(i)) return with(Carry::Same, true);
            return with(Carry::Invalid, op == Op::Inc);
        case Op::Dec: case Op::Decd:
            if (incAsAdd(i)) return with(Carry::Inverted, true);
            return with(Carry::Invalid, op == Op::Dec);
        case Op::And: case Op::Bit: return with(Carry::NotZero, true);
        case Op::Xor: return with(Carry::NotZero, false);
        case Op::Inv: return i.liveAfter ? with(Carry::NotZero, false) : FlagState{};
        case Op::Sxt: return i.liveAfter ? with(Carry::NotZero, true) : FlagState{};
        case Op::Rra: return with(Carry::Same, true);
        case Op::Rrc: {
            FlagState r;
            r.c = Carry::Same;
            return r;
        }
        case Op::Clrc: case Op::Setc: {
            FlagState r = s;
            r.c = Carry::Same;
            r.cZero = op == Op::Clrc;
            return r;
        }
        default: return FlagState{};
        }
    }

    void computeFlagStates() {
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
                if (uses(i) & ~i.info.uses && !(s.valid() & (C | Z)))
                    refuse(i.in.line, "status register read with neither C nor Z set in its block");
                s = after(i, s);
                if (endsFlow(i.info.op)) s = FlagState{};
            }
        }
    }

    // ---- the status register check (data flow over the function's control flow graph)
    uint16_t statusTaint(const Insn& i) const {
        uint16_t valid = (i.before.c != Carry::Invalid ? 1 : 0) | (i.before.z ? 2 : 0);
        return static_cast<uint16_t>(~valid);
    }

    void checkStatusReads() {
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
            Values v = in[b];
            bool falls = true;
            auto pass = [&](int target) {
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
                for (int t : jumpTargets(i)) pass(t);
                if (endsHere(i)) falls = false;
            }
            if (falls && b + 1 < static_cast<int>(blocks.size())) pass(b + 1);
        }
    }

    int blockIndex(int line, const std::string& label) const {
        auto it = blockOf.find(label);
        if (it == blockOf.end()) refuse(line, "jump to " + label + " outside the function");
        return it->second;
    }
    int target(const Insn& i) const { return blockIndex(i.in.line, i.in.operands[0].expr); }

    void transfer(const Insn& i, Values& v) const {
        const auto& ops = i.in.operands;
        auto taintedUse = [&]() {
            refuse(i.in.line, "status register bits other than C and Z reach '" + i.in.op + "'");
        };
        auto valueOf = [&](const Operand& o) -> Value {
            if (o.mode == Mode::Register && o.reg == 2) return {statusTaint(i), false, 0};
            if (o.mode == Mode::Register) return v[o.reg];
            if (o.mode == Mode::Immediate && o.value())
                return {0, true, static_cast<uint16_t>(*o.value())};
            if (o.reg >= 0 && o.reg != 1 && v[o.reg].taint) taintedUse();
            return {};
        };
        auto maybeOne = [](const Value& x) -> uint16_t { return x.known ? x.constant : 0xffff; };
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
        if (i.info.defines) v[0] = {};
        if (isJump(op)) return;
        if (ops.empty()) return;
        const Operand& d = ops.back();
        Value s = ops.size() == 2 ? valueOf(ops[0]) : Value{};
        if (d.mode != Mode::Register || d.reg < 4 || i.in.byte) {
            // memory, the stack pointer, or a byte: only untainted values
            if (s.taint) taintedUse();
            if (d.mode == Mode::Register && d.reg >= 4) {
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
            r.taint = (s.taint & maybeOne(x)) | (x.taint & maybeOne(s));
            if (s.known && x.known) r = {r.taint, true, static_cast<uint16_t>(s.constant & x.constant)};
            v[0].taint = r.taint;
            break;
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
            r.taint = static_cast<uint16_t>((x.taint >> 1) | (x.taint & 0x8000));
            v[0].taint = x.taint;
            break;
        case Op::Pop: r = {}; break;
        default:
            if (x.taint || s.taint) taintedUse();
            r = {};
            if (!writes(op)) r = x;
        }
        x = r;
    }

    // ---- registers: r12, r13, r14 in AX, DX, CX (the calling convention's places, for the
    // whole function). Every other register used gets the home that saves most bytes, greedily:
    // SI or DI (the 8086's base registers), or AX, CX or DX where the function never uses r12,
    // r14 or r13 and the register is dead across every call; the rest stay in their words.
    // r11 and r15 live in their words at the function's boundaries: loaded on entry and after
    // a call where live, stored before a call that reads r15 and before a return of r15; in SI
    // or DI only in a function without operands on r1 (SI or DI then pushed on entry and popped
    // before each return, which would move the stack's addresses).
    std::vector<uint16_t> liveAfterInsn;  // r4-r15 live after each instruction
    std::vector<int> savedHomes;          // SI/DI pushed on entry for r11/r15

    void computeLiveAfterInsns() {
        liveAfterInsn.assign(insns.size(), 0);
        for (size_t b = 0; b < blocks.size(); ++b) {
            uint16_t live = liveOut[b];
            for (auto it = blocks[b].insns.rbegin(); it != blocks[b].insns.rend(); ++it) {
                live = exitLive(insns[*it], live, liveIn);
                liveAfterInsn[*it] = live;
                uint16_t use, def;
                useDef(insns[*it], use, def);
                live = (live & ~def) | use;
            }
        }
    }

    static bool callerSaved(int r) { return r == 11 || r == 15; }

    bool bpHome = false;

    void assignRegisters(bool bpAllowed) {
        for (int r = 0; r < 16; ++r) loc[r] = {NoReg, "msp430_r" + std::to_string(r)};
        loc[12].x86 = AX;
        loc[13].x86 = DX;
        loc[14].x86 = CX;
        loc[1].x86 = SP;
        savedHomes.clear();
        bpHome = false;
        computeLiveAfterInsns();
        // the bytes each kind of use saves in a register home over the memory word
        std::array<int, 16> words{}, bytes{}, bases{}, stack{}, boundary{};
        uint16_t busy = entryLive() | resultRegisters(), acrossCalls = 0;
        bool stackOperands = false;
        int returns = 0;
        for (size_t k = 0; k < insns.size(); ++k) {
            const Insn& i = insns[k];
            uint16_t use, def;
            useDef(i, use, def);
            busy |= use;
            if (i.info.op == Op::Ret) ++returns;
            if (i.info.op == Op::Call) {
                acrossCalls |= liveAfterInsn[k];
                for (int r : {11, 15}) {
                    if (use & (1u << r)) boundary[r] += 4;
                    if (liveAfterInsn[k] & (1u << r)) boundary[r] += 4;
                }
            }
            for (const Operand& o : i.in.operands) {
                if (o.reg < 0) continue;
                busy |= 1u << o.reg;
                if (o.reg == 1 && i.info.op != Op::Push && i.info.op != Op::Pop) stackOperands = true;
                if (o.reg < 4 || o.reg > 15) continue;
                if (o.mode != Mode::Register) bases[o.reg] += 1;
                else if (i.info.op == Op::Push || i.info.op == Op::Pop) stack[o.reg] += 1;
                else if (i.in.byte) bytes[o.reg] += 1;
                else words[o.reg] += 1;
            }
        }
        // SI or DI pushed on entry lie between the return address and the frame, which keeps
        // its addresses; only arguments on the stack would move
        auto signature = signatures.find(fn.name);
        bool stackArguments = signature == signatures.end() || signature->second.stackArguments;
        for (int r : {11, 15}) {
            if (entryLive() & (1u << r)) boundary[r] += 4;
            if (resultRegisters() & (1u << r)) boundary[r] += 4 * returns;
        }
        std::vector<int> homes{SI, DI};
        for (auto [reg, home] : {std::pair{12, AX}, {14, CX}, {13, DX}})
            if (!(busy & (1u << reg))) homes.push_back(home);
        if (bpAllowed && !stackOperands) homes.push_back(BP);
        auto gain = [&](int r, int h) {
            bool kept = h == SI || h == DI;  // across calls
            if (!kept && (acrossCalls & (1u << r))) return 0;
            if (kept && callerSaved(r) && stackArguments) return 0;
            int g = 2 * words[r] + 3 * stack[r] + (kept ? 4 : h == BP ? 3 : 2) * bases[r] +
                    (hasByte(h) ? 2 : 0) * bytes[r];
            if (callerSaved(r)) g -= boundary[r] + (kept ? 2 + returns : 0);
            return g;
        };
        std::vector<bool> taken(16, false);
        for (;;) {
            int bestGain = 0, bestReg = -1, bestHome = NoReg;
            for (int r = 4; r <= 15; ++r) {
                if (r >= 12 && r <= 14) continue;
                if (loc[r].x86 != NoReg) continue;
                for (int h : homes) {
                    if (taken[h]) continue;
                    int g = gain(r, h);
                    if (g > bestGain) bestGain = g, bestReg = r, bestHome = h;
                }
            }
            if (bestReg < 0) break;
            loc[bestReg].x86 = bestHome;
            taken[bestHome] = true;
            if (callerSaved(bestReg) && (bestHome == SI || bestHome == DI)) savedHomes.push_back(bestHome);
            if (bestHome == BP) bpHome = true;
        }
    }

    // The moves between r11/r15's home and its word at the function's boundaries.
    void loadWord(int r) {
        if (loc[r].x86 != NoReg) out.push_back("\tmovw " + loc[r].word + ", " + wordName[loc[r].x86]);
    }
    void storeWordLine(int r) {
        if (loc[r].x86 != NoReg) x(std::string("movw ") + wordName[loc[r].x86] + ", " + loc[r].word);
    }

    // ---- emission
    struct XOp {
        enum Kind { Reg, Mem, Imm } kind = Reg;
        int reg = NoReg;   // Reg
        std::string text;  // Mem: the address; Imm: the expression
        int base = NoReg;  // Mem: the base register in it
    };

    std::vector<std::pair<std::string, bool>> lines;  // this instruction's, with "clobbers flags"
    std::vector<std::string> postLines;
    bool bxBusy = false, bpBusy = false, bpPinned = false;
    bool bpValid = false;
    long bpOffset = 0;  // BP - the MSP430's SP
    int lineNumber = 0;

    void x(const std::string& text, bool clobbers = false) { lines.push_back({"\t" + text, clobbers}); }

    static std::string render(const XOp& o, bool byte) {
        switch (o.kind) {
        case XOp::Reg: return byte ? byteName[o.reg] : wordName[o.reg];
        case XOp::Mem: return o.text;
        case XOp::Imm: return "$" + o.text;
        }
        return "";
    }
    static char suffix(bool byte) { return byte ? 'b' : 'w'; }
    static bool hasByte(int reg) { return reg >= AX && reg <= BX; }

    XOp regOp(int r) const {
        if (loc[r].x86 != NoReg) return {XOp::Reg, loc[r].x86, "", NoReg};
        return {XOp::Mem, NoReg, loc[r].word, NoReg};
    }
    std::string locText(int r) const { return render(regOp(r), false); }

    std::string scratchBase(int r) {
        if (!bxBusy) {
            bxBusy = true;
            x("movw " + locText(r) + ", %bx");
            return "%bx";
        }
        if (!bpPinned && !bpBusy && !bpHome) {
            bpBusy = true;
            bpValid = false;
            x("movw " + locText(r) + ", %bp");
            return "%bp";
        }
        refuse(lineNumber, "operand combination needs a third scratch register");
    }

    XOp memory(const Operand& o, bool byte) {
        if (o.mode == Mode::Absolute) return {XOp::Mem, NoReg, o.expr, NoReg};
        std::string disp = o.mode == Mode::Indexed ? o.expr : "";
        if (o.reg == 1) {
            if (bpBusy) refuse(lineNumber, "operand combination needs a third scratch register");
            if (!bpValid) {
                // emitted ahead of the instruction's lines (and of a pushf around them)
                bpCopyHere = true;
                bpValid = true;
                bpOffset = 0;
            }
            bpPinned = true;
            return {XOp::Mem, NoReg, std::to_string(*o.value() - bpOffset) + "(%bp)", BP};
        }
        std::string base;
        int baseReg;
        if (loc[o.reg].x86 == SI || loc[o.reg].x86 == DI || loc[o.reg].x86 == BP) {
            base = wordName[loc[o.reg].x86];
            baseReg = loc[o.reg].x86;
        } else {
            base = scratchBase(o.reg);
            baseReg = base == "%bx" ? BX : BP;
        }
        if (o.mode == Mode::PostIncrement) {
            int step = byte ? 1 : 2;
            if (baseReg == SI || baseReg == DI || baseReg == BP) {
                postLines.push_back("\tleaw " + std::to_string(step) + "(" + base + "), " + base);
            } else if (loc[o.reg].x86 != NoReg) {
                x("leaw " + std::to_string(step) + "(" + base + "), " + locText(o.reg));
            } else {
                x("addw $" + std::to_string(step) + ", " + locText(o.reg), true);
            }
        }
        if (disp.empty() && baseReg == BP) disp = "0";
        return {XOp::Mem, NoReg, disp + "(" + base + ")", baseReg};
    }

    // Loads a memory or immediate operand into BX (or BP, for a word) as a value.
    XOp toScratch(const XOp& s, bool byte) {
        if (s.kind == XOp::Reg && (s.reg == BX || s.reg == BP)) return s;
        int target;
        if (!bxBusy || s.base == BX) {
            target = BX;
            bxBusy = true;
        } else if (!byte && !bpBusy && !bpHome && (!bpPinned || s.base == BP)) {
            target = BP;
            bpBusy = true;
            bpValid = false;
        } else {
            refuse(lineNumber, "operand combination needs a third scratch register");
        }
        if (s.base == BP) bpPinned = false;
        x(std::string("mov") + suffix(byte) + " " + render(s, byte) + ", " +
          (byte ? byteName[target] : wordName[target]));
        return {XOp::Reg, target, "", NoReg};
    }

    // After `mov r2, rX` at k: the next instruction of its block to name rX is `rra rX`, whose
    // carry (the copy's C) nobody reads, with no jump or call before it: only Z is needed.
    bool carryShiftedOut(size_t k) const {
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

    // The status register's C (bit 0) and Z (bit 1) in register t (AX, CX, DX or BX); the
    // other bits are undefined (the status check keeps them from any use), here the high
    // byte's old value.
    void statusInto(int t, const FlagState& s) {
        std::string b = byteName[t];
        if (s.c == Carry::NotZero) {
            x("movb $1, " + b);
            x("jnz 1f");
            x("movb $2, " + b);
            lines.push_back({"1:", false});
            return;
        }
        x("movb $0, " + b);
        if (s.z) {
            x("jnz 1f");
            x("movb $2, " + b);
            lines.push_back({"1:", false});
        }
        if (s.c == Carry::Same) x("adcb $0, " + b, true);
        if (s.c == Carry::Inverted) x("sbbb $-1, " + b, true);
    }

    XOp source(const Operand& o, bool byte, const FlagState& st) {
        switch (o.mode) {
        case Mode::Register: {
            if (o.reg == 2) {
                bxBusy = true;
                statusInto(BX, st);
                return {XOp::Reg, BX, "", NoReg};
            }
            XOp r = regOp(o.reg);
            if (byte && r.kind == XOp::Reg && !hasByte(r.reg)) {
                if (bxBusy) refuse(lineNumber, "byte operation between SI and DI");
                bxBusy = true;
                x("movw " + render(r, false) + ", %bx");
                return {XOp::Reg, BX, "", NoReg};
            }
            return r;
        }
        case Mode::Immediate: return {XOp::Imm, NoReg, o.expr, NoReg};
        default: return memory(o, byte);
        }
    }

    bool isMemoryDestination(const Operand& d) const {
        return d.mode != Mode::Register || loc[d.reg].x86 == NoReg;
    }

    // Makes a carry in CF with the MSP430's sense (same = true) or inverted.
    void carryAs(const FlagState& s, bool same) {
        if (s.c == Carry::NotZero) {
            // CF = NOT ZF (same) or ZF
            x(same ? "stc" : "clc");
            x("jnz 1f");
            x(same ? "cmc" : "cmc");
            lines.push_back({"1:", false});
            return;
        }
        bool isSame = s.c == Carry::Same;
        if (isSame != same) x("cmc");
    }

    // op src, dst with the x86 mnemonic; the MSP430 order is AT&T's.
    void binary(const Insn& i, const std::string& mnemonic, bool writesDst) {
        const Operand& s = i.in.operands[0];
        const Operand& d = i.in.operands[1];
        bool byte = i.in.byte;
        bool viaBx = byte && d.mode == Mode::Register && !hasByte(loc[d.reg].x86) && loc[d.reg].x86 != NoReg;
        bool wordRegister = s.mode == Mode::Register && s.reg != 2 && loc[s.reg].x86 != NoReg;
        if (byte && mnemonic == "mov" && s.mode == Mode::Immediate && s.value() && d.mode == Mode::Register &&
            (loc[d.reg].x86 != NoReg || (i.highLiveAfter & (1u << d.reg)))) {
            // a constant byte into a register: the word with its high byte zero
            x("movw $" + std::to_string(*s.value() & 0xff) + ", " + locText(d.reg));
            return;
        }
        if (byte && mnemonic == "mov" && wordRegister && !hasByte(loc[s.reg].x86) && !viaBx &&
            d.mode == Mode::Register && loc[d.reg].x86 != NoReg) {
            // SI or DI's low byte into AX, CX or DX: the whole word, the high byte cleared below
            x("movw " + locText(s.reg) + ", " + locText(d.reg));
            finishByte(i, d, writesDst, false);
            return;
        }
        bool sameLowByte = mnemonic == "mov" || mnemonic == "add" || mnemonic == "sub" ||
                           mnemonic == "and" || mnemonic == "or" || mnemonic == "xor";
        if (viaBx && writesDst && sameLowByte && (mnemonic == "mov" || !i.liveAfter) &&
            s.mode != Mode::PostIncrement && !(s.mode == Mode::Register && s.reg == 2)) {
            // a byte operation into SI or DI as the word operation, whose low byte is the same;
            // the high byte cleared after it where a word read sees it (the source's high
            // byte, even of memory, reaches only the result's high byte)
            XOp S = source(s, false, i.before);
            std::string dst = locText(d.reg);
            if (mnemonic != "mov" || render(S, false) != dst)
                x(mnemonic + "w " + render(S, false) + ", " + dst, mnemonic != "mov");
            for (const std::string& l : postLines) lines.push_back({l, false});
            postLines.clear();
            auto v = s.mode == Mode::Immediate ? s.value() : std::nullopt;
            bool highClear = mnemonic == "and" && v && *v >= 0 && *v <= 255;
            if ((i.highLiveAfter & (1u << d.reg)) && !highClear) x("andw $255, " + dst, true);
            return;
        }
        if (viaBx) {
            bxBusy = true;
            if (i.info.op != Op::Mov) x("movw " + locText(d.reg) + ", %bx");
        }
        if (viaBx && i.info.op == Op::Mov && s.mode == Mode::Register && s.reg != 2) {
            // a byte copied between registers: the whole word, the high byte cleared below
            x("movw " + locText(s.reg) + ", %bx");
            finishByte(i, d, writesDst, viaBx);
            return;
        }
        if (mnemonic == "add" && s.mode == Mode::Register && d.mode == Mode::Register && s.reg == d.reg &&
            loc[d.reg].x86 == NoReg) {
            // a memory word doubled: shifted in place, with add's flags
            x(std::string("shl") + suffix(byte) + " " + loc[d.reg].word);
            finishByte(i, d, writesDst, false);
            return;
        }
        XOp S;
        if (viaBx && s.mode == Mode::Register && s.reg == d.reg) {
            S = {XOp::Reg, BX, "", NoReg};
        } else if (viaBx && s.mode == Mode::Register && loc[s.reg].x86 != NoReg && !hasByte(loc[s.reg].x86)) {
            // SI with DI: the word operation has the same low byte; only its flags differ
            if (!i.liveAfter && (mnemonic == "add" || mnemonic == "sub" || mnemonic == "and" ||
                                 mnemonic == "or" || mnemonic == "xor")) {
                x(mnemonic + "w " + locText(s.reg) + ", %bx", true);
            } else {
                // the source's low byte in AL, AX kept in BP meanwhile
                if (bpHome) refuse(lineNumber, "operand combination needs a third scratch register");
                x("xchgw %ax, %bp");
                x("movw " + locText(s.reg) + ", %ax");
                x(mnemonic + "b %al, %bl", i.info.defines == 0);
                x("xchgw %ax, %bp");
                bpValid = false;
            }
            finishByte(i, d, writesDst, viaBx);
            return;
        } else {
            S = source(s, byte, i.before);
        }
        if (S.kind == XOp::Mem && isMemoryDestination(d) && !viaBx) S = toScratch(S, byte);
        XOp D = viaBx ? XOp{XOp::Reg, BX, "", NoReg} : destination(d, byte);
        if (D.kind == XOp::Mem && S.kind == XOp::Mem) S = toScratch(S, byte);
        x(mnemonic + suffix(byte) + " " + render(S, byte) + ", " + render(D, byte),
          mnemonic != "mov" && i.info.defines == 0);
        finishByte(i, d, writesDst, viaBx);
    }

    XOp destination(const Operand& d, bool byte) {
        if (d.mode == Mode::Register) return regOp(d.reg);
        return memory(d, byte);
    }

    // After a byte operation that wrote a register: the high byte cleared where it is read.
    void finishByte(const Insn& i, const Operand& d, bool writesDst, bool viaBx) {
        for (const std::string& l : postLines) lines.push_back({l, false});
        postLines.clear();
        if (!i.in.byte || !writesDst || d.mode != Mode::Register) return;
        bool live = i.highLiveAfter & (1u << d.reg);
        if (viaBx) {
            if (live) x("movb $0, %bh");
            x("movw %bx, " + locText(d.reg));
            return;
        }
        if (!live) return;
        if (loc[d.reg].x86 != NoReg) x(std::string("movb $0, ") + highName[loc[d.reg].x86]);
        else x("movb $0, " + loc[d.reg].word + "+1");
    }

    // A one-operand instruction on dst, through BX where the 8086 form needs a register.
    void unary(const Insn& i, const std::string& mnemonic) {
        const Operand& d = i.in.operands[0];
        bool byte = i.in.byte;
        bool viaBx = byte && d.mode == Mode::Register && loc[d.reg].x86 != NoReg && !hasByte(loc[d.reg].x86);
        XOp D;
        if (viaBx) {
            bxBusy = true;
            x("movw " + locText(d.reg) + ", %bx");
            D = {XOp::Reg, BX, "", NoReg};
        } else {
            D = destination(d, byte);
        }
        x(mnemonic + suffix(byte) + " " + render(D, byte), i.info.defines == 0);
        finishByte(i, d, writes(i.info.op), viaBx);
    }

    void jump(const std::string& mnemonic, const std::string& target) { x(mnemonic + " " + target); }

    void emitInstruction(const Insn& i) {
        lineNumber = i.in.line;
        bxBusy = bpBusy = bpPinned = false;
        const auto& ops = i.in.operands;
        const FlagState& st = i.before;
        const bool byte = i.in.byte;
        switch (i.info.op) {
        case Op::Mov: {
            const Operand& d = ops[1];
            if (d.mode == Mode::Register && d.reg == 0) {
                XOp S = source(ops[0], false, st);
                x("jmp *" + render(S, false));
                break;
            }
            if (ops[0].mode == Mode::Register && ops[0].reg == 2 && d.mode == Mode::Register) {
                FlagState need = st;
                if (carryShiftedOut(static_cast<size_t>(&i - insns.data())) && st.z) need.c = Carry::Invalid;
                int home = loc[d.reg].x86;
                if (home != NoReg && hasByte(home)) {
                    statusInto(home, need);
                } else {
                    statusInto(BX, need);
                    x("movw %bx, " + locText(d.reg));
                }
                break;
            }
            if (ops[0].mode == Mode::Register && d.mode == Mode::Register && ops[0].reg == d.reg &&
                (!byte || loc[d.reg].x86 == NoReg || hasByte(loc[d.reg].x86))) {
                if (byte) finishByte(i, d, true, false);
                break;
            }
            binary(i, "mov", true);
            break;
        }
        case Op::Add: binary(i, "add", true); break;
        case Op::Addc: carryAs(st, true); binary(i, "adc", true); break;
        case Op::Sub: binary(i, "sub", true); break;
        case Op::Subc: carryAs(st, false); binary(i, "sbb", true); break;
        case Op::Cmp: binary(i, "cmp", false); break;
        case Op::And: binary(i, "and", true); break;
        case Op::Bit: binary(i, "test", false); break;
        case Op::Bis: binary(i, "or", true); break;
        case Op::Xor: binary(i, "xor", true); break;
        case Op::Bic: {
            const Operand& s = ops[0];
            if (s.mode == Mode::Immediate) {
                Instruction copy = i.in;
                if (auto v = s.value())
                    copy.operands[0].expr = std::to_string(~*v & (byte ? 0xff : 0xffff));
                else
                    copy.operands[0].expr = "~(" + s.expr + ")";
                Insn j = i;
                j.in = copy;
                binary(j, "and", true);
            } else {
                XOp S = source(s, byte, st);
                S = toScratch(S, byte);
                x(std::string("not") + suffix(byte) + " " + render(S, byte));
                XOp D = destination(ops[1], byte);
                x(std::string("and") + suffix(byte) + " " + render(S, byte) + ", " + render(D, byte), true);
                finishByte(i, ops[1], true, false);
            }
            break;
        }
        case Op::Clr: {
            const Operand& d = ops[0];
            if (d.mode == Mode::Register && loc[d.reg].x86 != NoReg) {
                std::string r = wordName[loc[d.reg].x86];
                if (i.liveAfter) x("movw $0, " + r);
                else x("xorw " + r + ", " + r, true);
                break;
            }
            if (d.mode == Mode::Register && byte) {
                x("movw $0, " + loc[d.reg].word);
                break;
            }
            XOp D = destination(d, byte);
            x(std::string("mov") + suffix(byte) + " $0, " + render(D, byte));
            break;
        }
        case Op::Tst: {
            const Operand& d = ops[0];
            bool viaBx = byte && d.mode == Mode::Register && loc[d.reg].x86 != NoReg && !hasByte(loc[d.reg].x86);
            if (d.mode == Mode::Register && loc[d.reg].x86 != NoReg && !viaBx) {
                std::string r = byte ? byteName[loc[d.reg].x86] : wordName[loc[d.reg].x86];
                x(std::string("test") + suffix(byte) + " " + r + ", " + r);
            } else if (viaBx) {
                x("movw " + locText(d.reg) + ", %bx");
                x("testb %bl, %bl");
            } else {
                XOp D = destination(d, byte);
                x(std::string("cmp") + suffix(byte) + " $0, " + render(D, byte));
            }
            break;
        }
        case Op::Inc: case Op::Incd: case Op::Dec: case Op::Decd: {
            bool up = i.info.op == Op::Inc || i.info.op == Op::Incd;
            bool twice = i.info.op == Op::Incd || i.info.op == Op::Decd;
            if (incAsAdd(i)) {
                Insn j = i;
                j.in.operands.insert(j.in.operands.begin(), Operand{Mode::Immediate, -1, twice ? "2" : "1"});
                binary(j, up ? "add" : "sub", true);
            } else {
                const Operand& d = ops[0];
                if (twice && (byte || !(d.mode == Mode::Register && loc[d.reg].x86 != NoReg))) {
                    Insn j = i;
                    j.in.operands.insert(j.in.operands.begin(), Operand{Mode::Immediate, -1, "2"});
                    binary(j, up ? "add" : "sub", true);
                } else {
                    unary(i, up ? "inc" : "dec");
                    if (twice) {
                        std::string again = lines.back().first;
                        lines.push_back({again, false});
                    }
                }
            }
            break;
        }
        case Op::Inv:
            if (i.liveAfter) {
                Insn j = i;
                j.in.operands.insert(j.in.operands.begin(), Operand{Mode::Immediate, -1, "-1"});
                binary(j, "xor", true);
            } else {
                unary(i, "not");
            }
            break;
        case Op::Rla: {
            Insn j = i;
            j.in.operands.insert(j.in.operands.begin(), ops[0]);
            binary(j, "add", true);
            break;
        }
        case Op::Rra: unary(i, "sar"); break;
        case Op::Rrc:
            if (st.cZero) {
                unary(i, "shr");
            } else {
                carryAs(st, true);
                unary(i, "rcr");
            }
            break;
        case Op::Swpb: case Op::Sxt: {
            const Operand& d = ops[0];
            bool swap = i.info.op == Op::Swpb;
            int r = d.mode == Mode::Register ? loc[d.reg].x86 : NoReg;
            if (swap && r != NoReg && hasByte(r)) {
                x(std::string("xchgb ") + highName[r] + ", " + byteName[r]);
                break;
            }
            if (!swap && r == AX) {
                x("cbw");
            } else if (swap) {
                XOp D = destination(d, false);
                x("movw " + render(D, false) + ", %bx");
                x("xchgb %bh, %bl");
                x("movw %bx, " + render(D, false));
            } else {
                XOp D = destination(d, false);
                x("xchgw %ax, " + render(D, false));
                x("cbw");
                x("xchgw %ax, " + render(D, false));
            }
            if (!swap && i.liveAfter) {
                XOp D = destination(d, false);
                if (D.kind == XOp::Reg) x("testw " + render(D, false) + ", " + render(D, false));
                else x("cmpw $0, " + render(D, false));
            }
            break;
        }
        case Op::Push: {
            XOp S = source(ops[0], false, st);
            if (S.kind == XOp::Imm) S = toScratch(S, false);
            x("pushw " + render(S, false));
            bpOffset += 2;
            break;
        }
        case Op::Pop: {
            XOp D = destination(ops[0], false);
            x("popw " + render(D, false));
            bpOffset -= 2;
            break;
        }
        case Op::Call: {
            const Operand& t = ops[0];
            if (callArguments(t) & (1u << 15)) storeWordLine(15);
            if (t.mode == Mode::Immediate) x("call " + t.expr);
            else x("call *" + render(source(t, false, st), false));
            for (int r : {11, 15})
                if (liveAfterInsn[&i - insns.data()] & (1u << r) && loc[r].x86 != NoReg)
                    x("movw " + loc[r].word + ", " + wordName[loc[r].x86]);
            bpValid = false;
            break;
        }
        case Op::Br: {
            const Operand& t = ops[0];
            if (t.mode == Mode::Immediate) x("jmp " + t.expr);
            else x("jmp *" + render(source(t, false, st), false));
            break;
        }
        case Op::Ret:
            if (resultRegisters() & (1u << 15)) storeWordLine(15);
            for (auto h = savedHomes.rbegin(); h != savedHomes.rend(); ++h) x(std::string("popw ") + wordName[*h]);
            x("ret");
            break;
        case Op::Jmp: jump("jmp", ops[0].expr); break;
        case Op::Jeq: jump("je", ops[0].expr); break;
        case Op::Jne: jump("jne", ops[0].expr); break;
        case Op::Jhs: case Op::Jlo: {
            bool hs = i.info.op == Op::Jhs;
            const char* m = nullptr;
            switch (st.c) {
            case Carry::Same: m = hs ? "jc" : "jnc"; break;
            case Carry::Inverted: m = hs ? "jnc" : "jc"; break;
            case Carry::NotZero: m = hs ? "jnz" : "jz"; break;
            case Carry::Invalid: refuse(i.in.line, "carry not set");
            }
            jump(m, ops[0].expr);
            break;
        }
        case Op::Jl: jump("jl", ops[0].expr); break;
        case Op::Jge: jump("jge", ops[0].expr); break;
        case Op::Jn: jump("js", ops[0].expr); break;
        case Op::Clrc: x("clc"); break;
        case Op::Setc: x("stc"); break;
        }
        // stack pointer arithmetic moves the BP copy's offset
        if ((i.info.op == Op::Add || i.info.op == Op::Sub) && ops.size() == 2 &&
            ops[1].mode == Mode::Register && ops[1].reg == 1) {
            long n = *ops[0].value();
            bpOffset += i.info.op == Op::Sub ? n : -n;
        }
        flushLines(i);
    }

    // clang's 16-bit rotate left by n: mov rA, rT; add rT, rT (n times); swpb rA; mov.b rA, rA;
    // clrc; rrc rA; rra rA (7 - n times); bis rT, rA: rA (rA >> 8 >> 1 >> 7 - n, the top bits
    // zero) or'ed with rA << n. As n rol of rA where no flag it leaves is read; rT computed
    // only where it is read after. Returns the number of instructions it stands for, or 0.
    size_t rotate(const std::vector<int>& list, size_t at) {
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
        if (!is(k, Op::Bis, false, t, a) || insns[list[k]].liveAfter) return 0;
        if (liveAfterInsn[list[k]] & (1u << t))
            for (size_t j = at; j < at + 1 + n; ++j) emitInstruction(insns[list[j]]);
        lineNumber = insns[list[k]].in.line;
        for (int r = 0; r < n; ++r) x("rolw " + locText(a), true);
        flushLines(insns[list[k]]);
        return k - at + 1;
    }

    // Z as a bool: mov r2, rX; rra rX; and #1, rX, where the and's flags are dead: rX = 0, and 1
    // where ZF is set. Returns the number of instructions it stands for, or 0.
    size_t zeroAsBool(const std::vector<int>& list, size_t at) {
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
        x("movw $0, " + d);
        x("jnz 1f");
        x("incw " + d);
        lines.push_back({"1:", false});
        flushLines(mask);
        return 3;
    }

    bool bpCopyHere = false;  // this instruction's x(r1) operand needs BP = SP first

    void flushLines(const Insn& i) {
        bool clobbers = false;
        for (auto& l : lines) clobbers |= l.second;
        bool wrap = clobbers && i.info.defines == 0 && i.liveAfter != 0;
        if (bpCopyHere) out.push_back("\tmovw %sp, %bp");
        bpCopyHere = false;
        if (wrap) out.push_back("\tpushf");
        for (auto& l : lines) out.push_back(l.first);
        if (wrap) out.push_back("\tpopf");
        lines.clear();
    }

    void emit() {
        size_t start = out.size();
        bpValid = bpCopyHere = false;
        bpOffset = 0;
        out.push_back("");
        out.push_back("\t.section\t.text." + fn.name + ",\"ax\",@progbits");
        if (fn.global) out.push_back("\t.globl\t" + fn.name);
        out.push_back("\t.type\t" + fn.name + ",@function");
        out.push_back(fn.name + ":");
        for (int h : savedHomes) out.push_back(std::string("\tpushw ") + wordName[h]);
        for (int r : {11, 15})
            if (entryLive() & (1u << r)) loadWord(r);
        for (size_t b = 0; b < blocks.size(); ++b) {
            if (b > 0) {
                out.push_back(blocks[b].label + ":");
                bpValid = false;
            }
            const std::vector<int>& list = blocks[b].insns;
            for (size_t k = 0; k < list.size(); ++k) {
                size_t length = rotate(list, k);
                if (!length) length = zeroAsBool(list, k);
                if (length) {
                    k += length - 1;
                    continue;
                }
                emitInstruction(insns[list[k]]);
            }
        }
        for (const std::string& t : fn.trailer) out.push_back(t);
        peephole(start);
    }

    // Over the function's emitted lines: a move straight back (mov A, B; mov B, A) goes, where
    // neither operand's address depends on the other (no parenthesis).
    void peephole(size_t start) {
        auto moveOperands = [](const std::string& l, std::string& a, std::string& b) {
            if (!l.starts_with("\tmovw ") || l.find('(') != std::string::npos) return false;
            size_t comma = l.find(", ");
            if (comma == std::string::npos) return false;
            a = l.substr(6, comma - 6);
            b = l.substr(comma + 2);
            return true;
        };
        std::vector<std::string> kept(out.begin(), out.begin() + start);
        // registers loaded with a constant since the last line that is no constant load
        std::map<std::string, std::string> constants;
        for (size_t k = start; k < out.size(); ++k) {
            std::string line = out[k], a1, b1, a2, b2;
            if (!kept.empty() && moveOperands(kept.back(), a1, b1) && moveOperands(line, a2, b2) &&
                a1 == b2 && b1 == a2)
                continue;
            // a word read back from where a register was just stored: from the register
            if (!kept.empty() && moveOperands(kept.back(), a1, b1) && a1.starts_with("%") &&
                line.starts_with("\tmovw " + b1 + ", ")) {
                line = "\tmovw " + a1 + ", " + line.substr(8 + b1.size());
                if (line == "\tmovw " + a1 + ", " + a1) continue;
            }
            // a call straight followed by the return: a jump
            if (line == "\tret" && !kept.empty() && kept.back().starts_with("\tcall ")) {
                kept.back() = "\tjmp " + kept.back().substr(6);
                constants.clear();
                continue;
            }
            // a constant that a register already holds: moved from the register
            bool load = false;
            if (moveOperands(line, a2, b2) && a2.starts_with("$")) {
                load = true;
                for (const auto& [reg, value] : constants)
                    if (value == a2 && reg != b2) {
                        line = "\tmovw " + reg + ", " + b2;
                        break;
                    }
                if (b2.starts_with("%")) constants[b2] = a2;
                else constants.erase(b2);
            } else if (line.starts_with("\txorw %") && line.size() == 14 &&
                       line.substr(6, 3) == line.substr(11, 3)) {
                load = true;
                constants[line.substr(6, 3)] = "$0";
            }
            if (!load) constants.clear();
            kept.push_back(line);
        }
        out = std::move(kept);
    }
};

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace
}  // namespace m2x

int main(int argc, char** argv) {
    using namespace m2x;
    if (argc != 3) {
        std::cerr << "usage: msp430to8086 INPUT.s OUTPUT.S\n";
        return 2;
    }
    inputName = argv[1];
    try {
        std::vector<Line> lines = parseFile(readAll(argv[1]));
        std::string ir = inputName.ends_with(".s") ? inputName.substr(0, inputName.size() - 2) + ".ll" : "";
        if (!ir.empty() && std::ifstream(ir)) signatures = readSignatures(readAll(ir));
        Program program = readProgram(lines);
        std::vector<std::string> out = {"# translated from " + inputName + " by msp430to8086",
                                        "\t.code16", "\t.arch i8086"};
        std::vector<FunctionTranslator> functions;
        for (const Function& f : program.functions) functions.emplace_back(f, program, out);
        // Which of r12-r15 each function reads on entry, and which its callers read after
        // calling it: to a fixed point. A function called from outside returns what its type
        // says (the IR's), else at most 32 bits (r12:r13); one called through a pointer, what is
        // read after such calls.
        std::map<std::string, uint16_t> calleeReads, resultReads;
        resultReads["*"] = 0;
        for (auto& f : functions) {
            calleeReads[f.name()] = 0;
            resultReads[f.name()] = 0;
        }
        for (const Function& f : program.functions)
            if (f.global) {
                auto s = signatures.find(f.name);
                resultReads[f.name] = s != signatures.end() ? s->second.results : 0x3000;
            }
        for (auto& f : functions) {
            f.calleeReads = &calleeReads;
            f.resultReads = &resultReads;
        }
        for (bool changed = true; changed;) {
            changed = false;
            std::map<std::string, uint16_t> results = resultReads;
            for (auto& f : functions) {
                f.analyse();
                uint16_t reads = f.entryLive() & 0xf000;
                if (reads != calleeReads[f.name()]) {
                    calleeReads[f.name()] = reads;
                    changed = true;
                }
                f.noteResultReads(results);
            }
            for (const Function& f : program.functions)
                if (program.addressTaken.count(f.name)) results[f.name] |= results["*"];
            if (results != resultReads) {
                resultReads = results;
                changed = true;
            }
        }
        for (auto& f : functions) f.translate();
        out.push_back("");
        for (const std::string& l : program.data) out.push_back(l);
        std::ofstream o(argv[2], std::ios::binary);
        for (const std::string& l : out) o << l << "\n";
        if (!o) throw std::runtime_error(std::string("cannot write ") + argv[2]);
    } catch (const Refusal& r) {
        std::cerr << inputName << ":" << r.line << ": " << r.what() << "\n";
        std::remove(argv[2]);
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "msp430to8086: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
