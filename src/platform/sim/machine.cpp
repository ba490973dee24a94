// The simulated PC. Everything a program can see lives in the 1 MB image at the addresses DOS
// and the BIOS use; the State keeps only what the hardware and DOS keep outside it (the clock's
// fraction, keys not yet typed, the timer's latch, the child programs).
#include "platform/sim/machine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <memory>
#include <stdexcept>
#include <utility>

namespace sim {

using platform::carryFlag;
using platform::pair;
using platform::Registers;
using platform::zeroFlag;

namespace {

constexpr uint32_t imageSize = 0x100000;
constexpr uint16_t biosData = 0x0040;
constexpr uint16_t biosCode = 0xF000;
constexpr uint16_t biosIret = 0xFF53;        // where unused vectors point
constexpr uint16_t int2EElsewhere = 0x1234;  // INT 2Eh offset when no shell owns it

// Memory arena.
constexpr uint16_t memoryTop = 0xA000;
constexpr uint16_t shellParagraphs = 0x100;
constexpr uint16_t programParagraphs = 0x1000;
constexpr uint16_t primaryEnvSegment = primaryPspSegment + shellParagraphs + 1;
constexpr uint16_t secondaryEnvSegment = secondaryPspSegment + shellParagraphs + 1;
constexpr uint16_t listOfLists = 0x0026;  // in dosDataSegment; the first MCB's segment is in front

// Offsets in a shell's segment that its INT 22h/23h/24h handlers and its INT 2Eh entry use;
// FreeCOM's handlers lie in its code, this many paragraphs above its PSP.
constexpr uint16_t shellInt22 = 0x0140, shellInt23 = 0x0150, shellInt24 = 0x0160;
constexpr uint16_t freeComCodeParagraphs = 0x10;
constexpr uint16_t shellInt2E = 0x0100;

// BIOS data area offsets.
constexpr uint16_t bdaKeyFlags = 0x17, bdaKeyHead = 0x1A, bdaKeyTail = 0x1C;
constexpr uint16_t ringStart = 0x1E, ringEnd = 0x3E;
constexpr uint16_t bdaMode = 0x49, bdaColumns = 0x4A, bdaCursor = 0x50, bdaCursorType = 0x60;
constexpr uint16_t bdaPage = 0x62, bdaTicks = 0x6C, bdaMidnight = 0x70, bdaRows = 0x84;
constexpr uint32_t ticksPerDay = 0x1800B0;

constexpr uint8_t lastDrive = 3;  // A:, B: and C: exist
constexpr uint8_t currentDrive = 2;

// Leaves run() when the program terminates.
struct ProgramExit {
    uint8_t exitCode;
    bool plain;
};

Machine* current = nullptr;

std::string hex(unsigned value, int digits) {
    static const char digitChars[] = "0123456789ABCDEF";
    std::string text(static_cast<size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i, value >>= 4) {
        text[static_cast<size_t>(i)] = digitChars[value & 0xF];
    }
    return text;
}

[[noreturn]] void notImplemented(uint8_t number, const Registers& regs) {
    throw std::logic_error("simulated PC: INT " + hex(number, 2) + "h AX=" + hex(regs.ax, 4) +
                           "h is not implemented");
}

void setFlag(Registers& regs, uint16_t flag, bool on) {
    regs.flags = static_cast<uint16_t>(on ? regs.flags | flag : regs.flags & ~flag);
}

void setLow(uint16_t& reg, uint8_t value) { reg = static_cast<uint16_t>((reg & 0xFF00) | value); }
void setHigh(uint16_t& reg, uint8_t value) { reg = static_cast<uint16_t>((reg & 0x00FF) | (value << 8)); }

// --- file names into FCBs, as INT 21h function 29h parses them ---

bool isBlank(uint8_t c) { return c == ' ' || c == '\t'; }

bool isNameTerminator(uint8_t c) {
    return c <= ' ' || (c != 0 && std::strchr(".\"/\\[]<>|:;,=+", c) != nullptr);
}

// Skipped once before the name when parse control bit 0 is set.
bool isSeparator(uint8_t c) { return c != 0 && std::strchr(":;,=+", c) != nullptr; }

uint8_t upper(uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 0x20) : c; }

struct ParsedName {
    uint8_t fcb[16];
    size_t end;      // index of the first character after the name
    uint8_t result;  // 00h, 01h wildcards, FFh bad drive
};

// at(i) gives the i-th character of the text. previous holds the FCB's contents, which
// control bits 1-3 keep where the text gives no drive, name or extension.
template <typename At>
ParsedName parseFileName(At at, uint8_t control, const uint8_t (&previous)[16]) {
    ParsedName parsed{};
    std::memcpy(parsed.fcb, previous, sizeof parsed.fcb);
    if ((control & 0x02) == 0) parsed.fcb[0] = 0;
    if ((control & 0x04) == 0) std::memset(parsed.fcb + 1, ' ', 8);
    if ((control & 0x08) == 0) std::memset(parsed.fcb + 9, ' ', 3);
    std::memset(parsed.fcb + 12, 0, 4);

    size_t i = 0;
    auto skipBlanks = [&] {
        while (isBlank(at(i)))
            ++i;
    };
    skipBlanks();
    if ((control & 0x01) != 0 && isSeparator(at(i))) {
        ++i;
        skipBlanks();
    }

    uint8_t first = upper(at(i));
    if (!isNameTerminator(first) && at(i + 1) == ':') {
        int drive = first - '@';
        parsed.fcb[0] = static_cast<uint8_t>(drive);
        if (drive <= 0 || drive > lastDrive) parsed.result = 0xFF;
        i += 2;
    }

    // One field: a given name replaces the whole field, blank-padded; the rest of a name
    // longer than the field is skipped.
    auto field = [&](int start, int length) {
        int filled = 0;
        for (;;) {
            uint8_t c = upper(at(i));
            if (isNameTerminator(c)) break;
            ++i;
            if (filled == length) continue;
            if (c == '*') {
                while (filled < length)
                    parsed.fcb[start + filled++] = '?';
            } else {
                parsed.fcb[start + filled++] = c;
            }
            if (c == '*' || c == '?') parsed.result |= 0x01;
        }
        while (filled < length)
            parsed.fcb[start + filled++] = ' ';
    };
    if (!isNameTerminator(upper(at(i)))) field(1, 8);
    if (at(i) == '.') {
        ++i;
        field(9, 3);
    }
    parsed.end = i;
    return parsed;
}

// Between the two FCB words COMMAND.COM skips to a blank, tab, comma, semicolon, equals sign,
// switch character or the end.
bool isCommandDelimiter(uint8_t c) { return c == ' ' || c == '\t' || c == ',' || c == ';' || c == '='; }

}  // namespace

