// A simulated PC for host tests: a 1 MB memory image laid out as DOS lays it out, the DOS and
// BIOS services the programs call, a scripted keyboard, a clock that advances as the program
// polls, the speaker, and captured standard output, standard error and screen. The platform
// functions of platform.h act on the machine that is running a program.
#pragma once

#include <stdint.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace sim {

// Fixed layout of the memory image (segments).
constexpr uint16_t dosDataSegment = 0x0070;       // DOS's list of lists at 0070:0026
constexpr uint16_t kernelSegment = 0x00D8;        // where FreeDOS points INT 2Eh
constexpr uint16_t primaryPspSegment = 0x0600;    // the primary command processor
constexpr uint16_t secondaryPspSegment = 0x0B00;  // a secondary command processor, when present
constexpr uint16_t programEnvSegment = 0x1001;    // the running program's copy of the environment
constexpr uint16_t programPspSegment = 0x1101;    // the running program
constexpr uint16_t helperPspSegment = 0x3000;     // a program between the shell and the program
constexpr uint16_t videoSegment = 0xB800;

// Text screen: 80 columns, 25 rows on screen (40:84h says 24), and rows of video memory below
// them so that writes past the last row show.
constexpr int screenColumns = 80;
constexpr int screenRows = 25;
constexpr int videoMemoryRows = 50;

// One tone of the speaker: timer channel 2 divisor and the time in ticks (fractional) during
// which the speaker gate was open with that divisor.
struct Tone {
    uint16_t divisor;
    double startTick;
    double endTick;
};

struct Key {
    uint16_t code;           // BIOS key word: scan code << 8 | character; 0000h is Ctrl-Break
    double arrivalTick = 0;  // the key becomes available once the clock has reached this tick
};

// Where the shells' vectors point and how they link, as three DOSes do it:
//   msDos:   INT 22h-24h in COMMAND.COM's PSP segment, INT 2Eh owned by the primary shell, a
//            secondary shell's parent is the primary one;
//   freeDos: INT 22h-24h in the shell's code 10h paragraphs above its PSP, INT 2Eh in the
//            kernel (below every memory block), every shell its own parent;
//   dosBox:  INT 22h-24h at the shell's PSP, which lies below the memory-block chain, INT 2Eh
//            in ROM.
enum class ShellLayout { msDos, freeDos, dosBox };

// A call into a service the simulated PC does not model (as opposed to a fault of the program).
struct NotImplemented : std::logic_error {
    NotImplemented(uint8_t number, uint16_t ax, const std::string& what)
        : std::logic_error(what), number(number), ax(ax) {}
    uint8_t number;  // the interrupt
    uint16_t ax;
};

// The program made more calls into the machine than the limit allows (see setCallLimit).
struct RunawayProgram : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct RunResult {
    bool terminated = false;      // the program ended through INT 21h 4Ch or INT 20h
    bool plainTerminate = false;  // it was INT 20h
    bool byCtrlC = false;         // DOS ended it on Ctrl-C or Ctrl-Break (exit code 0)
    uint8_t exitCode = 0;
};

class Machine {
public:
    Machine();
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // --- set-up, before run() ---------------------------------------------------------------

    // INT 21h 30h reports major.minor (major 0 for DOS 1); 3306h reports the same.
    void setDosVersion(uint8_t major, uint8_t minor);

    // Environment block of the parent command processor: the variables as "NAME=value" and
    // the block's size in bytes (a multiple of 16; the MCB before it says so). Replaces the
    // block's contents and ends the list properly.
    void setEnvironment(const std::vector<std::string>& variables, uint16_t blockSize = 512);
    // With a secondary command processor the program's parent is a second COMMAND.COM
    // (its own PSP and environment); the primary one stays the parent of that one.
    void useSecondaryShell(const std::vector<std::string>& variables, uint16_t blockSize = 512);
    // The primary environment (the parent's too when there is no secondary shell).
    void setPrimaryEnvironment(const std::vector<std::string>& variables, uint16_t blockSize = 512);
    // The program is started by a helper program that the shell started (its PSP word 16h
    // names the helper). A helper that hooks Ctrl-Break points INT 23h into ROM, so the
    // program's PSP word 10h names no shell; otherwise it leaves the shell's vector.
    void useHelperProgram(bool hooksCtrlBreak);
    // Shell layout (default msDos); keeps the environments and the secondary shell.
    void setShellLayout(ShellLayout layout);
    // Whether the INT 2Eh vector points into the primary command processor's PSP segment
    // (true, as with COMMAND.COM) or elsewhere (a shell that does not own it).
    void setInt2EOwnedByPrimary(bool owned);
    // Raw bytes for the parent's environment block (no end-of-list fix-up).
    void setParentEnvironmentBytes(const std::vector<uint8_t>& bytes, uint16_t blockSize);
    // Segment of the parent's environment block (as PSP word 2Ch of the parent says).
    uint16_t parentEnvironmentSegment() const;
    uint16_t primaryEnvironmentSegment() const;

    // Keyboard: keys in order; each becomes available at its arrival tick.
    void queueKeys(const std::vector<Key>& keys);
    void queueText(const std::string& text);  // plain characters, available at once
    size_t keysWaiting() const;               // keys queued and not yet read or flushed

