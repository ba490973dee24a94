// Processes in memory: the MCB chain from the primary command processor to the top of
// conventional memory, the shells' PSPs and vectors in three DOSes' layouts, environment
// blocks, and the PSP and environment copy DOS gives the program it starts.
#include "platform/sim/processes.h"

#include <algorithm>
#include <stdexcept>

#include "platform/sim/device.h"
#include "platform/sim/fcb_names.h"

namespace sim {

using platform::pair;

namespace {

// startProgram also uses this offset, in the BIOS segment, as the INT 23h handler of a helper that
// hooks Ctrl-Break.
constexpr uint16_t int2EElsewhere = 0x1234;  // INT 2Eh offset when no shell owns it

// Segment just past conventional memory: A000h paragraphs of 16 bytes are 640 KB.
constexpr uint16_t memoryTop = 0xA000;
constexpr uint16_t shellParagraphs = 0x100;
constexpr uint16_t programParagraphs = 0x1000;
// The extra paragraph holds the environment's own MCB, directly behind the shell's block.
constexpr uint16_t primaryEnvSegment = primaryPspSegment + shellParagraphs + 1;
constexpr uint16_t secondaryEnvSegment = secondaryPspSegment + shellParagraphs + 1;
constexpr uint16_t secondaryEnvLimit = programEnvSegment - 1 - secondaryEnvSegment;

// Offsets in a shell's segment that its INT 22h/23h/24h handlers and its INT 2Eh entry use;
// FreeCOM's handlers lie in its code, this many paragraphs above its PSP.
constexpr uint16_t shellInt22 = 0x0140, shellInt23 = 0x0150, shellInt24 = 0x0160;
constexpr uint16_t freeComCodeParagraphs = 0x10;
constexpr uint16_t shellInt2E = 0x0100;

// Turns a block size in bytes into paragraphs, 512 giving 32. A size of 0 is accepted and gives a
// block without paragraphs.
uint16_t paragraphsOf(uint16_t blockSize, uint16_t limit) {
    if (blockSize % 16 != 0) {
        throw std::invalid_argument("environment block size must be a multiple of 16");
    }
    if (blockSize / 16 > limit) {
        throw std::invalid_argument("environment block of " + std::to_string(blockSize) +
                                    " bytes does not fit (at most " + std::to_string(limit * 16) + ")");
    }
    return static_cast<uint16_t>(blockSize / 16);
}

}  // namespace

// The chain is laid out twice. The first pass writes the MCB of the parent's environment, which
// tells buildProgramEnvironment how far it may read; that call sets the size of the program's
// copy, and the second pass puts this size into the chain.
Processes::Processes(Memory& memory) : memory_(memory) {
    fillShellPsps();
    layOut();
    buildProgramEnvironment();
    layOut();
}

// --- the arena ---

// DOSBox keeps its shell's PSP below the chain, which then starts at its environment.
uint16_t Processes::firstMcb() const {
    return static_cast<uint16_t>((layout_ == ShellLayout::dosBox ? primaryEnvSegment : primaryPspSegment) -
                                 1);
}

// The segment of a shell's INT 22h-24h handlers.
uint16_t Processes::handlerSegment(uint16_t psp) const {
    return layout_ == ShellLayout::freeDos ? static_cast<uint16_t>(psp + freeComCodeParagraphs) : psp;
}

// Largest primary environment, in paragraphs, that leaves room for the MCB of the next fixed
// block. That block is the secondary shell once there is one, so the limit then shrinks.
uint16_t Processes::primaryEnvLimit() const {
    uint16_t next = secondaryShell_ ? secondaryPspSegment : programEnvSegment;
    return static_cast<uint16_t>(next - 1 - primaryEnvSegment);
}

// Writes one header paragraph: type at 0, owner at 1, size at 3, name from 8. The size leaves out
// the header, so the next MCB lies at segment + paragraphs + 1. An 8-character name has no
// terminating zero; longer ones are cut.
void Processes::writeMcb(uint16_t segment, char type, uint16_t owner, uint16_t paragraphs,
                         const std::string& name) {
    memory_.fill(segment, 16, 0);
    memory_.at(segment, 0) = static_cast<uint8_t>(type);
    memory_.setWord(segment, 1, owner);
    memory_.setWord(segment, 3, paragraphs);
    for (size_t i = 0; i < name.size() && i < 8; ++i) {
        memory_.at(segment, static_cast<uint16_t>(8 + i)) = static_cast<uint8_t>(name[i]);
    }
}

// The MCB chain from the primary shell's PSP to the top of memory, with free blocks in the
// gaps between the fixed segments. A run writes only the program's part, from its environment
// on, so that what a test did to the shells' MCBs stays.
void Processes::layOut(bool shells) {
    struct Block {
        uint16_t segment, paragraphs, owner;
        std::string name;
    };
    // Has to be filled in ascending order, because the loop below walks upwards and takes a step
    // back for an overlap.
    std::vector<Block> blocks;
    if (layout_ != ShellLayout::dosBox)
        blocks.push_back({primaryPspSegment, shellParagraphs, primaryPspSegment, "COMMAND"});
    blocks.push_back({primaryEnvSegment, primaryEnvParagraphs_, primaryPspSegment, ""});
    if (secondaryShell_) {
        blocks.push_back({secondaryPspSegment, shellParagraphs, secondaryPspSegment, "COMMAND"});
        blocks.push_back({secondaryEnvSegment, secondaryEnvParagraphs_, secondaryPspSegment, ""});
    }
    blocks.push_back({programEnvSegment, programEnvParagraphs_, programPspSegment, ""});
    blocks.push_back({programPspSegment, programParagraphs, programPspSegment, programName()});
    if (helper_) blocks.push_back({helperPspSegment, shellParagraphs, helperPspSegment, "HELPER"});

    // Lowest MCB that may be written. Even without the shells the loop starts at the bottom, so
    // next and the overlap check come out the same.
    const uint16_t from = shells ? firstMcb() : programEnvSegment - 1;
    // With a fixed amount of free memory the gaps get an owner, so that interrupt, which takes
    // only blocks of owner 0, passes them over.
    const uint16_t gapOwner = freeParagraphs_ ? 0x0008 : 0;  // DOS's own
    uint16_t next = firstMcb();
    memory_.setWord(dosDataSegment, listOfLists - 2, next);
    for (const Block& block : blocks) {
        uint16_t mcb = static_cast<uint16_t>(block.segment - 1);
        if (next > mcb) throw std::logic_error("simulated PC: memory blocks overlap");
        // With next at 2000h and the block's MCB at 2010h, the gap gets a header at 2000h and Fh
        // paragraphs. When the two are equal the blocks touch and there is no gap.
        if (next < mcb && next >= from) writeMcb(next, 'M', gapOwner, static_cast<uint16_t>(mcb - next - 1));
        if (mcb >= from) writeMcb(mcb, 'M', block.owner, block.paragraphs, block.name);
        next = static_cast<uint16_t>(block.segment + block.paragraphs);
    }
    // Without a set amount this block reaches up to memoryTop: a last header at 9000h gives FFFh
    // paragraphs.
    writeMcb(next, 'Z', 0, freeParagraphs_.value_or(static_cast<uint16_t>(memoryTop - next - 1)));
}

// MCB name of the program: the file name of its path without the extension.
std::string Processes::programName() const {
    // Without a separator find_last_of gives npos, and npos + 1 is 0, so the whole path is taken.
    // C:\VOK.EXE ends as VOK.
    std::string name = programPath_.substr(programPath_.find_last_of("\\:/") + 1);
    name = name.substr(0, name.find('.'));
    std::transform(name.begin(), name.end(), name.begin(),
                   [](char c) { return static_cast<char>(upper(static_cast<uint8_t>(c))); });
    return name;
}

// --- shells ---

// A shell's PSP: its own handlers in words 0Ah-14h; a FreeCOM is its own parent.
void Processes::fillShellPsp(uint16_t psp, uint16_t parent, uint16_t environment) {
    // Clears only the 256 bytes of the PSP, so a resident part behind it survives a refill.
    memory_.fill(psp, 0x100, 0);
    memory_.at(psp, 0) = 0xCD;
    memory_.at(psp, 1) = 0x20;
    memory_.setWord(psp, 0x02, memoryTop);
    memory_.setWord(psp, 0x0A, shellInt22);
    memory_.setWord(psp, 0x0C, handlerSegment(psp));
    memory_.setWord(psp, 0x0E, shellInt23);
    memory_.setWord(psp, 0x10, handlerSegment(psp));
    memory_.setWord(psp, 0x12, shellInt24);
    memory_.setWord(psp, 0x14, handlerSegment(psp));
    memory_.setWord(psp, 0x16, layout_ == ShellLayout::freeDos ? psp : parent);
    fillHandleTable(psp);
    memory_.setWord(psp, 0x2C, environment);
    memory_.at(psp, 0x50) = 0xCD;
    memory_.at(psp, 0x51) = 0x21;
    memory_.at(psp, 0x52) = 0xCB;
    // The length byte at 80h stays 0: an empty command tail with its closing carriage return.
    memory_.at(psp, 0x81) = '\r';
}

// Handles 0-2 on CON, 3 AUX, 4 PRN, the rest closed.
void Processes::fillHandleTable(uint16_t psp) {
    static const uint8_t table[20] = {1,    1,    1,    0,    2,    0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    memory_.copyIn(psp, 0x18, table, sizeof table);
    // Word 32h is the number of handles, and 34h and 36h are the far pointer to the table in this
    // same PSP.
    memory_.setWord(psp, 0x32, 20);
    memory_.setWord(psp, 0x34, 0x18);
    memory_.setWord(psp, 0x36, psp);
    memory_.setWord(psp, 0x38, 0xFFFF);
    memory_.setWord(psp, 0x3A, 0xFFFF);
}

// The shell that is the program's parent has INT 22h-24h pointing at its handlers.
void Processes::installShellVectors() {
    uint16_t segment = handlerSegment(parentPsp());
    memory_.setVector(0x22, segment, shellInt22);
    memory_.setVector(0x23, segment, shellInt23);
    memory_.setVector(0x24, segment, shellInt24);
}

// int2EOwnedByPrimary_ counts only in the MS-DOS layout; FreeDOS has the vector in the kernel, and
// what remains goes to the BIOS segment.
void Processes::installInt2E() {
    if (layout_ == ShellLayout::freeDos) {
        memory_.setVector(0x2E, kernelSegment, int2EElsewhere);
    } else if (int2EOwnedByPrimary_ && layout_ == ShellLayout::msDos) {
        memory_.setVector(0x2E, primaryPspSegment, shellInt2E);
    } else {
        memory_.setVector(0x2E, biosCode, int2EElsewhere);
    }
}

// The result depends on layout_ and secondaryShell_, so this has to run again after either
// changes.
void Processes::fillShellPsps() {
    fillShellPsp(primaryPspSegment, primaryPspSegment, primaryEnvSegment);
    if (secondaryShell_) fillShellPsp(secondaryPspSegment, primaryPspSegment, secondaryEnvSegment);
    installShellVectors();
    installInt2E();
}

void Processes::useSecondaryShell(const std::vector<uint8_t>& bytes, uint16_t blockSize) {
    // The same bound as primaryEnvLimit, worked out here because secondaryShell_ is not set yet.
    // Past it, layOut would find overlapping blocks.
    if (primaryEnvParagraphs_ > secondaryPspSegment - 1 - primaryEnvSegment) {
        throw std::invalid_argument("the primary environment is too large for a secondary shell");
    }
    uint16_t paragraphs = paragraphsOf(blockSize, secondaryEnvLimit);
    // Has to come before the next two calls, which go by it to fill the second PSP, aim the
    // vectors at it and add its blocks to the chain.
    secondaryShell_ = true;
    fillShellPsps();
    writeBlock(secondaryEnvSegment, secondaryEnvParagraphs_, paragraphs, bytes);
}

// Only reserves the helper's block. Its PSP and its INT 23h vector are written at each program
// start.
void Processes::useHelperProgram(bool hooksCtrlBreak) {
    helper_ = true;
    helperHooksCtrlBreak_ = hooksCtrlBreak;
    layOut();
}

void Processes::setShellLayout(ShellLayout layout) {
    // Has to precede the change, since firstMcb goes by layout_. From msDos to dosBox the chain's
    // start moves up to the environment, and the header in front of the PSP would otherwise stay
    // behind.
    memory_.fill(firstMcb(), 16, 0);
    layout_ = layout;
    fillShellPsps();
    layOut();
}

void Processes::setInt2EOwnedByPrimary(bool owned) {
    int2EOwnedByPrimary_ = owned;
    installInt2E();
}

// Behind the parent's PSP, in the shell's own block.
void Processes::useResidentPart(const ResidentPart& part) {
    // Goes to the parent at the time of the call, so a secondary shell that is to hold the part
    // has to be set up first.
    const uint16_t psp = parentPsp();
    memory_.copyIn(psp, 0x100, part.signature.data(), part.signature.size());
    memory_.setWord(psp, residentComspecWord, part.comspecOffset);
    memory_.copyIn(psp, residentComspecWord + 2, reinterpret_cast<const uint8_t*>(part.fallbackPath.c_str()),
                   part.fallbackPath.size() + 1);
}

// --- environment blocks ---

std::vector<uint8_t> Processes::encode(const std::vector<std::string>& variables) {
    std::vector<uint8_t> bytes;
    for (const std::string& variable : variables) {
        bytes.insert(bytes.end(), variable.begin(), variable.end());
        bytes.push_back(0);
    }
    // The empty string that ends the list: A=1 alone becomes 41 3D 31 00 00, and no variables at
    // all a single zero.
    bytes.push_back(0);
    return bytes;
}

// Replaces the contents of an environment block and its size.
void Processes::writeBlock(uint16_t segment, uint16_t& paragraphs, uint16_t newParagraphs,
                           const std::vector<uint8_t>& bytes) {
    if (bytes.size() > newParagraphs * 16u) {
        throw std::invalid_argument("environment of " + std::to_string(bytes.size()) +
                                    " bytes does not fit its block of " + std::to_string(newParagraphs * 16) +
                                    " bytes");
    }
    // Clears the larger of the old and new sizes, so that a shrinking block leaves no old strings:
    // from 64 to 32 paragraphs, 1024 bytes. A growing one can wipe the MCB behind its old end,
    // which is why layOut follows.
    memory_.fill(segment, std::max(paragraphs, newParagraphs) * 16u, 0);
    memory_.copyIn(segment, 0, bytes.data(), bytes.size());
    paragraphs = newParagraphs;
    layOut();
}

// Sets what the next program inherits. The copy is made in startProgram, so a program already in
// place keeps its own.
void Processes::setParentEnvironment(const std::vector<uint8_t>& bytes, uint16_t blockSize) {
    if (secondaryShell_) {
        writeBlock(secondaryEnvSegment, secondaryEnvParagraphs_, paragraphsOf(blockSize, secondaryEnvLimit),
                   bytes);
    } else {
        setPrimaryEnvironment(bytes, blockSize);
    }
}

void Processes::setPrimaryEnvironment(const std::vector<uint8_t>& bytes, uint16_t blockSize) {
    writeBlock(primaryEnvSegment, primaryEnvParagraphs_, paragraphsOf(blockSize, primaryEnvLimit()), bytes);
}

std::vector<std::string> Processes::readEnvironment(uint16_t segment) const {
    // The MCB is the only source of the size, so it has to be written before the block is read.
    uint32_t size = memory_.word(static_cast<uint16_t>(segment - 1), 3) * 16u;
    uint32_t base = Memory::linear(segment, 0);
    std::vector<std::string> variables;
    uint32_t i = 0;
    while (i < size && memory_.get(base + i) != 0) {
        std::string variable;
        // Stops at the end of the block too, so a last string without its zero is returned as far
        // as it goes.
        while (i < size && memory_.get(base + i) != 0)
            variable += static_cast<char>(memory_.get(base + i++));
        variables.push_back(variable);
        ++i;
    }
    return variables;
}

// --- the program ---

// The program's copy: the parent's variables, the end of the list, a count word 1 and the
// program's path.
void Processes::buildProgramEnvironment() {
    std::vector<uint8_t> bytes = encode(readEnvironment(memory_.word(parentPsp(), 0x2C)));
    bytes.push_back(1);
    bytes.push_back(0);
    bytes.insert(bytes.end(), programPath_.begin(), programPath_.end());
    bytes.push_back(0);
    // One paragraph is kept back for the MCB in front of the program's PSP.
    uint32_t limit = (programPspSegment - 1 - programEnvSegment) * 16u;
    if (bytes.size() > limit) {
        throw std::invalid_argument("the program's copy of the environment (" + std::to_string(bytes.size()) +
                                    " bytes) exceeds " + std::to_string(limit) + " bytes");
    }
    memory_.fill(programEnvSegment, limit, 0);
    memory_.copyIn(programEnvSegment, 0, bytes.data(), bytes.size());
    // Rounds up: A=1 with the path C:\VOK.EXE makes 5 + 2 + 11 = 18 bytes and takes 2 paragraphs.
    // The chain is not updated here, so the callers run layOut next.
    programEnvParagraphs_ = static_cast<uint16_t>((bytes.size() + 15) / 16);
}

void Processes::fillProgramPsp(const std::string& tail, uint16_t version) {
    if (helper_) {
        fillShellPsp(helperPspSegment, parentPsp(), 0);  // a program, not a shell: no environment
        // In the FreeDOS layout fillShellPsp made the helper its own parent; a program has the
        // shell there.
        memory_.setWord(helperPspSegment, 0x16, parentPsp());
    }
    const uint16_t psp = programPspSegment;
    memory_.fill(psp, 0x100, 0);
    memory_.at(psp, 0) = 0xCD;
    memory_.at(psp, 1) = 0x20;
    memory_.setWord(psp, 0x02, memoryTop);
    // Copies the three far pointers at 0:88h, INT 22h-24h, so the vectors have to be installed
    // before this runs.
    for (uint16_t i = 0; i < 12; ++i) {
        memory_.at(psp, static_cast<uint16_t>(0x0A + i)) =
            memory_.get(0, static_cast<uint16_t>(0x22 * 4 + i));
    }
    memory_.setWord(psp, 0x16, helper_ ? helperPspSegment : parentPsp());
    fillHandleTable(psp);
    memory_.setWord(psp, 0x2C, programEnvSegment);
    memory_.setWord(psp, 0x40, version);
    memory_.at(psp, 0x50) = 0xCD;
    memory_.at(psp, 0x51) = 0x21;
    memory_.at(psp, 0x52) = 0xCB;

    // FCBs from the first two words of the tail, as COMMAND.COM fills them.
    std::string text = tail + '\r';
    // Reading past the end gives a carriage return, so scans stop there.
    auto textAt = [&text](size_t i) -> uint8_t {
        return i < text.size() ? static_cast<uint8_t>(text[i]) : '\r';
    };
    const uint8_t blank[16] = {};
    ParsedName first = parseFileName(textAt, 0x01, blank);
    size_t next = first.end;
    // Passes over what the parser left of the first word, so that the second name does not begin
    // in the middle of it.
    while (textAt(next) != '/' && textAt(next) != '\r' && !isCommandDelimiter(textAt(next))) {
        ++next;
    }
    ParsedName second = parseFileName([&](size_t i) { return textAt(next + i); }, 0x01, blank);
    memory_.copyIn(psp, 0x5C, first.fcb, sizeof first.fcb);
    memory_.copyIn(psp, 0x6C, second.fcb, sizeof second.fcb);

    // The count leaves out the carriage return. A tail of 126 characters and its carriage return
    // just fill 81h to FFh.
    memory_.at(psp, 0x80) = static_cast<uint8_t>(tail.size());
    memory_.copyIn(psp, 0x81, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// The order matters: the environment copy gives layOut its size, and the PSP comes last because it
// copies the vectors, including a helper's INT 23h. The shells' PSPs and MCBs are left as they
// are.
void Processes::startProgram(const std::string& tail, uint16_t version) {
    allocated_.clear();
    buildProgramEnvironment();
    layOut(false);
    installShellVectors();
    if (helper_ && helperHooksCtrlBreak_) memory_.setVector(0x23, biosCode, int2EElsewhere);
    fillProgramPsp(tail, version);
}

void Processes::interrupt(uint8_t number, platform::Registers& regs, void*) {
    if (regs.ah() != 0x48) notImplemented(number, regs);
    const uint16_t wanted = regs.bx;
    uint16_t largest = 0;
    for (uint16_t mcb = firstMcb();;) {
        const uint8_t type = memory_.get(mcb, 0);
        if (type != 'M' && type != 'Z') {
            regs.ax = 7;  // the chain is broken
            setFlag(regs, platform::carryFlag, true);
            return;
        }
        const uint16_t size = memory_.word(mcb, 3);
        if (memory_.word(mcb, 1) == 0 && size >= wanted) {
            if (size > wanted) {
                // Splits the block: 100h paragraphs with 40h wanted leave a new header 41h above
                // the old one, with BFh paragraphs. The rest inherits the type, so a Z stays at
                // the end of the chain.
                const auto rest = static_cast<uint16_t>(mcb + 1 + wanted);
                writeMcb(rest, static_cast<char>(type), 0, static_cast<uint16_t>(size - wanted - 1));
                memory_.at(mcb, 0) = 'M';
                memory_.setWord(mcb, 3, wanted);
            }
            memory_.setWord(mcb, 1, programPspSegment);
            allocated_.push_back({static_cast<uint16_t>(mcb + 1), wanted});
            regs.ax = static_cast<uint16_t>(mcb + 1);
            setFlag(regs, platform::carryFlag, false);
            return;
        }
        // Reported in BX on failure, so a caller can ask for FFFFh paragraphs to learn what is
        // available.
        if (memory_.word(mcb, 1) == 0) largest = std::max(largest, size);
        if (type == 'Z') break;
        mcb = static_cast<uint16_t>(mcb + size + 1);
    }
    regs.ax = 8;  // not enough memory
    regs.bx = largest;
    setFlag(regs, platform::carryFlag, true);
}

bool Processes::isProgramMemory(uint32_t address) const {
    std::vector<Block> blocks = {{programEnvSegment, programEnvParagraphs_}, {programPspSegment, programParagraphs}};
    blocks.insert(blocks.end(), allocated_.begin(), allocated_.end());
    address = Memory::wrap(address);
    for (const Block& block : blocks) {
        const uint32_t start = Memory::linear(block.segment, 0);
        // The first test keeps the unsigned subtraction from wrapping for addresses below the
        // block.
        if (address >= start && address - start < block.paragraphs * 16u) return true;
    }
    return false;
}

Processes::ProgramImage Processes::saveProgram() const {
    // From the environment's MCB through the PSP, so the PSP's own MCB is included; the program's
    // memory behind its PSP is not.
    return {memory_.save(Memory::linear(programEnvSegment - 1, 0), Memory::linear(programPspSegment, 0x100)),
            memory_.save(0x22 * 4, 0x25 * 4), programEnvParagraphs_};
}

void Processes::restoreProgram(const ProgramImage& image) {
    memory_.restore(Memory::linear(programEnvSegment - 1, 0), image.bytes);
    memory_.restore(0x22 * 4, image.vectors);
    // Has to match the restored MCB, since layOut and isProgramMemory take the size from here.
    programEnvParagraphs_ = image.environmentParagraphs;
}

}  // namespace sim