struct Machine::State {
    explicit State(Machine& owner) : machine(owner), memory(new uint8_t[imageSize]()) {}

    Machine& machine;
    std::unique_ptr<uint8_t[]> memory;

    uint8_t dosMajor = 6, dosMinor = 22;
    uint16_t primaryEnvParagraphs = 512 / 16;
    bool secondaryShell = false;
    uint16_t secondaryEnvParagraphs = 512 / 16;
    uint16_t programEnvParagraphs = 1;
    bool int2EOwnedByPrimary = true;
    ShellLayout layout = ShellLayout::msDos;
    bool helper = false, helperHooksCtrlBreak = false;
    std::string programPath = "C:\\VOK.EXE";

    // Keyboard: keys not yet typed, and the second byte of an extended key that DOS console
    // input returns on the next call.
    std::deque<Key> pendingKeys;
    std::optional<uint8_t> pendingScanCode;

    double ticks = 0;
    double pollStep = 1.0 / 8;

    // Speaker: port 61h, timer channel 2 (access mode of port 42h, low byte waiting for its
    // high byte), and the tone that is sounding.
    uint8_t port61 = 0x30;
    uint16_t divisor = 0;
    uint8_t accessMode = 3;  // 1 low byte, 2 high byte, 3 low then high
    bool highByteNext = false;
    uint8_t lowByte = 0;
    uint16_t toneDivisor = 0;
    double toneStart = 0;

    std::vector<std::pair<std::string, std::function<ChildResult(const std::string&)>>> children;
    uint8_t lastReturnCode = 0, lastTerminationType = 0;
    int runDepth = 0;

    // --- memory ---

    static uint32_t linear(uint16_t segment, uint16_t offset) {
        return ((static_cast<uint32_t>(segment) << 4) + offset) & (imageSize - 1);
    }
    uint8_t& at(uint16_t segment, uint16_t offset) { return memory[linear(segment, offset)]; }
    uint8_t get(uint16_t segment, uint16_t offset) const { return memory[linear(segment, offset)]; }
    uint16_t word(uint16_t segment, uint16_t offset) const {
        return pair(get(segment, static_cast<uint16_t>(offset + 1)), get(segment, offset));
    }
    void setWord(uint16_t segment, uint16_t offset, uint16_t value) {
        at(segment, offset) = static_cast<uint8_t>(value);
        at(segment, static_cast<uint16_t>(offset + 1)) = static_cast<uint8_t>(value >> 8);
    }
    void setVector(uint8_t number, uint16_t segment, uint16_t offset) {
        setWord(0, static_cast<uint16_t>(number * 4), offset);
        setWord(0, static_cast<uint16_t>(number * 4 + 2), segment);
    }
    void fill(uint16_t segment, uint32_t bytes, uint8_t value) {
        std::memset(&memory[linear(segment, 0)], value, bytes);
    }

    // --- the arena ---

    uint16_t parentPsp() const { return secondaryShell ? secondaryPspSegment : primaryPspSegment; }

    // DOSBox keeps its shell's PSP below the chain, which then starts at its environment.
    uint16_t firstMcb() const {
        return static_cast<uint16_t>((layout == ShellLayout::dosBox ? primaryEnvSegment : primaryPspSegment) -
                                     1);
    }
    // The segment of a shell's INT 22h-24h handlers.
    uint16_t handlerSegment(uint16_t psp) const {
        return layout == ShellLayout::freeDos ? static_cast<uint16_t>(psp + freeComCodeParagraphs) : psp;
    }

    uint16_t primaryEnvLimit() const {
        uint16_t next = secondaryShell ? secondaryPspSegment : programEnvSegment;
        return static_cast<uint16_t>(next - 1 - primaryEnvSegment);
    }
    static uint16_t secondaryEnvLimit() {
        return static_cast<uint16_t>(programEnvSegment - 1 - secondaryEnvSegment);
    }

    void writeMcb(uint16_t segment, char type, uint16_t owner, uint16_t paragraphs,
                  const std::string& name = "") {
        fill(segment, 16, 0);
        at(segment, 0) = static_cast<uint8_t>(type);
        setWord(segment, 1, owner);
        setWord(segment, 3, paragraphs);
        for (size_t i = 0; i < name.size() && i < 8; ++i) {
            at(segment, static_cast<uint16_t>(8 + i)) = static_cast<uint8_t>(name[i]);
        }
    }

    // The MCB chain from the primary shell's PSP to the top of memory, with free blocks in
    // the gaps between the fixed segments. A run writes only the program's part, from its
    // environment on, so that what a test did to the shells' MCBs stays.
    void layOut(bool shells = true) {
        struct Block {
            uint16_t segment, paragraphs, owner;
            std::string name;
        };
        std::vector<Block> blocks;
        if (layout != ShellLayout::dosBox)
            blocks.push_back({primaryPspSegment, shellParagraphs, primaryPspSegment, "COMMAND"});
        blocks.push_back({primaryEnvSegment, primaryEnvParagraphs, primaryPspSegment, ""});
        if (secondaryShell) {
            blocks.push_back({secondaryPspSegment, shellParagraphs, secondaryPspSegment, "COMMAND"});
            blocks.push_back({secondaryEnvSegment, secondaryEnvParagraphs, secondaryPspSegment, ""});
        }
        blocks.push_back({programEnvSegment, programEnvParagraphs, programPspSegment, ""});
        blocks.push_back({programPspSegment, programParagraphs, programPspSegment, programName()});
        if (helper) blocks.push_back({helperPspSegment, shellParagraphs, helperPspSegment, "HELPER"});

        const uint16_t from = shells ? firstMcb() : programEnvSegment - 1;
        uint16_t next = firstMcb();
        setWord(dosDataSegment, listOfLists - 2, next);
        for (const Block& block : blocks) {
            uint16_t mcb = static_cast<uint16_t>(block.segment - 1);
            if (next > mcb) throw std::logic_error("simulated PC: memory blocks overlap");
            if (next < mcb && next >= from) writeMcb(next, 'M', 0, static_cast<uint16_t>(mcb - next - 1));
            if (mcb >= from) writeMcb(mcb, 'M', block.owner, block.paragraphs, block.name);
            next = static_cast<uint16_t>(block.segment + block.paragraphs);
        }
        writeMcb(next, 'Z', 0, static_cast<uint16_t>(memoryTop - next - 1));
    }