    // Clock: the BIOS tick count (40:6Ch) and how far it moves on each poll (a read of the
    // tick count, INT 1Ah, INT 21h 2Ch, INT 16h status, INT 28h, INT 2Fh 1680h).
    void setTicks(double ticks);
    void setPollStep(double ticks);
    double ticks() const;

    // --- run -------------------------------------------------------------------------------

    // Runs a program (its start-up routine) with the given command tail, exactly the text DOS
    // would put after the program name (normally starting with a blank). Fills the PSP as DOS
    // does: tail with length byte and CR, FCBs parsed from the first two words, words 0Ah-10h
    // (the parent's INT 22h/23h vectors; the INT 23h segment is the parent's PSP), 16h (parent),
    // 2Ch (environment copy, which holds the variables, a count word 1 and the program path).
    RunResult run(void (*program)(), const std::string& commandTail);
    // Program path the environment copy carries (default C:\VOK.EXE).
    void setProgramPath(const std::string& path);

    // A bound on the work of a run: the calls the program makes into the machine (interrupts,
    // EXEC, ports, and each byte peeked or poked) from the start of the top-level run(),
    // children included. The call after the limit throws RunawayProgram. Default: no limit.
    void setCallLimit(uint64_t calls);
    uint64_t callCount() const;  // so far in this or the last top-level run

    // --- child programs for EXEC ------------------------------------------------------------
    // A child is a host function that receives its command tail (the text without length byte
    // and CR) and gives its return code and termination type. EXEC of an unknown name fails with
    // DOS error 2.
    struct ChildResult {
        uint8_t returnCode = 0;
        uint8_t terminationType = 0;
    };
    void addChildProgram(const std::string& name, std::function<ChildResult(const std::string&)> child);

    // --- what happened ---------------------------------------------------------------------
    std::string standardOutput;  // DOS output to handle 1 (functions 02h, 09h, 40h)
    std::string standardError;   // DOS output to handle 2
    std::vector<Tone> tones;
    // The speaker gate is open (port 61h bits 0 and 1): a tone that has not ended yet.
    bool speakerSounding() const;

    // Text screen (video memory at B800:0000, 80 columns, 25 + extra rows).
    std::string screenRow(int row) const;  // the characters of a row (all 80, blanks included)
    uint8_t screenAttribute(int row, int column) const;
    uint8_t screenCharacter(int row, int column) const;
    void setScreenCell(int row, int column, uint8_t character, uint8_t attribute);
    void setCursor(int row, int column);
    int cursorRow() const;
    int cursorColumn() const;

    // Environment variables of the parent / primary block, in order, as "NAME=value".
    std::vector<std::string> environment() const;
    std::vector<std::string> primaryEnvironment() const;
    // Value of a variable of the parent's block (exact name, case-sensitive).
    std::optional<std::string> variable(const std::string& name) const;

    // The program's writes during the last top-level run(), children's included: the linear
    // address (segment * 16 + offset, wrapped to 1 MB) of each byte, in order. Program writes
    // are pokeByte/pokeWord and what a service writes where the program names: the vector of
    // INT 21h 25h, the FCB at ES:DI of INT 21h 29h, the ring slot and tail pointer of INT 16h
    // 05h. Not program writes: what the machine does by itself or keeps for itself (the tick
    // count and midnight flag, keys typed from the script, the ring's head as keys are read or
    // flushed, the PSP and environment copy run() sets up, the cursor and the text INT 10h puts
    // into video memory). Writes through ownPsp() are near writes into the program's own PSP
    // and bypass the machine: compare memory to see them.
    const std::vector<uint32_t>& programWrites() const;
    // Whether an address (linear, as above) lies in the running program's memory: its PSP and
    // the rest of its memory block, and its environment copy.
    bool isProgramMemory(uint32_t address) const;
    // Size in bytes of the block at segment, from the MCB in front of it.
    uint32_t environmentBlockSize(uint16_t segment) const;

    // Raw memory of the image.
    uint8_t& byteAt(uint16_t segment, uint16_t offset);
    uint16_t wordAt(uint16_t segment, uint16_t offset) const;
    void setWordAt(uint16_t segment, uint16_t offset, uint16_t value);

    // --- used by the platform functions of the running program ------------------------------
    void serviceInterrupt(uint8_t number, platform::Registers& regs, void* buffer);
    void exec(const char* name, platform::ExecParameterBlock& block, platform::Registers& regs);
    uint8_t programPeek(uint16_t segment, uint16_t offset);
    void programPoke(uint16_t segment, uint16_t offset, uint8_t value);
    uint8_t portIn(uint16_t port);
    void portOut(uint16_t port, uint8_t value);
    [[noreturn]] void terminate(uint8_t exitCode, bool plain, bool byCtrlC = false);
    platform::BreakGuard& breakGuard();  // the guard data of the running program

private:
    struct Devices;
    std::unique_ptr<Devices> devices_;
};

// The machine whose program is running (set by Machine::run).
Machine& currentMachine();

}  // namespace sim
