// The emitter: each instruction's 8086 lines, its operands placed, then the function's lines.
#include "function_translator.h"

#include <optional>

namespace m2x {

// Translates one instruction at a time: emitInstruction picks the 8086 form, binary and unary
// place the operands, and the text gathers in lines until flushLines moves it to out. Operands
// live in the places loc gives them, with BX and BP as scratch registers whose use is tracked
// afresh for each instruction. BP may also hold a copy of the stack pointer, which stays usable
// across instructions within a block. A line marked as clobbering changes flags the source
// instruction would leave alone, and flushLines saves the flags around such lines when they are
// still read. emit drives all this for a whole function.
void FunctionTranslator::x(const std::string& text, bool clobbers) {
    lines.push_back({"\t" + text, clobbers});
}

// For a byte, a register is named by its low half, %al for AX. SI, DI and BP have no such half, so
// callers go through BX first.
std::string FunctionTranslator::render(const XOp& o, bool byte) {
    switch (o.kind) {
    case XOp::Reg: return byte ? byteName[o.reg] : wordName[o.reg];
    case XOp::Mem: return o.text;
    case XOp::Imm: return "$" + o.text;
    }
    return "";
}

char FunctionTranslator::suffix(bool byte) { return byte ? 'b' : 'w'; }

// Relies on AX to BX being consecutive in the register numbering.
bool FunctionTranslator::hasByte(int reg) { return reg >= AX && reg <= BX; }

// A register without an 8086 home lives in a memory word at a fixed address, so its operand has no
// base register.
FunctionTranslator::XOp FunctionTranslator::regOp(int r) const {
    if (loc[r].x86 != NoReg) return {XOp::Reg, loc[r].x86, "", NoReg};
    return {XOp::Mem, NoReg, loc[r].word, NoReg};
}

std::string FunctionTranslator::locText(int r) const { return render(regOp(r), false); }

// Copies a register's value into BX, or into BP when BX is taken, so that it can address memory. A
// third value is refused. The move is emitted at once and leaves the flags as they are.
std::string FunctionTranslator::scratchBase(int r) {
    if (!bxBusy) {
        bxBusy = true;
        x("movw " + locText(r) + ", %bx");
        return "%bx";
    }
    // BP is open only while this instruction neither addresses the stack through it nor has loaded
    // it already, and while bpHome is unset. Taking it destroys the stack pointer copy, so bpValid
    // falls and the next stack access makes a new one.
    if (!bpPinned && !bpBusy && !bpHome) {
        bpBusy = true;
        bpValid = false;
        x("movw " + locText(r) + ", %bp");
        return "%bp";
    }
    refuse(lineNumber, "operand combination needs a third scratch register");
}

FunctionTranslator::XOp FunctionTranslator::memory(const Operand& o, bool byte) {
    if (o.mode == Mode::Absolute) return {XOp::Mem, NoReg, o.expr, NoReg};
    std::string disp = o.mode == Mode::Indexed ? o.expr : "";
    // The 8086 cannot address memory through SP, so stack operands go through a copy in BP.
    if (o.reg == 1) {
        if (bpBusy) refuse(lineNumber, "operand combination needs a third scratch register");
        if (!bpValid) {
            // emitted ahead of the instruction's lines (and of a pushf around them)
            bpCopyHere = true;
            bpValid = true;
            bpOffset = 0;
        }
        // Keeps the rest of this instruction from using BP as scratch while an operand still
        // addresses through it.
        bpPinned = true;
        // bpOffset is how far the stack pointer has dropped since the copy was taken: after one
        // push, 4(r1) becomes 2(%bp).
        return {XOp::Mem, NoReg, std::to_string(*o.value() - bpOffset) + "(%bp)", BP};
    }
    std::string base;
    int baseReg;
    // SI, DI and BP can address memory where they are; a value in another register or in a memory
    // word must first move to a scratch register.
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
            // The operand still addresses through this register, so the step waits in postLines
            // until the access is out. lea changes no flags.
            postLines.push_back("\tleaw " + std::to_string(step) + "(" + base + "), " + base);
        } else if (loc[o.reg].x86 != NoReg) {
            // The access uses the scratch copy with the old address, so the home can be stepped
            // right away, again without touching the flags.
            x("leaw " + std::to_string(step) + "(" + base + "), " + locText(o.reg));
        } else {
            // lea cannot write to memory, so this step needs an add, which changes the flags.
            x("addw $" + std::to_string(step) + ", " + locText(o.reg), true);
        }
    }
    // The 8086 has no encoding for BP without a displacement.
    if (disp.empty() && baseReg == BP) disp = "0";
    return {XOp::Mem, NoReg, disp + "(" + base + ")", baseReg};
}