    // MCB name of the program: the file name of its path without the extension.
    std::string programName() const {
        std::string name = programPath.substr(programPath.find_last_of("\\:/") + 1);
        name = name.substr(0, name.find('.'));
        std::transform(name.begin(), name.end(), name.begin(),
                       [](char c) { return static_cast<char>(upper(static_cast<uint8_t>(c))); });
        return name;
    }

    // A shell's PSP: its own handlers in words 0Ah-14h; a FreeCOM is its own parent.
    void fillShellPsp(uint16_t psp, uint16_t parent, uint16_t environment) {
        fill(psp, 0x100, 0);
        at(psp, 0) = 0xCD;
        at(psp, 1) = 0x20;
        setWord(psp, 0x02, memoryTop);
        setWord(psp, 0x0A, shellInt22);
        setWord(psp, 0x0C, handlerSegment(psp));
        setWord(psp, 0x0E, shellInt23);
        setWord(psp, 0x10, handlerSegment(psp));
        setWord(psp, 0x12, shellInt24);
        setWord(psp, 0x14, handlerSegment(psp));
        setWord(psp, 0x16, layout == ShellLayout::freeDos ? psp : parent);
        fillHandleTable(psp);
        setWord(psp, 0x2C, environment);
        at(psp, 0x50) = 0xCD;
        at(psp, 0x51) = 0x21;
        at(psp, 0x52) = 0xCB;
        at(psp, 0x81) = '\r';
    }

