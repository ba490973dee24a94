// The register homes: the 8086 register or memory word each MSP430 register lives in, and the
// moves of r11 and r15 between their homes and their words at the function's boundaries.
#include "function_translator.h"

namespace m2x {

// Chooses an 8086 register or a memory word for each MSP430 register and emits the moves between
// the two. assignRegisters first has computeLiveAfterInsns walk each block backwards from liveOut,
// then counts register uses and hands out the free 8086 registers greedily by bytes saved. The
// choice stays in loc, savedHomes and bpHome; loadWord and storeWordLine read loc, so they must
// run after it. liveIn and liveOut have to be ready before.
void FunctionTranslator::computeLiveAfterInsns() {
    liveAfterInsn.assign(insns.size(), 0);
    for (size_t b = 0; b < blocks.size(); ++b) {
        uint16_t live = liveOut[b];
        for (auto it = blocks[b].insns.rbegin(); it != blocks[b].insns.rend(); ++it) {
            live = exitLive(insns[*it], live, liveIn);
            liveAfterInsn[*it] = live;
            uint16_t use, def;
            useDef(insns[*it], use, def);
            // Definitions go before uses are added, so a register that is both read and written
            // stays live ahead of the instruction.
            live = (live & ~def) | use;
        }
    }
}

// r12-r14 have fixed homes, which leaves these two to be moved at calls, entry and returns.
bool FunctionTranslator::callerSaved(int r) { return r == 11 || r == 15; }

void FunctionTranslator::assignRegisters(bool bpAllowed) {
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
                // An argument costs a store to its word before the call, a value live afterwards a
                // load: 4 bytes each.
                if (use & (1u << r)) boundary[r] += 4;
                if (liveAfterInsn[k] & (1u << r)) boundary[r] += 4;
            }
        }
        for (const Operand& o : i.in.operands) {
            if (o.reg < 0) continue;
            busy |= 1u << o.reg;
            // The 8086 cannot address memory through SP, so operands on r1 keep BP from becoming a
            // home.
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
        // Only SI and DI keep their values across calls; the other homes are ruled out for a
        // register live after one.
        if (!kept && (acrossCalls & (1u << r))) return 0;
        if (kept && callerSaved(r) && stackArguments) return 0;
        int g = 2 * words[r] + 3 * stack[r] + (kept ? 4 : h == BP ? 3 : 2) * bases[r] +
                (hasByte(h) ? 2 : 0) * bytes[r];
        // With one return, r11 used in 4 word operands and live after one call gains 8 - 4 - 3 = 1
        // in SI; with 3 operands it gets -1 and stays in memory.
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
                // A gain of zero or less never wins, and on a tie the lower register and the
                // earlier home stay chosen.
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

// Emits nothing when the register's home is the memory word itself.
void FunctionTranslator::loadWord(int r) {
    if (loc[r].x86 != NoReg) out.push_back("\tmovw " + loc[r].word + ", " + wordName[loc[r].x86]);
}

void FunctionTranslator::storeWordLine(int r) {
    if (loc[r].x86 != NoReg) x(std::string("movw ") + wordName[loc[r].x86] + ", " + loc[r].word);
}

}  // namespace m2x
