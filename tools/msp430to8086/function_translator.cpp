// The phases of a function's translation, in order.
#include "function_translator.h"

namespace m2x {

void FunctionTranslator::analyse() {
    collect();
    computeLiveness();
    computeRegisterLiveness();
}

void FunctionTranslator::translate() {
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

void FunctionTranslator::noteResultReads(std::map<std::string, uint16_t>& reads) const {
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

}  // namespace m2x