    // Handles 0-2 on CON, 3 AUX, 4 PRN, the rest closed.
    void fillHandleTable(uint16_t psp) {
        static const uint8_t table[20] = {1,    1,    1,    0,    2,    0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                          0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
        for (uint16_t i = 0; i < 20; ++i)
            at(psp, static_cast<uint16_t>(0x18 + i)) = table[i];
        setWord(psp, 0x32, 20);
        setWord(psp, 0x34, 0x18);
        setWord(psp, 0x36, psp);
        setWord(psp, 0x38, 0xFFFF);
        setWord(psp, 0x3A, 0xFFFF);
    }

    // The shell that is the program's parent has INT 22h-24h pointing at its handlers.
    void installShellVectors() {
        uint16_t segment = handlerSegment(parentPsp());
        setVector(0x22, segment, shellInt22);
        setVector(0x23, segment, shellInt23);
        setVector(0x24, segment, shellInt24);
    }

    void installInt2E() {
        if (layout == ShellLayout::freeDos) {
            setVector(0x2E, kernelSegment, int2EElsewhere);
        } else if (int2EOwnedByPrimary && layout == ShellLayout::msDos) {
            setVector(0x2E, primaryPspSegment, shellInt2E);
        } else {
            setVector(0x2E, biosCode, int2EElsewhere);
        }
    }

    void fillShellPsps() {
        fillShellPsp(primaryPspSegment, primaryPspSegment, primaryEnvSegment);
        if (secondaryShell) fillShellPsp(secondaryPspSegment, primaryPspSegment, secondaryEnvSegment);
        installShellVectors();
        installInt2E();
    }

    // --- environment blocks ---

    static uint16_t paragraphsOf(uint16_t blockSize, uint16_t limit) {
        if (blockSize % 16 != 0) {
            throw std::invalid_argument("environment block size must be a multiple of 16");
        }
        if (blockSize / 16 > limit) {
            throw std::invalid_argument("environment block of " + std::to_string(blockSize) +
                                        " bytes does not fit (at most " + std::to_string(limit * 16) + ")");
        }
        return static_cast<uint16_t>(blockSize / 16);
    }

    static std::vector<uint8_t> encode(const std::vector<std::string>& variables) {
        std::vector<uint8_t> bytes;
        for (const std::string& variable : variables) {
            bytes.insert(bytes.end(), variable.begin(), variable.end());
            bytes.push_back(0);
        }
        bytes.push_back(0);
        return bytes;
    }

    // Replaces the contents of an environment block and its size.
    void writeBlock(uint16_t segment, uint16_t& paragraphs, uint16_t newParagraphs,
                    const std::vector<uint8_t>& bytes) {
        if (bytes.size() > newParagraphs * 16u) {
            throw std::invalid_argument("environment of " + std::to_string(bytes.size()) +
                                        " bytes does not fit its block of " +
                                        std::to_string(newParagraphs * 16) + " bytes");
        }
        fill(segment, std::max(paragraphs, newParagraphs) * 16u, 0);
        std::copy(bytes.begin(), bytes.end(), &at(segment, 0));
        paragraphs = newParagraphs;
        layOut();
    }

    void writeParentBlock(const std::vector<uint8_t>& bytes, uint16_t blockSize) {
        if (secondaryShell) {
            writeBlock(secondaryEnvSegment, secondaryEnvParagraphs,
                       paragraphsOf(blockSize, secondaryEnvLimit()), bytes);
        } else {
            writeBlock(primaryEnvSegment, primaryEnvParagraphs, paragraphsOf(blockSize, primaryEnvLimit()),
                       bytes);
        }
    }

    // The strings of the block at segment (its size from the MCB before it), up to the empty
    // string that ends the list or the end of the block.
    std::vector<std::string> readEnvironment(uint16_t segment) const {
        uint32_t size = word(static_cast<uint16_t>(segment - 1), 3) * 16u;
        uint32_t base = linear(segment, 0);
        std::vector<std::string> variables;
        uint32_t i = 0;
        while (i < size && memory[base + i] != 0) {
            std::string variable;
            while (i < size && memory[base + i] != 0)
                variable += static_cast<char>(memory[base + i++]);
            variables.push_back(variable);
            ++i;
        }
        return variables;
    }

    // The program's copy: the parent's variables, the end of the list, a count word 1 and the
    // program's path.
    void buildProgramEnvironment() {
        std::vector<uint8_t> bytes = encode(readEnvironment(word(parentPsp(), 0x2C)));
        bytes.push_back(1);
        bytes.push_back(0);
        bytes.insert(bytes.end(), programPath.begin(), programPath.end());
        bytes.push_back(0);
        uint32_t limit = (programPspSegment - 1 - programEnvSegment) * 16u;
        if (bytes.size() > limit) {
            throw std::invalid_argument("the program's copy of the environment (" +
                                        std::to_string(bytes.size()) + " bytes) exceeds " +
                                        std::to_string(limit) + " bytes");
        }
        fill(programEnvSegment, limit, 0);
        std::copy(bytes.begin(), bytes.end(), &at(programEnvSegment, 0));
        programEnvParagraphs = static_cast<uint16_t>((bytes.size() + 15) / 16);
    }

    // --- the program's PSP ---

    void fillProgramPsp(const std::string& tail) {
        if (helper) {
            fillShellPsp(helperPspSegment, parentPsp(), 0);  // a program, not a shell: no environment
            setWord(helperPspSegment, 0x16, parentPsp());
        }
        const uint16_t psp = programPspSegment;
        fill(psp, 0x100, 0);
        at(psp, 0) = 0xCD;
        at(psp, 1) = 0x20;
        setWord(psp, 0x02, memoryTop);
        for (uint16_t i = 0; i < 12; ++i) {
            at(psp, static_cast<uint16_t>(0x0A + i)) = get(0, static_cast<uint16_t>(0x22 * 4 + i));
        }
        setWord(psp, 0x16, helper ? helperPspSegment : parentPsp());
        fillHandleTable(psp);
        setWord(psp, 0x2C, programEnvSegment);
        setWord(psp, 0x40, pair(dosMinor, dosMajor));
        at(psp, 0x50) = 0xCD;
        at(psp, 0x51) = 0x21;
        at(psp, 0x52) = 0xCB;

        // FCBs from the first two words of the tail, as COMMAND.COM fills them.
        std::string text = tail + '\r';
        auto textAt = [&text](size_t i) -> uint8_t {
            return i < text.size() ? static_cast<uint8_t>(text[i]) : '\r';
        };
        const uint8_t blank[16] = {};
        ParsedName first = parseFileName(textAt, 0x01, blank);
        size_t next = first.end;
        while (textAt(next) != '/' && textAt(next) != '\r' && !isCommandDelimiter(textAt(next))) {
            ++next;
        }
        ParsedName second = parseFileName([&](size_t i) { return textAt(next + i); }, 0x01, blank);
        std::copy(first.fcb, first.fcb + 16, &at(psp, 0x5C));
        std::copy(second.fcb, second.fcb + 16, &at(psp, 0x6C));

        at(psp, 0x80) = static_cast<uint8_t>(tail.size());
        std::copy(text.begin(), text.end(), &at(psp, 0x81));
    }

    // --- clock and keyboard ---

    void writeTickCount() {
        auto count = static_cast<uint32_t>(static_cast<uint64_t>(std::floor(ticks)) % ticksPerDay);
        setWord(biosData, bdaTicks, static_cast<uint16_t>(count));
        setWord(biosData, bdaTicks + 2, static_cast<uint16_t>(count >> 16));
    }

    // A poll: time passes, then keys whose time has come are typed.
    void poll() {
        auto day = [](double t) { return static_cast<uint64_t>(std::floor(t)) / ticksPerDay; };
        double before = ticks;
        ticks += pollStep;
        if (day(ticks) != day(before)) at(biosData, bdaMidnight) = 1;
        writeTickCount();
        deliverKeys();
    }

    uint16_t ringPointer(uint16_t offset) const {
        uint16_t pointer = word(biosData, offset);
        if (pointer < ringStart || pointer >= ringEnd || pointer % 2 != 0) {
            throw std::logic_error("simulated PC: keyboard buffer pointer 40:" + hex(offset, 4) + " is " +
                                   hex(pointer, 4) + "h");
        }
        return pointer;
    }
    static uint16_t nextSlot(uint16_t pointer) {
        pointer = static_cast<uint16_t>(pointer + 2);
        return pointer == ringEnd ? ringStart : pointer;
    }
    bool ringEmpty() const { return ringPointer(bdaKeyHead) == ringPointer(bdaKeyTail); }
    size_t ringCount() const {
        int count = (ringPointer(bdaKeyTail) - ringPointer(bdaKeyHead)) / 2;
        return static_cast<size_t>(count < 0 ? count + (ringEnd - ringStart) / 2 : count);
    }
    bool ringPush(uint16_t key) {
        uint16_t tail = ringPointer(bdaKeyTail);
        uint16_t next = nextSlot(tail);
        if (next == ringPointer(bdaKeyHead)) return false;
        setWord(biosData, tail, key);
        setWord(biosData, bdaKeyTail, next);
        return true;
    }
    uint16_t ringFront() const { return word(biosData, ringPointer(bdaKeyHead)); }
    uint16_t ringPop() {
        uint16_t head = ringPointer(bdaKeyHead);
        uint16_t key = word(biosData, head);
        setWord(biosData, bdaKeyHead, nextSlot(head));
        deliverKeys();
        return key;
    }

    // Keys arrive in order; one that finds the ring full waits until there is room.
    void deliverKeys() {
        while (!pendingKeys.empty() && pendingKeys.front().arrivalTick <= ticks &&
               ringPush(pendingKeys.front().code)) {
            pendingKeys.pop_front();
        }
    }

    // Keys typed so far are gone; those still to come are not.
    void flushKeyboard() {
        setWord(biosData, bdaKeyHead, ringPointer(bdaKeyTail));
        while (!pendingKeys.empty() && pendingKeys.front().arrivalTick <= ticks) {
            pendingKeys.pop_front();
        }
        pendingScanCode.reset();
    }

    uint16_t waitForKey() {
        while (ringEmpty()) {
            if (pendingKeys.empty() || pollStep <= 0) {
                throw std::runtime_error("keyboard: program waits for a key that never comes");
            }
            poll();
        }
        return ringPop();
    }

    // DOS console input: an extended key comes as 0 and then its scan code.
    uint8_t dosReadCharacter() {
        if (pendingScanCode) {
            uint8_t scan = *pendingScanCode;
            pendingScanCode.reset();
            return scan;
        }
        uint16_t key = waitForKey();
        auto character = static_cast<uint8_t>(key);
        if (character == 0) pendingScanCode = static_cast<uint8_t>(key >> 8);
        return character;
    }

    // --- screen ---

    int screenRowCount() const { return std::clamp(get(biosData, bdaRows) + 1, 1, videoMemoryRows); }
    int cursorRow() const { return get(biosData, bdaCursor + 1); }
    int cursorColumn() const { return get(biosData, bdaCursor); }
    void setCursor(int row, int column) {
        at(biosData, bdaCursor) = static_cast<uint8_t>(column);
        at(biosData, bdaCursor + 1) = static_cast<uint8_t>(row);
    }
    static uint16_t cellOffset(int row, int column) {
        return static_cast<uint16_t>((row * screenColumns + column) * 2);
    }
    uint8_t& character(int row, int column) { return at(videoSegment, cellOffset(row, column)); }
    uint8_t& attribute(int row, int column) {
        return at(videoSegment, static_cast<uint16_t>(cellOffset(row, column) + 1));
    }

    void scrollUp(int top, int left, int bottom, int right, int lines, uint8_t fillAttribute) {
        bottom = std::min(bottom, screenRowCount() - 1);
        right = std::min(right, screenColumns - 1);
        if (top > bottom || left > right) return;
        int height = bottom - top + 1;
        if (lines == 0 || lines > height) lines = height;
        for (int row = top; row <= bottom; ++row) {
            for (int column = left; column <= right; ++column) {
                if (row + lines <= bottom) {
                    character(row, column) = character(row + lines, column);
                    attribute(row, column) = attribute(row + lines, column);
                } else {
                    character(row, column) = ' ';
                    attribute(row, column) = fillAttribute;
                }
            }
        }
    }

    void teletype(uint8_t c) {
        int row = cursorRow(), column = cursorColumn();
        switch (c) {
            case 0x07: return;
            case 0x08:
                if (column > 0) --column;
                break;
            case 0x0D: column = 0; break;
            case 0x0A: ++row; break;
            default:
                character(row, column) = c;
                if (++column >= screenColumns) {
                    column = 0;
                    ++row;
                }
        }
        int rows = screenRowCount();
        if (row >= rows) {
            row = rows - 1;
            scrollUp(0, 0, rows - 1, screenColumns - 1, 1, attribute(row, column));
        }
        setCursor(row, column);
    }

    // --- speaker ---

    bool sounding() const { return (port61 & 0x03) == 0x03; }

    void endTone() { machine.tones.push_back({toneDivisor, toneStart, ticks}); }
    void startTone() {
        toneDivisor = divisor;
        toneStart = ticks;
    }
    // A new pitch while the speaker sounds ends the tone and starts another, unless no time
    // has passed (the gate opened just before the divisor was programmed).
    void setDivisor(uint16_t value) {
        divisor = value;
        if (!sounding() || divisor == toneDivisor) return;
        if (ticks > toneStart) endTone();
        startTone();
    }

    // --- services ---

    // A byte of the caller's data at DS:DX: the host buffer when there is one.
    uint8_t dataByte(const Registers& regs, const void* buffer, size_t i) const {
        if (buffer != nullptr) return static_cast<const uint8_t*>(buffer)[i];
        return get(regs.ds, static_cast<uint16_t>(regs.dx + i));
    }

    void output(uint8_t c) { machine.standardOutput += static_cast<char>(c); }

    void int10(Registers& regs) {
        uint8_t function = regs.ah();
        bool pageArgument = function == 0x02 || function == 0x03 || function == 0x08 || function == 0x09 ||
                            function == 0x0A || function == 0x0E;
        if (pageArgument && regs.bh() != 0) notImplemented(0x10, regs);
        switch (function) {
            case 0x01: setWord(biosData, bdaCursorType, regs.cx); break;
            case 0x02: setCursor(regs.dh(), regs.dl()); break;
            case 0x03:
                regs.dx = pair(static_cast<uint8_t>(cursorRow()), static_cast<uint8_t>(cursorColumn()));
                regs.cx = word(biosData, bdaCursorType);
                break;
            case 0x06: scrollUp(regs.ch(), regs.cl(), regs.dh(), regs.dl(), regs.al(), regs.bh()); break;
            case 0x08:
                regs.ax =
                    pair(attribute(cursorRow(), cursorColumn()), character(cursorRow(), cursorColumn()));
                break;
            case 0x09:
            case 0x0A: {
                int cell = cursorRow() * screenColumns + cursorColumn();
                int end = std::min(cell + regs.cx, screenRowCount() * screenColumns);
                for (; cell < end; ++cell) {
                    character(cell / screenColumns, cell % screenColumns) = regs.al();
                    if (function == 0x09) attribute(cell / screenColumns, cell % screenColumns) = regs.bl();
                }
                break;
            }
            case 0x0E: teletype(regs.al()); break;
            case 0x0F:
                regs.ax = pair(get(biosData, bdaColumns), get(biosData, bdaMode));
                setHigh(regs.bx, get(biosData, bdaPage));
                break;
            default: notImplemented(0x10, regs);
        }
    }

    void int16(Registers& regs) {
        switch (regs.ah()) {
            case 0x00:
            case 0x10: regs.ax = waitForKey(); break;
            case 0x01:
            case 0x11:
                poll();
                setFlag(regs, zeroFlag, ringEmpty());
                if (!ringEmpty()) regs.ax = ringFront();
                break;
            case 0x02: setLow(regs.ax, get(biosData, bdaKeyFlags)); break;
            case 0x12: regs.ax = pair(get(biosData, bdaKeyFlags + 1), get(biosData, bdaKeyFlags)); break;
            case 0x05: setLow(regs.ax, ringPush(regs.cx) ? 0 : 1); break;
            default: notImplemented(0x16, regs);
        }
    }

    void int1A(Registers& regs) {
        switch (regs.ah()) {
            case 0x00:
                poll();
                regs.dx = word(biosData, bdaTicks);
                regs.cx = word(biosData, bdaTicks + 2);
                setLow(regs.ax, get(biosData, bdaMidnight));
                at(biosData, bdaMidnight) = 0;
                break;
            default: notImplemented(0x1A, regs);
        }
    }

    void int2F(Registers& regs) {
        switch (regs.ax) {
            case 0x1680:
                poll();
                setLow(regs.ax, 0);
                break;
            default: notImplemented(0x2F, regs);
        }
    }

    void int21(Registers& regs, void* buffer) {
        // DOS 1 answers the functions it does not know with AL = 0.
        if (dosMajor == 0 && regs.ah() > 0x2E) {
            setLow(regs.ax, 0);
            return;
        }
        switch (regs.ah()) {
            case 0x00: machine.terminate(0, true);
            case 0x01:
                setLow(regs.ax, dosReadCharacter());
                if (regs.al() != 0) output(regs.al());
                break;
            case 0x02:
                output(regs.dl());
                setLow(regs.ax, regs.dl());
                break;
            case 0x06:
                if (regs.dl() != 0xFF) {
                    output(regs.dl());
                    setLow(regs.ax, regs.dl());
                    break;
                }
                if (!pendingScanCode) poll();
                if (!pendingScanCode && ringEmpty()) {
                    setFlag(regs, zeroFlag, true);
                    setLow(regs.ax, 0);
                    break;
                }
                setFlag(regs, zeroFlag, false);
                setLow(regs.ax, dosReadCharacter());
                break;
            case 0x07:
            case 0x08: setLow(regs.ax, dosReadCharacter()); break;
            case 0x09:
                for (size_t i = 0;; ++i) {
                    if (i > 0xFFFF) throw std::logic_error("INT 21h 09h: no '$' in the string");
                    uint8_t c = dataByte(regs, buffer, i);
                    if (c == '$') break;
                    output(c);
                }
                setLow(regs.ax, '$');
                break;
            case 0x0C:
                flushKeyboard();
                switch (regs.al()) {
                    case 0x01:
                    case 0x06:
                    case 0x07:
                    case 0x08:
                        regs.ax = pair(regs.al(), regs.al());
                        int21(regs, buffer);
                        break;
                    case 0x0A: notImplemented(0x21, regs);
                    default: setLow(regs.ax, 0);
                }
                break;
            case 0x19: setLow(regs.ax, currentDrive); break;
            case 0x25: setVector(regs.al(), regs.ds, regs.dx); break;
            case 0x29: {
                uint8_t previous[16];
                for (uint16_t i = 0; i < 16; ++i) {
                    previous[i] = get(regs.es, static_cast<uint16_t>(regs.di + i));
                }
                const uint16_t ds = regs.ds, si = regs.si;
                ParsedName parsed =
                    parseFileName([this, ds, si](size_t i) { return get(ds, static_cast<uint16_t>(si + i)); },
                                  regs.al(), previous);
                for (uint16_t i = 0; i < 16; ++i) {
                    at(regs.es, static_cast<uint16_t>(regs.di + i)) = parsed.fcb[i];
                }
                regs.si = static_cast<uint16_t>(regs.si + parsed.end);
                setLow(regs.ax, parsed.result);
                break;
            }
            case 0x2C: {
                poll();
                at(biosData, bdaMidnight) = 0;
                uint64_t count =
                    (static_cast<uint32_t>(word(biosData, bdaTicks + 2)) << 16) | word(biosData, bdaTicks);
                uint64_t hundredths = count * 65536 * 100 / 1193180;
                regs.cx = pair(static_cast<uint8_t>(hundredths / 360000),
                               static_cast<uint8_t>(hundredths / 6000 % 60));
                regs.dx =
                    pair(static_cast<uint8_t>(hundredths / 100 % 60), static_cast<uint8_t>(hundredths % 100));
                break;
            }
            case 0x30:
                regs.ax = pair(dosMinor, dosMajor);
                regs.bx = 0xFF00;
                regs.cx = 0;
                break;
            case 0x33:
                if (regs.al() != 0x06) notImplemented(0x21, regs);
                if (dosMajor < 5) {
                    setLow(regs.ax, 0xFF);  // DOS before 5 knows no subfunction 06h
                } else {
                    regs.bx = pair(dosMinor, dosMajor);
                    regs.dx = 0;
                    setFlag(regs, carryFlag, false);
                }
                break;
            case 0x35:
                regs.bx = word(0, static_cast<uint16_t>(regs.al() * 4));
                regs.es = word(0, static_cast<uint16_t>(regs.al() * 4 + 2));
                break;
            case 0x40: {
                std::string* stream = regs.bx == 1   ? &machine.standardOutput
                                      : regs.bx == 2 ? &machine.standardError
                                                     : nullptr;
                if (stream == nullptr) {
                    regs.ax = 6;  // invalid handle
                    setFlag(regs, carryFlag, true);
                    break;
                }
                for (size_t i = 0; i < regs.cx; ++i) {
                    *stream += static_cast<char>(dataByte(regs, buffer, i));
                }
                regs.ax = regs.cx;
                setFlag(regs, carryFlag, false);
                break;
            }
            case 0x4B: {
                if (regs.al() != 0x00) notImplemented(0x21, regs);
                std::string name;
                for (size_t i = 0; dataByte(regs, buffer, i) != 0; ++i) {
                    name += static_cast<char>(dataByte(regs, buffer, i));
                }
                platform::ExecParameterBlock block{};
                uint16_t* fields = &block.environmentSegment;
                for (uint16_t i = 0; i < 7; ++i) {
                    fields[i] = word(regs.es, static_cast<uint16_t>(regs.bx + 2 * i));
                }
                exec(name, block, regs);
                break;
            }
            case 0x4C: machine.terminate(regs.al(), false);
            case 0x4D:
                regs.ax = pair(lastTerminationType, lastReturnCode);
                lastReturnCode = lastTerminationType = 0;  // DOS gives it once
                break;
            case 0x51:
            case 0x62: regs.bx = programPspSegment; break;
            case 0x52:
                regs.es = dosDataSegment;
                regs.bx = listOfLists;
                break;
            default: notImplemented(0x21, regs);
        }
    }

    static bool sameName(const std::string& a, const std::string& b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   return upper(static_cast<uint8_t>(x)) == upper(static_cast<uint8_t>(y));
               });
    }

    void exec(const std::string& name, const platform::ExecParameterBlock& block, Registers& regs) {
        auto child = std::find_if(children.begin(), children.end(),
                                  [&](const auto& entry) { return sameName(entry.first, name); });
        if (child == children.end()) {
            regs.ax = 2;  // file not found
            setFlag(regs, carryFlag, true);
            return;
        }
        uint8_t length = get(block.tailSegment, block.tailOffset);
        std::string tail;
        for (uint16_t i = 1; i <= length; ++i) {
            tail += static_cast<char>(get(block.tailSegment, static_cast<uint16_t>(block.tailOffset + i)));
        }
        ChildResult result = child->second(tail);
        lastReturnCode = result.returnCode;
        lastTerminationType = result.terminationType;
        regs.ax = 0;
        setFlag(regs, carryFlag, false);
    }
};

