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
constexpr uint16_t programImageParagraphs = 0x40; // its PSP, image and stack (ownParagraphs())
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

// SvarCOM's resident part, which runs its shell's external programs and is its own parent: the
// bytes it keeps in its segment behind the PSP. It reloads the shell from the path at the
// offset in its word at 01CEh, which the shell sets only before its own commands.
struct ResidentPart {
    std::vector<uint8_t> signature = {0x83, 0x19, 0x85, 0x19, 0x17, 0x20, 0x19, 0x20};  // at 0100h
    uint16_t comspecOffset = 0;                    // at 01CEh: of COMSPEC's value in the block
    std::string fallbackPath = "A:\\COMMAND.COM";  // at 01D0h, with its zero
};
constexpr uint16_t residentComspecWord = 0x01CE;

// The current country as INT 21h 38h reports it: its code, the date order (0 month-day-year,
// 1 day-month-year, 2 year-month-day) and the first characters of the separator strings; or,
// when error is not 0, the call fails with that code.
struct Country {
    uint16_t code = 1;
    uint8_t dateOrder = 0;
    uint8_t dateSeparator = '-';
    uint8_t timeSeparator = ':';
    uint16_t error = 0;
};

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
    bool restarted = false;       // it jumped to the reset entry F000:FFF0 (not terminated)
    uint8_t exitCode = 0;
    double startTick = 0;  // ticks() as the program started: how long it took is ticks() - startTick
};

// The processor generations the processor test tells apart (i80386: an 80386 or later).
enum class Processor { i8086, i80186, i80286, i80386 };

// FLAGS as PUSHF reads them back after POPF wrote them, in real mode: bit 1 reads as set and
// bits 3 and 5 as clear; the 8086 and 80186 read bits 12 to 15 as set, the 80286 as clear; the
// 80386 keeps bits 12 to 14 and reads 15 as clear.
constexpr uint16_t flagsAsRead(Processor processor, uint16_t written) {
    uint16_t flags = static_cast<uint16_t>((written & 0x0FD7) | 0x0002);
    switch (processor) {
        case Processor::i8086:
        case Processor::i80186: return static_cast<uint16_t>(flags | 0xF000);
        case Processor::i80286: return flags;
        case Processor::i80386: break;
    }
    return static_cast<uint16_t>(flags | (written & 0x7000));
}

struct Version {
    uint8_t major, minor;
};

// What the two Windows installation checks answer and what the start-up broadcast leaves in CX.
struct WindowsChecks {
    bool realOrStandardMode = false;  // INT 2Fh 4680h answers AX=0
    uint8_t enhancedModeAl = 0;       // AL after INT 2Fh 1600h (00h or 80h: no enhanced mode)
    uint16_t startupCx = 0;           // CX after INT 2Fh 1605h (nonzero: a program refused)
};

// A DOS drive: its geometry as INT 21h 36h reports it, and its volume label (none when empty;
// at most 11 characters, which the FCB search sees blank-padded).
struct Disk {
    uint16_t bytesPerSector = 512;
    uint16_t sectorsPerCluster = 1;
    uint16_t totalClusters = 0;
    uint16_t freeClusters = 0;
    std::string label;
};

// The diskette in drive A: or B: as the BIOS finds it.
struct Diskette {
    uint8_t status = 0;        // BIOS status of a verify that fails (80h: no diskette); 0: it reads
    int failingVerifies = -1;  // with a status, the verifies that fail before one succeeds; -1: all
    bool writeProtected = false;
};

// What the program asked of the disks: BIOS resets, verifies and writes (INT 13h), absolute
// reads (INT 25h), DOS calls that needed the critical-error handler (a drive not ready), and
// disk buffer flushes (INT 21h 0Dh).
struct DiskCalls {
    int resets = 0, verifies = 0, writes = 0, absoluteReads = 0, criticalErrors = 0, flushes = 0;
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
    // The parent command processor as SvarCOM's resident part: its bytes in the parent's segment
    // (the primary shell's, or the secondary one's once there is one).
    void useResidentPart(const ResidentPart& part);
    // Raw bytes for the parent's environment block (no end-of-list fix-up).
    void setParentEnvironmentBytes(const std::vector<uint8_t>& bytes, uint16_t blockSize);
    // Segment of the parent's environment block (as PSP word 2Ch of the parent says).
    uint16_t parentEnvironmentSegment() const;
    uint16_t parentPspSegment() const;
    uint16_t primaryEnvironmentSegment() const;

    // Keyboard: keys in order; each becomes available at its arrival tick.
    void queueKeys(const std::vector<Key>& keys);
    void queueText(const std::string& text);  // plain characters, available at once
    size_t keysWaiting() const;               // keys queued and not yet read or flushed
    // Standard input redirected from a file holding this text (INT 21h 3Fh and 0Ah on handle
    // 0; 4400h calls it a file); without it, standard input is the console.
    void setStandardInput(const std::string& text);
    // Every INT 21h 3Fh on handle 0 fails with this DOS error code (5 access denied, 6 invalid
    // handle), as a read of redirected standard input can; standard input counts as redirected.
    void failStandardInputReads(uint16_t dosError);