// Loads an operand into BX or BP so that the other operand may be in memory or the value may be
// changed. A register that is merely the operand's own base can be reused as the target, as in
// movw 2(%bx), %bx. Bytes need BX, since BP has no byte half.
FunctionTranslator::XOp FunctionTranslator::toScratch(const XOp& s, bool byte) {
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
    // Once the value is loaded, its stack address is no longer needed, so BP is released for the
    // other operand.
    if (s.base == BP) bpPinned = false;
    x(std::string("mov") + suffix(byte) + " " + render(s, byte) + ", " +
      (byte ? byteName[target] : wordName[target]));
    return {XOp::Reg, target, "", NoReg};
}

// Builds the MSP430 status bits in a byte register from the 8086 flags: carry is 1 and zero is 2.
// The moves leave the flags intact, so the jumps and the final adc or sbb still see the original
// ones.
void FunctionTranslator::statusInto(int t, const FlagState& s) {
    std::string b = byteName[t];
    // Here the carry is the opposite of zero, so exactly one bit is set: 1 for a nonzero result, 2
    // for zero.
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
    // Subtracting -1 and the borrow adds 1 - CF, so a clear CF sets the carry bit and a set CF
    // leaves it 0.
    if (s.c == Carry::Inverted) x("sbbb $-1, " + b, true);
}