Machine::Machine() : state_(new State(*this)) {
    State& s = *state_;
    for (int vector = 0; vector < 256; ++vector) {
        s.setVector(static_cast<uint8_t>(vector), biosCode, biosIret);
    }
    // BIOS data area.
    s.setWord(biosData, 0x10, 0x0063);  // equipment: two floppies, 80x25 colour
    s.setWord(biosData, 0x13, 640);     // KB of conventional memory
    s.setWord(biosData, bdaKeyHead, ringStart);
    s.setWord(biosData, bdaKeyTail, ringStart);
    s.setWord(biosData, 0x80, ringStart);
    s.setWord(biosData, 0x82, ringEnd);
    s.at(biosData, bdaMode) = 3;
    s.setWord(biosData, bdaColumns, screenColumns);
    s.setWord(biosData, 0x4C, 0x1000);  // bytes per page
    s.setWord(biosData, bdaCursorType, 0x0607);
    s.at(biosData, bdaPage) = 0;
    s.setWord(biosData, 0x63, 0x03D4);  // CRT controller port
    s.at(biosData, bdaRows) = screenRows - 1;
    s.setWord(biosData, 0x85, 16);  // character height
    s.writeTickCount();

    for (int row = 0; row < videoMemoryRows; ++row) {
        for (int column = 0; column < screenColumns; ++column)
            setScreenCell(row, column, ' ', 0x07);
    }

    s.fillShellPsps();
    s.layOut();
    s.buildProgramEnvironment();
    s.layOut();
}

