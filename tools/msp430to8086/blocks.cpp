// A function's blocks (split at labels), its instructions checked, and the control flow between
// the blocks.
#include "function_translator.h"

namespace m2x {

// Cuts a function's items into blocks and refuses what the translator has no 8086 form for, so
// that later steps can rely on operand counts and addressing modes. The other methods read the
// control flow from the result: jumpTargets turns labels and jump tables into block indices,
// endsHere tells whether control can pass an instruction, and successors combines both for one
// block. They need collect to have filled insns, blocks and blockOf first. Block 0 is the entry,
// has no label and may be empty.
void FunctionTranslator::collect() {
    insns.clear();
    insnBlock.clear();
    blocks.clear();
    blockOf.clear();
    blocks.push_back({});
    for (const Item& item : fn.items) {
        if (item.isLabel) {
            // The index of the block pushed on the next line. Two labels in a row leave an empty
            // block, which falls through to the one after it.
            blockOf[item.label] = blocks.size();
            blocks.push_back({item.label, {}});
            continue;
        }
        auto it = opTable().find(item.insn.op);
        if (it == opTable().end()) refuse(item.insn.line, "unknown instruction '" + item.insn.op + "'");
        const OpInfo& info = it->second;
        if (item.insn.byte && !info.byteForm)
            refuse(item.insn.line, "unknown instruction '" + item.insn.op + ".b'");
        // Must come before checkOperands, which indexes operands without testing how many there
        // are.
        if (static_cast<int>(item.insn.operands.size()) != info.operands)
            refuse(item.insn.line, "'" + item.insn.op + "' with " +
                                       std::to_string(item.insn.operands.size()) + " operands");
        checkOperands(item.insn, info);
        // Blocks hold indices into insns, so the index is taken before insns grows; insnBlock is
        // the way back from instruction to block.
        blocks.back().insns.push_back(insns.size());
        insnBlock.push_back(blocks.size() - 1);
        insns.push_back({item.insn, info, 0, 0, {}});
    }
}

void FunctionTranslator::checkOperands(const Instruction& in, const OpInfo& info) {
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
        // The last operand counts as the destination, even for cmp and bit, which write nothing;
        // push, call and br only read theirs.
        bool destination = i + 1 == in.operands.size() && info.op != Op::Push &&
                           info.op != Op::Call && info.op != Op::Br;
        if (o.mode == Mode::Label) bad(o);
        if (o.reg == 3) bad(o);
        // r0 is the program counter: a mov into it is a jump, which jumpsThroughTable recognises.
        if (o.reg == 0 && !(info.op == Op::Mov && destination && o.mode == Mode::Register)) bad(o);
        // r2 is the status register. It has no 8086 counterpart to name directly, so it may only
        // be read, as a word, by a two-operand instruction.
        if (o.reg == 2 && (o.mode != Mode::Register || destination ||
                           info.operands != 2 || in.byte))
            bad(o);
        if (destination && (o.mode == Mode::Immediate || o.mode == Mode::Indirect ||
                            o.mode == Mode::PostIncrement))
            bad(o);
        // r1 is the stack pointer. memory() computes a displacement from a BP copy of it, so the
        // offset must be a number and not a symbol.
        if ((o.mode == Mode::Indexed || o.mode == Mode::Indirect ||
             o.mode == Mode::PostIncrement) && o.reg == 1 &&
            (o.mode != Mode::Indexed || !o.value()))
            bad(o);
        if (o.mode == Mode::Register && o.reg == 1 && !destination && info.op != Op::Mov) bad(o);
        // The emitter follows the stack pointer's movement by these constants; a change by an
        // unknown amount would leave its BP offset wrong.
        if (o.mode == Mode::Register && o.reg == 1 && destination &&
            !((info.op == Op::Add || info.op == Op::Sub) && in.operands[0].mode == Mode::Immediate &&
              in.operands[0].value()))
            bad(o);
    }
    // The emitter's push has no step that writes out a pending increment.
    if (info.op == Op::Push && in.operands[0].mode == Mode::PostIncrement) bad(in.operands[0]);
    if (info.op == Op::Br && in.operands[0].mode != Mode::Indexed &&
        in.operands[0].mode != Mode::Immediate && in.operands[0].mode != Mode::Register)
        bad(in.operands[0]);
}

bool FunctionTranslator::jumpsThroughTable(const Insn& i) {
    return i.info.op == Op::Br || (i.info.op == Op::Mov && i.in.operands[1].mode == Mode::Register &&
                                   i.in.operands[1].reg == 0);
}

std::vector<int> FunctionTranslator::jumpTargets(const Insn& i) const {
    std::vector<int> s;
    if (isJump(i.info.op)) s.push_back(target(i));
    if (jumpsThroughTable(i)) {
        // The operand's text must be the name of a known table, as in br table(r15). Each entry of
        // that table is a possible target, and repeated entries are kept.
        auto t = program.tables.find(i.in.operands[0].expr);
        if (t == program.tables.end())
            refuse(i.in.line, "indirect jump through something other than a jump table");
        for (const std::string& l : t->second) s.push_back(blockIndex(i.in.line, l));
    }
    return s;
}

bool FunctionTranslator::endsHere(const Insn& i) {
    if (endsFlow(i.info.op) || jumpsThroughTable(i)) return true;
    const Operand& t = i.in.operands.empty() ? Operand{} : i.in.operands[0];
    // A call ends the flow only when it names a function that returns() denies; an indirect call
    // is taken to return.
    return i.info.op == Op::Call && t.mode == Mode::Immediate && !returns(t.expr);
}

std::vector<int> FunctionTranslator::successors(int b) const {
    std::vector<int> s;
    bool falls = true;
    // Blocks are cut at labels, not at jumps, so a conditional jump may stand in the middle and
    // every instruction is asked. A block with jeq L1 and later jne L2 yields L1, L2 and the
    // following block.
    for (int k : blocks[b].insns) {
        const Insn& i = insns[k];
        for (int t : jumpTargets(i)) s.push_back(t);
        if (endsHere(i)) falls = false;
    }
    if (falls && b + 1 < static_cast<int>(blocks.size())) s.push_back(b + 1);
    return s;
}

int FunctionTranslator::blockIndex(int line, const std::string& label) const {
    auto it = blockOf.find(label);
    if (it == blockOf.end()) refuse(line, "jump to " + label + " outside the function");
    return it->second;
}

int FunctionTranslator::target(const Insn& i) const { return blockIndex(i.in.line, i.in.operands[0].expr); }

}  // namespace m2x
