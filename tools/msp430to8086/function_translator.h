// Translating one function. The class holds the phases' state; its member functions are defined
// by phase: function_translator.cpp (the phases in order), blocks.cpp, liveness.cpp, flags.cpp,
// registers.cpp, emit.cpp, idioms.cpp, peephole.cpp.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "isa.h"
#include "parse.h"
#include "program.h"

namespace m2x {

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

class FunctionTranslator {
public:
    FunctionTranslator(const Function& f, const Program& p, std::vector<std::string>& out)
        : fn(f), program(p), out(out) {}

    // First for every function: its structure and which registers it reads on entry.
    void analyse();
    uint16_t entryLive() const { return blocks.empty() ? 0 : liveIn[0]; }
    const std::string& name() const { return fn.name; }
    // Then, with every function's entry registers known, the rest.
    void translate();

    // r12-r15 as read by calls: the callees' entry registers where they are defined here
    std::map<std::string, uint16_t>* calleeReads = nullptr;
    // r12-r15 as read after the calls to each function: the registers its results are in
    std::map<std::string, uint16_t>* resultReads = nullptr;

    // Adds the registers that are read after each call of a function defined here.
    void noteResultReads(std::map<std::string, uint16_t>& reads) const;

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

    // ---- structure (blocks.cpp)
    void collect();
    static void checkOperands(const Instruction& in, const OpInfo& info);
    static bool jumpsThroughTable(const Insn& i);
    // The blocks an instruction passes control to, other than the next instruction.
    std::vector<int> jumpTargets(const Insn& i) const;
    // Control does not reach the next instruction: a jump, a return, a call that does not return.
    static bool endsHere(const Insn& i);
    std::vector<int> successors(int b) const;
    int blockIndex(int line, const std::string& label) const;
    int target(const Insn& i) const;

    // ---- flag and high-byte liveness (liveness.cpp)
    // The flags an instruction reads and writes, the status register's reads included.
    static uint8_t uses(const Insn& i);
    // Flag liveness, within each block (no flag lives across a label).
    void computeLiveness();
    // High-byte liveness over the control flow graph: a byte operation writing register rN
    // clears its high byte, so the clearing is emitted only where a later word read sees it.
    void computeHighLiveness();
    uint16_t highLiveBefore(const Insn& i, uint16_t high) const;
    static bool writes(Op op);

    // ---- register liveness over the control flow graph (liveness.cpp)
    std::vector<uint16_t> liveIn, liveOut;

    uint16_t callArguments(const Operand& t) const;
    // The registers an instruction reads and writes (r4-r15).
    void useDef(const Insn& i, uint16_t& use, uint16_t& def) const;
    // What the callers read after calling this function, within what its type returns (a
    // register beyond the result is undefined after the call, whatever a caller's code reads).
    uint16_t resultRegisters() const;
    // What is live as an instruction ends: the next instruction's (unless control does not
    // get there) and its jump targets' (a conditional jump inside a block included).
    uint16_t exitLive(const Insn& i, uint16_t next, const std::vector<uint16_t>& in) const;
    void computeRegisterLiveness();
    // Backward over the control flow graph to a fixed point: a block's value at its end is the
    // union of its successors' values at their entry, and step(instruction, value as it ends)
    // gives the value before it. The values at each block's entry; those at its end into atEnd
    // when given.
    template <typename Step>
    std::vector<uint16_t> backwardFlow(Step step, std::vector<uint16_t>* atEnd);

    // ---- x86 forms that set flags differently from the MSP430 instruction (flags.cpp)
    static bool incAsAdd(const Insn& i);
    // The flag state after an instruction, as its 8086 translation leaves it.
    static FlagState after(const Insn& i, FlagState s);
    void computeFlagStates();

    // ---- the status register check (data flow over the function's control flow graph; flags.cpp)
    uint16_t statusTaint(const Insn& i) const;
    void checkStatusReads();
    void transfer(const Insn& i, Values& v) const;