Machine::~Machine() { delete state_; }

// --- set-up ---

void Machine::setDosVersion(uint8_t major, uint8_t minor) {
    state_->dosMajor = major;
    state_->dosMinor = minor;
}

void Machine::setEnvironment(const std::vector<std::string>& variables, uint16_t blockSize) {
    state_->writeParentBlock(State::encode(variables), blockSize);
}

void Machine::useSecondaryShell(const std::vector<std::string>& variables, uint16_t blockSize) {
    State& s = *state_;
    if (s.primaryEnvParagraphs > secondaryPspSegment - 1 - primaryEnvSegment) {
        throw std::invalid_argument("the primary environment is too large for a secondary shell");
    }
    uint16_t paragraphs = State::paragraphsOf(blockSize, State::secondaryEnvLimit());
    s.secondaryShell = true;
    s.fillShellPsps();
    s.writeBlock(secondaryEnvSegment, s.secondaryEnvParagraphs, paragraphs, State::encode(variables));
}

void Machine::setPrimaryEnvironment(const std::vector<std::string>& variables, uint16_t blockSize) {
    State& s = *state_;
    s.writeBlock(primaryEnvSegment, s.primaryEnvParagraphs,
                 State::paragraphsOf(blockSize, s.primaryEnvLimit()), State::encode(variables));
}