    // Clock: the BIOS tick count (40:6Ch) and how far it moves on each poll (a read of the
    // tick count, INT 1Ah, INT 21h 2Ch, INT 16h status, INT 28h, INT 2Fh 1680h).
    void setTicks(double ticks);
    void setPollStep(double ticks);
    double ticks() const;
    // DOS's date (INT 21h 2Ah; default 1 January 1980) and the time of day, which sets the tick
    // count so that INT 21h 2Ch reads exactly this time; both throw for a value DOS refuses.
    void setDate(uint16_t year, uint8_t month, uint8_t day);
    void setTime(uint8_t hour, uint8_t minute, uint8_t second, uint8_t hundredths = 0);
    void setCountry(const Country& country);

    // --- system identity, files and disks ----------------------------------------------------
    // INT 21h 3306h (DOS 5 on) reports this true version instead of the one 30h reports.
    void setTrueDosVersion(uint8_t major, uint8_t minor);
    void setBootDrive(char drive);  // INT 21h 3305h (DOS 4 on); default C
    void setBreakChecking(bool on);  // INT 21h 3300h, 3301h; off by default
    bool breakChecking() const;
    void setProcessor(Processor processor);
    Processor processor() const;
    void setDesqview(std::optional<Version> version);  // absent by default
    void setFourDos(std::optional<Version> version);   // absent by default
    void setWindows(const WindowsChecks& checks);      // absent by default
    // The registers of each Windows broadcast (INT 2Fh 1605h, 1606h) as the program issued it.
    const std::vector<platform::Registers>& windowsBroadcasts() const;
    void setAnsiLoaded(bool loaded);
    // The equipment word (40:10h), the memory size (40:13h) and the ROM bytes at F000:FFF5h
    // (release date) and F000:FFFEh (model) are memory: set them with setWordAt and byteAt.

    // Drives: by default A: holds an empty 1.44 MB diskette, B: has none, C: is a hard disk;
    // C: is current, and every current directory is the root. Files and directories are named
    // by full path (C:\DOS\FORMAT.COM); their directories must exist. Dates and times are
    // packed as DOS packs them.
    void setDisk(char drive, const Disk& disk);
    void removeDisk(char drive);
    void setDiskette(char drive, const Diskette& diskette);
    void setCurrentDrive(char drive);
    void setCurrentDirectory(char drive, const std::string& path);  // without drive, e.g. DOS\UTIL
    void addFile(const std::string& path, uint32_t size, uint16_t date = 0x1ECF, uint16_t time = 0x73DD,
                 uint8_t attributes = 0x20);
    void addDirectory(const std::string& path);
    // A file with these bytes (read by INT 21h 3Fh); addFile's files read as "x".
    void addTextFile(const std::string& path, const std::string& contents);
    const DiskCalls& diskCalls() const;
    // The first printer's status byte as INT 17h reports it (default 90h: ready), also after
    // the port is initialised; the initialisations the program asked for.
    void setPrinterStatus(uint8_t status);
    int printerInitialisations() const;

    // --- run -------------------------------------------------------------------------------

    // Runs a program (its start-up routine) with the given command tail, exactly the text DOS
    // would put after the program name (normally starting with a blank). Fills the PSP as DOS
    // does: tail with length byte and CR, FCBs parsed from the first two words, words 0Ah-10h
    // (the parent's INT 22h/23h vectors; the INT 23h segment is the parent's PSP), 16h (parent),
    // 2Ch (environment copy, which holds the variables, a count word 1 and the program path).
    // The program's static data starts as loaded, whatever an earlier run left (program_state.h).
    RunResult run(void (*program)(), const std::string& commandTail);
    // Leaves only this many paragraphs free for DOS blocks, in the last block of the chain;
    // the gaps between the fixed blocks are then DOS's own.
    void setFreeMemory(uint16_t paragraphs);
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
    // EXEC of this name fails with this DOS error code, as DOS refuses a program for want of a
    // path (3), a handle (4), access (5) or memory (8), or for its format (0Bh).
    void refuseChildProgram(const std::string& name, uint8_t dosError);
    // What the last EXEC on this machine was given, whether the child ran or not: the name, the
    // command tail (without length byte and CR), the drive and name bytes (12) of each FCB.
    struct ExecCall {
        std::string name, tail, fcb1, fcb2;
        uint16_t environmentSegment;
    };
    std::optional<ExecCall> lastExec() const;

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
    void setBorder(uint8_t colour);  // INT 10h 1008h; 0 by default
    uint8_t border() const;
    int screenRowCount() const;  // 40:84h + 1: 25 by default, as the font gives it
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
    // The jump to F000:FFF0 ends the top-level run, whoever made it (RunResult::restarted).
    [[noreturn]] void restart();
    platform::BreakGuard& breakGuard();  // the guard data of the running program

private:
    struct Devices;
    std::unique_ptr<Devices> devices_;
};

// The machine whose program is running (set by Machine::run).
Machine& currentMachine();

}  // namespace sim