    // ---- registers (registers.cpp): r12, r13, r14 in AX, DX, CX (the calling convention's
    // places, for the whole function). Every other register used gets the home that saves most
    // bytes, greedily: SI or DI (the 8086's base registers), or AX, CX or DX where the function
    // never uses r12, r14 or r13 and the register is dead across every call; the rest stay in
    // their words. r11 and r15 live in their words at the function's boundaries: loaded on entry
    // and after a call where live, stored before a call that reads r15 and before a return of
    // r15; in SI or DI only in a function with no arguments on the stack by its IR signature
    // (SI or DI is then pushed on entry and popped before each return, which moves the
    // stack's addresses).
    std::vector<uint16_t> liveAfterInsn;  // r4-r15 live after each instruction
    std::vector<int> savedHomes;          // SI/DI pushed on entry for r11/r15
    bool bpHome = false;

    void computeLiveAfterInsns();
    static bool callerSaved(int r);
    void assignRegisters(bool bpAllowed);
    // The moves between r11/r15's home and its word at the function's boundaries.
    void loadWord(int r);
    void storeWordLine(int r);

    // ---- emission (emit.cpp)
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
    bool bpCopyHere = false;  // this instruction's x(r1) operand needs BP = SP first

    void x(const std::string& text, bool clobbers = false);
    static std::string render(const XOp& o, bool byte);
    static char suffix(bool byte);
    static bool hasByte(int reg);
    XOp regOp(int r) const;
    std::string locText(int r) const;
    std::string scratchBase(int r);
    XOp memory(const Operand& o, bool byte);
    // Loads a memory or immediate operand into BX (or BP, for a word) as a value.
    XOp toScratch(const XOp& s, bool byte);
    // The status register's C (bit 0) and Z (bit 1) in register t (AX, CX, DX or BX); the
    // other bits are undefined (the status check keeps them from any use), here the high
    // byte's old value.
    void statusInto(int t, const FlagState& s);
    XOp source(const Operand& o, bool byte, const FlagState& st);
    bool isMemoryDestination(const Operand& d) const;
    // Makes a carry in CF with the MSP430's sense (same = true) or inverted.
    void carryAs(const FlagState& s, bool same);
    // op src, dst with the x86 mnemonic; the MSP430 order is AT&T's.
    void binary(const Insn& i, const std::string& mnemonic, bool writesDst);
    XOp destination(const Operand& d, bool byte);
    // After a byte operation that wrote a register: the high byte cleared where it is read.
    void finishByte(const Insn& i, const Operand& d, bool writesDst, bool viaBx);
    // The instruction with a source in front of its operand: inc as add #1, inv as xor #-1, rla
    // as add of the operand to itself.
    static Insn withSource(const Insn& i, const Operand& s);
    // A one-operand instruction on dst, through BX where the 8086 form needs a register.
    void unary(const Insn& i, const std::string& mnemonic);
    void jump(const std::string& mnemonic, const std::string& target);
    void emitInstruction(const Insn& i);
    void flushLines(const Insn& i);
    void emit();

    // ---- idioms: instruction sequences translated as one (idioms.cpp)
    // After `mov r2, rX` at k: the next instruction of its block to name rX is `rra rX`, whose
    // carry (the copy's C) nobody reads, with no jump or call before it: only Z is needed.
    bool carryShiftedOut(size_t k) const;
    // clang's 16-bit rotate left by n: mov rA, rT; add rT, rT (n times); swpb rA; mov.b rA, rA;
    // clrc; rrc rA; rra rA (7 - n times); bis rT, rA: rA (rA >> 8 >> 1 >> 7 - n, the top bits
    // zero) or'ed with rA << n. As n rol of rA where no flag it leaves is read; rT computed
    // only where it is read after. Returns the number of instructions it stands for, or 0.
    size_t rotate(const std::vector<int>& list, size_t at);
    // Z as a bool: mov r2, rX; rra rX; and #1, rX, where the and's flags are dead: rX = 0, and 1
    // where ZF is set. Returns the number of instructions it stands for, or 0.
    size_t zeroAsBool(const std::vector<int>& list, size_t at);

    // ---- the final clean-ups (peephole.cpp)
    // Over the function's emitted lines: a move straight back (mov A, B; mov B, A) goes; a word
    // read back from where a register was just stored comes from the register; a call followed
    // by the return becomes a jump; a constant a register already holds is moved from it. Only
    // word moves with no register-based address (no parenthesis) take part.
    void peephole(size_t start);
};

}  // namespace m2x