void Machine::useHelperProgram(bool hooksCtrlBreak) {
    State& s = *state_;
    s.helper = true;
    s.helperHooksCtrlBreak = hooksCtrlBreak;
    s.layOut();
}

void Machine::setShellLayout(ShellLayout layout) {
    State& s = *state_;
    s.fill(s.firstMcb(), 16, 0);
    s.layout = layout;
    s.fillShellPsps();
    s.layOut();
}

void Machine::setInt2EOwnedByPrimary(bool owned) {
    state_->int2EOwnedByPrimary = owned;
    state_->installInt2E();
}

void Machine::setParentEnvironmentBytes(const std::vector<uint8_t>& bytes, uint16_t blockSize) {
    state_->writeParentBlock(bytes, blockSize);
}

uint16_t Machine::parentEnvironmentSegment() const { return state_->word(state_->parentPsp(), 0x2C); }

uint16_t Machine::primaryEnvironmentSegment() const { return state_->word(primaryPspSegment, 0x2C); }

void Machine::queueKeys(const std::vector<Key>& keys) {
    state_->pendingKeys.insert(state_->pendingKeys.end(), keys.begin(), keys.end());
    state_->deliverKeys();
}

void Machine::queueText(const std::string& text) {
    std::vector<Key> keys;
    for (char c : text)
        keys.push_back({static_cast<uint8_t>(c), state_->ticks});
    queueKeys(keys);
}

size_t Machine::keysWaiting() const { return state_->ringCount() + state_->pendingKeys.size(); }

void Machine::setTicks(double ticks) {
    if (!(ticks >= 0)) throw std::invalid_argument("ticks must not be negative");
    state_->ticks = ticks;
    state_->writeTickCount();
    state_->deliverKeys();
}

void Machine::setPollStep(double ticks) { state_->pollStep = ticks; }

double Machine::ticks() const { return state_->ticks; }

bool Machine::speakerSounding() const { return state_->sounding(); }

// --- run ---

RunResult Machine::run(void (*program)(), const std::string& commandTail) {
    if (commandTail.size() > 126) {
        throw std::invalid_argument("command tail longer than 126 characters");
    }
    State& s = *state_;

    // A program run from a child of this machine's program takes the same place in memory;
    // the parent's PSP and environment come back when it ends.
    const uint32_t savedFrom = State::linear(programEnvSegment - 1, 0);
    const uint32_t savedTo = State::linear(programPspSegment, 0x100);
    struct Saved {
        std::vector<uint8_t> program, vectors;
        uint16_t environmentParagraphs;
        uint8_t returnCode, terminationType;
    } saved{};
    const bool nested = s.runDepth > 0;
    if (nested) {
        saved = {std::vector<uint8_t>(&s.memory[savedFrom], &s.memory[savedTo]),
                 std::vector<uint8_t>(&s.memory[0x22 * 4], &s.memory[0x25 * 4]), s.programEnvParagraphs,
                 s.lastReturnCode, s.lastTerminationType};
    } else {
        standardOutput.clear();
        standardError.clear();
        tones.clear();
    }

    s.buildProgramEnvironment();
    s.layOut(false);
    s.installShellVectors();
    if (s.helper && s.helperHooksCtrlBreak) s.setVector(0x23, biosCode, int2EElsewhere);
    s.fillProgramPsp(commandTail);
    s.lastReturnCode = s.lastTerminationType = 0;

    struct Restore {
        Machine* previous;
        State& s;
        bool nested;
        Saved& saved;
        uint32_t from;
        ~Restore() {
            current = previous;
            --s.runDepth;
            if (!nested) return;
            std::copy(saved.program.begin(), saved.program.end(), &s.memory[from]);
            std::copy(saved.vectors.begin(), saved.vectors.end(), &s.memory[0x22 * 4]);
            s.programEnvParagraphs = saved.environmentParagraphs;
            s.lastReturnCode = saved.returnCode;
            s.lastTerminationType = saved.terminationType;
        }
    } restore{current, s, nested, saved, savedFrom};
    current = this;
    ++s.runDepth;

    RunResult result;
    try {
        program();
    } catch (const ProgramExit& exit) {
        result.terminated = true;
        result.plainTerminate = exit.plain;
        result.exitCode = exit.exitCode;
    }
    return result;
}