FunctionTranslator::XOp FunctionTranslator::source(const Operand& o, bool byte, const FlagState& st) {
    switch (o.mode) {
    case Mode::Register: {
        if (o.reg == 2) {
            bxBusy = true;
            statusInto(BX, st);
            return {XOp::Reg, BX, "", NoReg};
        }
        XOp r = regOp(o.reg);
        if (byte && r.kind == XOp::Reg && !hasByte(r.reg)) {
            // BX is the one scratch register with a byte half, so a second operand that needs it
            // cannot be placed.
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

bool FunctionTranslator::isMemoryDestination(const Operand& d) const {
    return d.mode != Mode::Register || loc[d.reg].x86 == NoReg;
}

// Makes CF hold the MSP430 carry when same is true, as adc and rcr need it, or its complement, as
// sbb does. After a subtraction, whose 8086 borrow is the complement, an addc gets a cmc and a
// subc gets nothing.
void FunctionTranslator::carryAs(const FlagState& s, bool same) {
    if (s.c == Carry::NotZero) {
        // CF = NOT ZF (same) or ZF: set for ZF clear, flipped for ZF set
        x(same ? "stc" : "clc");
        // stc, clc and cmc leave ZF alone, so the jump still tests the earlier result. With same
        // and a nonzero result, CF stays 1; with zero it is flipped to 0.
        x("jnz 1f");
        x("cmc");
        lines.push_back({"1:", false});
        return;
    }
    bool isSame = s.c == Carry::Same;
    if (isSame != same) x("cmc");
}

// Emits a two-operand instruction. Special forms come first, each returning after its own
// clean-up; the general form at the end loads the source into scratch when both operands would be
// in memory. writesDst is false for comparisons, whose destination must not be written back.
void FunctionTranslator::binary(const Insn& i, const std::string& mnemonic, bool writesDst) {
    const Operand& s = i.in.operands[0];
    const Operand& d = i.in.operands[1];
    bool byte = i.in.byte;
    // A byte destination in a register without a byte half is worked on in BX and copied back by
    // finishByte.
    bool viaBx = byte && d.mode == Mode::Register && !hasByte(loc[d.reg].x86) && loc[d.reg].x86 != NoReg;
    bool wordRegister = s.mode == Mode::Register && s.reg != 2 && loc[s.reg].x86 != NoReg;
    // A byte written to an MSP430 register clears the high byte, so one word move does both: 0x1ff
    // is stored as 255. For a memory word whose high byte nobody reads, the plain byte store
    // further down is enough.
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
    // In these operations the low byte of the result depends on the low bytes of the operands
    // alone.
    bool sameLowByte = mnemonic == "mov" || mnemonic == "add" || mnemonic == "sub" ||
                       mnemonic == "and" || mnemonic == "or" || mnemonic == "xor";
    // The flags of the word form differ from the byte form's, so except for mov, which sets none,
    // they must be unread. A post-increment is excluded because the word form would step the
    // pointer by 2 instead of 1.
    if (viaBx && writesDst && sameLowByte && (mnemonic == "mov" || !i.liveAfter) &&
        s.mode != Mode::PostIncrement && !(s.mode == Mode::Register && s.reg == 2)) {
        // a byte operation into SI or DI as the word operation, whose low byte is the same;
        // the high byte cleared after it where a word read sees it (the source's high
        // byte, even of memory, reaches only the result's high byte)
        XOp S = source(s, false, i.before);
        std::string dst = locText(d.reg);
        // A move of a register onto itself is dropped, leaving just the high byte to clear.
        if (mnemonic != "mov" || render(S, false) != dst)
            x(mnemonic + "w " + render(S, false) + ", " + dst, mnemonic != "mov");
        for (const std::string& l : postLines) lines.push_back({l, false});
        postLines.clear();
        auto v = s.mode == Mode::Immediate ? s.value() : std::nullopt;
        // A constant from 0 to 255 has already cleared the high byte: andw $15 needs no second
        // and.
        bool highClear = mnemonic == "and" && v && *v >= 0 && *v <= 255;
        if ((i.highLiveAfter & (1u << d.reg)) && !highClear) x("andw $255, " + dst, true);
        return;
    }
    if (viaBx) {
        // Reserved before the source is placed, so that the source cannot overwrite the
        // destination's value. A mov does not need the old value and skips the load.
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
    // The destination's copy in BX serves as the source too, giving for example addb %bl, %bl.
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
            // SI and DI have no byte half and BX is taken. Neither xchg nor mov changes flags, so
            // the byte operation's flags survive the exchange back.
            x("xchgw %ax, %bp");
            x("movw " + locText(s.reg) + ", %ax");
            x(mnemonic + "b %al, %bl", i.info.defines == 0);
            x("xchgw %ax, %bp");
            // BP now holds what was left in AX, not the stack pointer.
            bpValid = false;
        }
        finishByte(i, d, writesDst, viaBx);
        return;
    } else {
        S = source(s, byte, i.before);
    }
    // An 8086 instruction takes one memory operand at most. Loading the source before the
    // destination is placed lets it reuse its own base: with both addresses in CX and DX, BX ends
    // up holding the value and BP the destination's address.
    if (S.kind == XOp::Mem && isMemoryDestination(d) && !viaBx) S = toScratch(S, byte);
    XOp D = viaBx ? XOp{XOp::Reg, BX, "", NoReg} : destination(d, byte);
    if (D.kind == XOp::Mem && S.kind == XOp::Mem) S = toScratch(S, byte);
    // An instruction that defines no flags, such as bis, becomes an or that does, so the line is
    // marked.
    x(mnemonic + suffix(byte) + " " + render(S, byte) + ", " + render(D, byte),
      mnemonic != "mov" && i.info.defines == 0);
    finishByte(i, d, writesDst, viaBx);
}

FunctionTranslator::XOp FunctionTranslator::destination(const Operand& d, bool byte) {
    if (d.mode == Mode::Register) return regOp(d.reg);
    return memory(d, byte);
}

// Closes an instruction: first the pending pointer steps, which comparisons need as well, then the
// high byte that a byte write to a register clears. The clearing is left out when no later word
// read sees it. Only moves are used, so the flags just set are kept.
void FunctionTranslator::finishByte(const Insn& i, const Operand& d, bool writesDst, bool viaBx) {
    for (const std::string& l : postLines) lines.push_back({l, false});
    postLines.clear();
    if (!i.in.byte || !writesDst || d.mode != Mode::Register) return;
    bool live = i.highLiveAfter & (1u << d.reg);
    // The result is still in BX; clearing BH before the copy saves touching the home twice.
    if (viaBx) {
        if (live) x("movb $0, %bh");
        x("movw %bx, " + locText(d.reg));
        return;
    }
    if (!live) return;
    if (loc[d.reg].x86 != NoReg) x(std::string("movb $0, ") + highName[loc[d.reg].x86]);
    else x("movb $0, " + loc[d.reg].word + "+1");
}

// Puts a source in front so that binary can handle a one-operand instruction: rla r12 becomes an
// add of r12 to itself. The flag and liveness data stay those of the original.
FunctionTranslator::Insn FunctionTranslator::withSource(const Insn& i, const Operand& s) {
    Insn j = i;
    j.in.operands.insert(j.in.operands.begin(), s);
    return j;
}

void FunctionTranslator::unary(const Insn& i, const std::string& mnemonic) {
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

void FunctionTranslator::jump(const std::string& mnemonic, const std::string& target) {
    x(mnemonic + " " + target);
}

void FunctionTranslator::emitInstruction(const Insn& i) {
    lineNumber = i.in.line;
    // Scratch use starts anew for each instruction, but bpValid and bpOffset are kept, so that
    // neighbouring stack accesses share one copy.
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
            // The index comes from the address of i, so i must be an element of insns and not a
            // copy such as withSource makes. An Invalid carry makes statusInto build just the zero
            // bit.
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
        // A word moved onto itself needs no code; the byte form still has to clear the high byte.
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
    // The MSP430 subtracts with a carry that means no borrow, while sbb takes CF as the borrow,
    // hence the complement.
    case Op::Subc: carryAs(st, false); binary(i, "sbb", true); break;
    case Op::Cmp: binary(i, "cmp", false); break;
    case Op::And: binary(i, "and", true); break;
    case Op::Bit: binary(i, "test", false); break;
    case Op::Bis: binary(i, "or", true); break;
    case Op::Xor: binary(i, "xor", true); break;
    // The 8086 has no bit-clear instruction, so this is an and with the complement. For a constant
    // the complement is formed here and cut to the operand size: bic.b #1 gives 254. A symbol's
    // complement is left to the assembler.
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
            // The complement is made in a copy, so that the source operand keeps its value.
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
            // clr leaves the MSP430 flags alone but xor does not, so the move is used while a flag
            // is still read.
            if (i.liveAfter) x("movw $0, " + r);
            else x("xorw " + r + ", " + r, true);
            break;
        }
        if (d.mode == Mode::Register && byte) {
            // Storing the whole word clears the high byte along with the low one.
            x("movw $0, " + loc[d.reg].word);
            break;
        }
        XOp D = destination(d, byte);
        x(std::string("mov") + suffix(byte) + " $0, " + render(D, byte));
        break;
    }
    // test of a register with itself and cmp with 0 both leave CF and OF clear, so later jumps
    // read the same flags whichever form is chosen.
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
        const Operand& d = ops[0];
        // incd and decd as two inc or dec only on a word in a register
        if (incAsAdd(i) || (twice && (byte || !(d.mode == Mode::Register && loc[d.reg].x86 != NoReg)))) {
            binary(withSource(i, Operand{Mode::Immediate, -1, twice ? "2" : "1"}), up ? "add" : "sub", true);
        } else {
            // inc and dec leave CF unchanged, unlike add and sub, so they are used only where
            // incAsAdd does not object.
            unary(i, up ? "inc" : "dec");
            if (twice) {
                // Repeating the last line works because a word in a register takes exactly one
                // line, with no high byte to clear after it. The second step sets the flags for
                // the final value.
                std::string again = lines.back().first;
                lines.push_back({again, false});
            }
        }
        break;
    }
    case Op::Inv:
        // The 8086 not sets no flags, so an xor with all ones takes its place when they are read.
        if (i.liveAfter) {
            binary(withSource(i, Operand{Mode::Immediate, -1, "-1"}), "xor", true);
        } else {
            unary(i, "not");
        }
        break;
    case Op::Rla: binary(withSource(i, ops[0]), "add", true); break;
    case Op::Rra: unary(i, "sar"); break;
    case Op::Rrc:
        // With the carry known to be 0, a plain shift gives the same result as a rotate through
        // carry and needs no carry set up first.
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
            // cbw works on AX alone, so the value trades places with AX, is extended there and
            // goes back, which restores AX.
            x("xchgw %ax, " + render(D, false));
            x("cbw");
            x("xchgw %ax, " + render(D, false));
        }
        // cbw and xchg set no flags while sxt does, so a test supplies them when they are read.
        if (!swap && i.liveAfter) {
            XOp D = destination(d, false);
            if (D.kind == XOp::Reg) x("testw " + render(D, false) + ", " + render(D, false));
            else x("cmpw $0, " + render(D, false));
        }
        break;
    }
    case Op::Push: {
        XOp S = source(ops[0], false, st);
        // The 8086 cannot push a constant.
        if (S.kind == XOp::Imm) S = toScratch(S, false);
        x("pushw " + render(S, false));
        // The stack pointer is now two bytes further below the copy in BP; pop takes the same two
        // bytes off again.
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
        // After a call, r11 and r15 are read from their memory words, so those with an 8086 home
        // are reloaded if they are still needed.
        for (int r : {11, 15})
            if (liveAfterInsn[&i - insns.data()] & (1u << r) && loc[r].x86 != NoReg)
                x("movw " + loc[r].word + ", " + wordName[loc[r].x86]);
        // The copy in BP is not relied on after a call; the next stack access takes a new one.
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
        // Popped in the reverse of the order in which emit pushed them.
        for (auto h = savedHomes.rbegin(); h != savedHomes.rend(); ++h) x(std::string("popw ") + wordName[*h]);
        x("ret");
        break;
    case Op::Jmp: jump("jmp", ops[0].expr); break;
    case Op::Jeq: jump("je", ops[0].expr); break;
    case Op::Jne: jump("jne", ops[0].expr); break;
    case Op::Jhs: case Op::Jlo: {
        bool hs = i.info.op == Op::Jhs;
        const char* m = nullptr;
        // The jump depends on how the last flag-setting instruction left the carry: after a
        // comparison CF is the borrow, so jhs becomes jnc. Where the carry is just the opposite of
        // zero, ZF is tested.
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
        // Always a number here, since checkOperands refuses anything else. After sub #4, r1 the
        // offset grows by 4, and 0(r1) is addressed as -4(%bp).
        long n = *ops[0].value();
        bpOffset += i.info.op == Op::Sub ? n : -n;
    }
    flushLines(i);
}

