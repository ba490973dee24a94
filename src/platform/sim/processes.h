// Processes in memory: the MCB chain, the command processors (their PSPs, vectors and
// environment blocks), an optional helper program, and the running program's PSP and
// environment copy as DOS sets them up when it starts the program.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/sim/device.h"
#include "platform/sim/machine.h"
#include "platform/sim/memory.h"

namespace sim {

constexpr uint16_t listOfLists = 0x0026;  // in dosDataSegment; the first MCB's segment is in front

class Processes : public Device {
public:
    explicit Processes(Memory& memory);

    // INT 21h 48h: a block for the running program, first fit in the chain; the blocks go
    // when the next program starts.
    void interrupt(uint8_t number, platform::Registers& regs, void* buffer) override;

    // The blocks of the command processors (see Machine).
    void setParentEnvironment(const std::vector<uint8_t>& bytes, uint16_t blockSize);
    void setPrimaryEnvironment(const std::vector<uint8_t>& bytes, uint16_t blockSize);
    void useSecondaryShell(const std::vector<uint8_t>& bytes, uint16_t blockSize);
    void useHelperProgram(bool hooksCtrlBreak);
    void setShellLayout(ShellLayout layout);
    void setInt2EOwnedByPrimary(bool owned);
    void useResidentPart(const ResidentPart& part);
    void setProgramPath(const std::string& path) { programPath_ = path; }
    void setFreeMemory(uint16_t paragraphs) {
        freeParagraphs_ = paragraphs;
        layOut();
    }

    uint16_t parentPsp() const { return secondaryShell_ ? secondaryPspSegment : primaryPspSegment; }
    // The strings of the block at segment (its size from the MCB before it), up to the empty
    // string that ends the list or the end of the block.
    std::vector<std::string> readEnvironment(uint16_t segment) const;
    static std::vector<uint8_t> encode(const std::vector<std::string>& variables);

    // What DOS does to start the program: its environment copy, its MCBs, the parent's
    // vectors and its PSP with the command tail and FCBs. version is the word at PSP 40h.
    void startProgram(const std::string& tail, uint16_t version);

    // Whether the address lies in a block of the running program: its environment copy, its
    // PSP and the rest of its block, or a block it allocated.
    bool isProgramMemory(uint32_t address) const;

    // The program's part of memory (environment copy to the end of its PSP, the vectors
    // 22h-24h), so that a program run by a child of it can take the same place.
    struct ProgramImage {
        std::vector<uint8_t> bytes, vectors;
        uint16_t environmentParagraphs;
    };
    ProgramImage saveProgram() const;
    void restoreProgram(const ProgramImage& image);

private:
    uint16_t firstMcb() const;
    uint16_t handlerSegment(uint16_t psp) const;
    uint16_t primaryEnvLimit() const;
    void writeMcb(uint16_t segment, char type, uint16_t owner, uint16_t paragraphs,
                  const std::string& name = "");
    void layOut(bool shells = true);
    std::string programName() const;
    void fillShellPsp(uint16_t psp, uint16_t parent, uint16_t environment);
    void fillHandleTable(uint16_t psp);
    void installShellVectors();
    void installInt2E();
    void fillShellPsps();
    void writeBlock(uint16_t segment, uint16_t& paragraphs, uint16_t newParagraphs,
                    const std::vector<uint8_t>& bytes);
    void buildProgramEnvironment();
    void fillProgramPsp(const std::string& tail, uint16_t version);

    Memory& memory_;
    uint16_t primaryEnvParagraphs_ = 512 / 16;
    bool secondaryShell_ = false;
    uint16_t secondaryEnvParagraphs_ = 512 / 16;
    uint16_t programEnvParagraphs_ = 1;
    bool int2EOwnedByPrimary_ = true;
    ShellLayout layout_ = ShellLayout::msDos;
    bool helper_ = false, helperHooksCtrlBreak_ = false;
    std::string programPath_ = "C:\\VOK.EXE";
    std::optional<uint16_t> freeParagraphs_;  // all there is free, in the last block
    struct Block {
        uint16_t segment, paragraphs;
    };
    std::vector<Block> allocated_;
};

}  // namespace sim