void Machine::setProgramPath(const std::string& path) {
    state_->programPath = path;  // the copy is made by run()
}

void Machine::addChildProgram(const std::string& name, std::function<ChildResult(const std::string&)> child) {
    state_->children.emplace_back(name, std::move(child));
}

// --- what happened ---

namespace {
void checkCell(int row, int column) {
    if (row < 0 || row >= videoMemoryRows || column < 0 || column >= screenColumns) {
        throw std::out_of_range("screen cell " + std::to_string(row) + "," + std::to_string(column));
    }
}
}  // namespace

std::string Machine::screenRow(int row) const {
    checkCell(row, 0);
    std::string text;
    for (int column = 0; column < screenColumns; ++column) {
        text += static_cast<char>(state_->get(videoSegment, State::cellOffset(row, column)));
    }
    return text;
}

uint8_t Machine::screenAttribute(int row, int column) const {
    checkCell(row, column);
    return state_->get(videoSegment, static_cast<uint16_t>(State::cellOffset(row, column) + 1));
}

uint8_t Machine::screenCharacter(int row, int column) const {
    checkCell(row, column);
    return state_->get(videoSegment, State::cellOffset(row, column));
}

void Machine::setScreenCell(int row, int column, uint8_t character, uint8_t attribute) {
    checkCell(row, column);
    state_->character(row, column) = character;
    state_->attribute(row, column) = attribute;
}

void Machine::setCursor(int row, int column) {
    if (row < 0 || row > 0xFF || column < 0 || column > 0xFF) {
        throw std::out_of_range("cursor position");
    }
    state_->setCursor(row, column);
}

int Machine::cursorRow() const { return state_->cursorRow(); }

int Machine::cursorColumn() const { return state_->cursorColumn(); }

std::vector<std::string> Machine::environment() const {
    return state_->readEnvironment(parentEnvironmentSegment());
}

std::vector<std::string> Machine::primaryEnvironment() const {
    return state_->readEnvironment(primaryEnvironmentSegment());
}

std::optional<std::string> Machine::variable(const std::string& name) const {
    for (const std::string& entry : environment()) {
        if (entry.size() > name.size() && entry[name.size()] == '=' &&
            entry.compare(0, name.size(), name) == 0) {
            return entry.substr(name.size() + 1);
        }
    }
    return std::nullopt;
}

uint8_t& Machine::byteAt(uint16_t segment, uint16_t offset) { return state_->at(segment, offset); }

uint16_t Machine::wordAt(uint16_t segment, uint16_t offset) const { return state_->word(segment, offset); }

void Machine::setWordAt(uint16_t segment, uint16_t offset, uint16_t value) {
    state_->setWord(segment, offset, value);
}

// --- the running program's side ---

void Machine::serviceInterrupt(uint8_t number, Registers& regs, void* buffer) {
    State& s = *state_;
    switch (number) {
        case 0x10: s.int10(regs); break;
        case 0x16: s.int16(regs); break;
        case 0x1A: s.int1A(regs); break;
        case 0x20: terminate(0, true);
        case 0x21: s.int21(regs, buffer); break;
        case 0x28: s.poll(); break;
        case 0x2F: s.int2F(regs); break;
        default: notImplemented(number, regs);
    }
}

void Machine::exec(const char* name, platform::ExecParameterBlock& block, Registers& regs) {
    if (state_->dosMajor == 0) {
        setLow(regs.ax, 0);  // DOS 1 has no EXEC
        return;
    }
    state_->exec(name, block, regs);
}

uint8_t Machine::programPeek(uint16_t segment, uint16_t offset) {
    uint32_t address = State::linear(segment, offset);
    if (address >= State::linear(biosData, bdaTicks) && address < State::linear(biosData, bdaTicks + 4)) {
        state_->poll();
    }
    return state_->memory[address];
}

void Machine::programPoke(uint16_t segment, uint16_t offset, uint8_t value) {
    state_->at(segment, offset) = value;
}

uint8_t Machine::portIn(uint16_t port) {
    switch (port) {
        case 0x61: return state_->port61;
        default: return 0xFF;
    }
}

void Machine::portOut(uint16_t port, uint8_t value) {
    State& s = *state_;
    switch (port) {
        case 0x61: {
            bool was = s.sounding();
            s.port61 = value;
            if (was && !s.sounding()) s.endTone();
            if (!was && s.sounding()) s.startTone();
            break;
        }
        case 0x43:
            // A control word for channel 2 other than a latch sets how 42h takes the divisor.
            if ((value & 0xC0) == 0x80 && (value & 0x30) != 0) {
                s.accessMode = static_cast<uint8_t>((value >> 4) & 3);
                s.highByteNext = false;
            }
            break;
        case 0x42:
            if (s.accessMode == 1) {
                s.setDivisor(static_cast<uint16_t>((s.divisor & 0xFF00) | value));
            } else if (s.accessMode == 2) {
                s.setDivisor(static_cast<uint16_t>((s.divisor & 0x00FF) | (value << 8)));
            } else if (!s.highByteNext) {
                s.lowByte = value;
                s.highByteNext = true;
            } else {
                s.highByteNext = false;
                s.setDivisor(pair(value, s.lowByte));
            }
            break;
        default: break;
    }
}

void Machine::terminate(uint8_t exitCode, bool plain) {
    if (state_->runDepth == 0) throw std::logic_error("terminate: no program is running");
    throw ProgramExit{exitCode, plain};
}

Machine& currentMachine() {
    if (current == nullptr) throw std::logic_error("simulated PC: no program is running");
    return *current;
}

}  // namespace sim