void FunctionTranslator::flushLines(const Insn& i) {
    bool clobbers = false;
    for (auto& l : lines) clobbers |= l.second;
    // Flags are saved only if the lines change them, the source instruction would not, and
    // something later reads them.
    bool wrap = clobbers && i.info.defines == 0 && i.liveAfter != 0;
    // Must precede pushf, which moves the stack pointer by two and would make the displacements
    // wrong.
    if (bpCopyHere) out.push_back("\tmovw %sp, %bp");
    bpCopyHere = false;
    if (wrap) out.push_back("\tpushf");
    for (auto& l : lines) out.push_back(l.first);
    if (wrap) out.push_back("\tpopf");
    lines.clear();
}

void FunctionTranslator::emit() {
    size_t start = out.size();
    bpValid = bpCopyHere = false;
    bpOffset = 0;
    out.push_back("");
    out.push_back("\t.section\t.text." + fn.name + ",\"ax\",@progbits");
    if (fn.global) out.push_back("\t.globl\t" + fn.name);
    out.push_back("\t.type\t" + fn.name + ",@function");
    out.push_back(fn.name + ":");
    for (int h : savedHomes) out.push_back(std::string("\tpushw ") + wordName[h]);
    // These two registers arrive in their memory words and are loaded when the function reads them
    // before writing.
    for (int r : {11, 15})
        if (entryLive() & (1u << r)) loadWord(r);
    for (size_t b = 0; b < blocks.size(); ++b) {
        if (b > 0) {
            out.push_back(blocks[b].label + ":");
            // Control can reach a label from several places, so a copy of the stack pointer made
            // before it cannot be counted on.
            bpValid = false;
        }
        const std::vector<int>& list = blocks[b].insns;
        for (size_t k = 0; k < list.size(); ++k) {
            // Both try to replace several instructions at once and return how many they covered,
            // or 0 for none.
            size_t length = rotate(list, k);
            if (!length) length = zeroAsBool(list, k);
            if (length) {
                // The loop adds the last one: 3 instructions covered at k = 4 continue at 7.
                k += length - 1;
                continue;
            }
            emitInstruction(insns[list[k]]);
        }
    }
    for (const std::string& t : fn.trailer) out.push_back(t);
    // start is where this function's lines begin in out, which may already hold earlier functions.
    peephole(start);
}

}  // namespace m2x
