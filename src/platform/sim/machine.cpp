// The simulated PC: Machine owns the memory image and the devices and hands each interrupt and
// port to the device that owns it. Everything a program can see lives in the image at the
// addresses DOS and the BIOS use; a device keeps outside it only what the hardware or DOS
// keeps elsewhere (the clock's fraction, keys not yet typed, the timer's latch, the children).
#include "platform/sim/machine.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <stdexcept>
#include <utility>

#include "platform/sim/breaks.h"
#include "platform/sim/calendar.h"
#include "platform/sim/children.h"
#include "platform/sim/clock.h"
#include "platform/sim/diskettes.h"
#include "platform/sim/dos.h"
#include "platform/sim/files.h"
#include "platform/sim/identity.h"
#include "platform/sim/keyboard.h"
#include "platform/sim/memory.h"
#include "platform/sim/multiplex.h"
#include "platform/sim/printer.h"
#include "platform/sim/processes.h"
#include "platform/sim/program_state.h"
#include "platform/sim/speaker.h"
#include "platform/sim/video.h"

namespace sim {

using platform::Registers;

namespace {

// Leaves run() when the program terminates.
struct ProgramExit {
    // The fields travel unchanged from terminate() to the catch in run(), which copies them into
    // the RunResult.
    uint8_t exitCode;
    bool plain;
    bool byCtrlC;
};

// Leaves every run() up to the top-level one: the machine starts again.
struct MachineRestart {};

// The machine whose program is running, for currentMachine(). run() sets it and its Restore guard
// puts the previous value back, so nested runs unwind in order.
Machine* current = nullptr;

// Rows are checked against the whole video memory, not against the rows the current mode shows, so
// cells below the visible screen can be inspected too. Both indexes are 0-based.
void checkCell(int row, int column) {
    if (row < 0 || row >= videoMemoryRows || column < 0 || column >= screenColumns) {
        throw std::out_of_range("screen cell " + std::to_string(row) + "," + std::to_string(column));
    }
}

}  // namespace

// The devices and the tables that route calls to them. Members are built in the order of their
// declaration and hold references to one another, so a device has to be declared after those its
// constructor uses, whatever the order of the initialiser list.
struct Machine::Devices {
    explicit Devices(Machine& machine)
        : clock(memory),
          breaks(memory),
          keyboard(memory, clock, breaks),
          video(memory),
          speaker(clock, machine.tones),
          processes(memory),
          children(memory),
          dos(machine, memory, clock, keyboard, breaks, children),
          calendar(memory, clock, dos),
          multiplex(clock),
          identity(memory, keyboard, calendar),
          files(memory),
          diskettes(files) {
        // These calls name the owner of a whole interrupt. It gets every call that the AH and AX
        // tables filled in below do not claim first.
        own(printer, {0x17});
        own(video, {0x10});
        own(keyboard, {0x16});
        own(clock, {0x1A});
        own(dos, {0x20, 0x21});
        own(multiplex, {0x28, 0x2F});
        own(identity, {0x11, 0x12});
        own(diskettes, {0x13});
        own(files, {0x25});
        // INT 21h is split by AH: functions not listed here stay with dos.
        ownFunctions(0x21, processes, {0x48});
        // Function 3Fh is not in this list. It reaches dos first, and files sees it through the
        // onFileRead callback set below, because a handle may belong to either.
        ownFunctions(0x21, files, {0x0D, 0x11, 0x19, 0x1A, 0x36, 0x3D, 0x3E, 0x42, 0x43, 0x47, 0x57, 0x60});
        ownFunctions(0x21, calendar, {0x2A, 0x2C, 0x2D, 0x38});
        ownFunctions(0x21, identity, {0x2B});  // DESQview's check; other dates go to the calendar
        // Identity claims single AX values of INT 2Fh, so another value with the same AH, such as
        // 1607h, still goes to multiplex.
        for (uint16_t ax : {0x1600, 0x1605, 0x1606, 0x4680, 0xD44D})
            axOwners[0x2F0000 | ax] = &identity;
        for (uint16_t port : {0x42, 0x43, 0x61})
            portOwners[port] = &speaker;
        // Both callbacks capture this, so the Devices object must stay at one address for its
        // lifetime. Console characters go to identity, which looks for the ANSI.SYS status request
        // and queues the answer as keys.
        dos.onConsoleOutput([this](uint8_t c) { identity.consoleOutput(c); });
        dos.onFileRead([this](Registers& regs, void* buffer) { return files.read(regs, buffer); });
    }

    // The tables hold plain pointers to members of this object. Registering an interrupt twice
    // replaces the earlier owner without notice.
    void own(Device& device, std::initializer_list<uint8_t> interrupts) {
        for (uint8_t number : interrupts)
            interruptOwners[number] = &device;
    }
    // Single functions (by AH, or by the whole AX) that a device serves ahead of the device
    // that owns the interrupt.
    void ownFunctions(uint8_t number, Device& device, std::initializer_list<uint8_t> functions) {
        // The key puts the interrupt number above AH: function 48h of INT 21h is stored as 2148h.
        for (uint8_t ah : functions)
            ahOwners[uint16_t(number << 8 | ah)] = &device;
    }
    // Looks from the narrowest claim to the widest: whole AX, then AH, then the interrupt. INT 2Fh
    // with AX=1600h finds key 2F1600h and goes to identity; AX=1680h matches neither map and falls
    // through to multiplex. The result is null when nobody owns the interrupt.
    Device* owner(uint8_t number, uint16_t ax) const {
        if (auto it = axOwners.find(uint32_t(number) << 16 | ax); it != axOwners.end()) return it->second;
        if (auto it = ahOwners.find(uint16_t(number << 8 | ax >> 8)); it != ahOwners.end()) return it->second;
        return interruptOwners[number];
    }

    // Has to come first: the constructors of later devices write to it, such as the keyboard's
    // ring pointers and the ROM date of identity.
    Memory memory;
    Clock clock;
    Breaks breaks;
    Keyboard keyboard;
    Video video;
    Speaker speaker;
    Processes processes;
    ChildPrograms children;
    Dos dos;
    Calendar calendar;
    Multiplex multiplex;
    Identity identity;
    Files files;
    Diskettes diskettes;
    Printer printer;

    // The braces set all slots to null, which serviceInterrupt relies on to recognise an interrupt
    // without an owner.
    std::array<Device*, 256> interruptOwners{};
    std::map<uint16_t, Device*> ahOwners;  // number << 8 | AH
    std::map<uint32_t, Device*> axOwners;  // number << 16 | AX
    std::map<uint16_t, Device*> portOwners;
    // The number of run() calls in progress: 0 means no program is running, 2 or more that a
    // child's program runs inside its parent's.
    int runDepth = 0;
    // Only a top-level run() resets this, so the calls of nested programs count towards the same
    // limit.
    uint64_t calls = 0;
    uint64_t callLimit = UINT64_MAX;

    // Each call of the program into the machine.
    void count() {
        // The limit itself is still allowed: with a limit of 100, call 100 passes and call 101
        // throws. run() does not catch RunawayProgram, so it ends all nested runs and reaches the
        // test.
        if (++calls > callLimit) {
            throw RunawayProgram("simulated PC: the program made more than " + std::to_string(callLimit) +
                                 " calls");
        }
    }
};

Machine::Machine() : devices_(new Devices(*this)) {}

// Defined after Devices is complete, since an object of a type that is only declared cannot be
// destroyed properly.
Machine::~Machine() = default;

// --- set-up ---

void Machine::setDosVersion(uint8_t major, uint8_t minor) { devices_->dos.setVersion(major, minor); }

void Machine::setEnvironment(const std::vector<std::string>& variables, uint16_t blockSize) {
    devices_->processes.setParentEnvironment(Processes::encode(variables), blockSize);
}

void Machine::useSecondaryShell(const std::vector<std::string>& variables, uint16_t blockSize) {
    devices_->processes.useSecondaryShell(Processes::encode(variables), blockSize);
}

void Machine::setPrimaryEnvironment(const std::vector<std::string>& variables, uint16_t blockSize) {
    devices_->processes.setPrimaryEnvironment(Processes::encode(variables), blockSize);
}

void Machine::useHelperProgram(bool hooksCtrlBreak) { devices_->processes.useHelperProgram(hooksCtrlBreak); }

void Machine::setShellLayout(ShellLayout layout) { devices_->processes.setShellLayout(layout); }

void Machine::setInt2EOwnedByPrimary(bool owned) { devices_->processes.setInt2EOwnedByPrimary(owned); }

void Machine::useResidentPart(const ResidentPart& part) { devices_->processes.useResidentPart(part); }

// Takes the block as raw bytes and skips Processes::encode, so the caller is responsible for the
// strings' terminators.
void Machine::setParentEnvironmentBytes(const std::vector<uint8_t>& bytes, uint16_t blockSize) {
    devices_->processes.setParentEnvironment(bytes, blockSize);
}

uint16_t Machine::parentEnvironmentSegment() const {
    // Offset 2Ch of a PSP holds the segment of its environment. It is read from the image at each
    // call, so a change the program made there shows.
    return devices_->memory.word(devices_->processes.parentPsp(), 0x2C);
}

uint16_t Machine::parentPspSegment() const { return devices_->processes.parentPsp(); }

uint16_t Machine::primaryEnvironmentSegment() const { return devices_->memory.word(primaryPspSegment, 0x2C); }

void Machine::queueKeys(const std::vector<Key>& keys) { devices_->keyboard.queue(keys); }

// Gives each character the current tick as arrival time, so all are due at once. What does not fit
// in the 15-key ring stays pending until keys are read. A NUL character makes the key word 0000h,
// which the keyboard treats as Ctrl-Break.
void Machine::queueText(const std::string& text) {
    std::vector<Key> keys;
    for (char c : text)
        keys.push_back({static_cast<uint8_t>(c), devices_->clock.ticks()});
    queueKeys(keys);
}

void Machine::setStandardInput(const std::string& text) { devices_->dos.setStandardInput(text); }

void Machine::failStandardInputReads(uint16_t dosError) { devices_->dos.failStandardInputReads(dosError); }

size_t Machine::keysWaiting() const { return devices_->keyboard.waiting(); }

void Machine::setTicks(double ticks) { devices_->clock.setTicks(ticks); }

void Machine::setPollStep(double ticks) { devices_->clock.setPollStep(ticks); }

double Machine::ticks() const { return devices_->clock.ticks(); }

void Machine::setDate(uint16_t year, uint8_t month, uint8_t day) {
    // The calendar applies the checks and reports a refusal by returning false; here it becomes an
    // exception, so that a bad test set-up cannot go unnoticed.
    if (!devices_->calendar.setDate(year, month, day)) throw std::invalid_argument("a date DOS refuses");
}

void Machine::setTime(uint8_t hour, uint8_t minute, uint8_t second, uint8_t hundredths) {
    if (!devices_->calendar.setTime(hour, minute, second, hundredths))
        throw std::invalid_argument("a time DOS refuses");
}

void Machine::setCountry(const Country& country) { devices_->calendar.setCountry(country); }

// --- system identity, files and disks ---

namespace {
// Turns a drive letter in either case into the 0-based number that Files uses: 'C' and 'c' both
// give 2.
uint8_t driveNumber(char drive) {
    const auto letter = upper(static_cast<uint8_t>(drive));
    if (letter < 'A' || letter > 'Z') throw std::invalid_argument("a drive letter A to Z");
    return static_cast<uint8_t>(letter - 'A');
}
}  // namespace

void Machine::setTrueDosVersion(uint8_t major, uint8_t minor) { devices_->dos.setTrueVersion(major, minor); }

// The boot drive is counted from 1, unlike the numbers Files takes, so C: is passed as 3.
void Machine::setBootDrive(char drive) { devices_->dos.setBootDrive(static_cast<uint8_t>(driveNumber(drive) + 1)); }

void Machine::setProcessor(Processor processor) { devices_->identity.setProcessor(processor); }

Processor Machine::processor() const { return devices_->identity.processor(); }

void Machine::setDesqview(std::optional<Version> version) { devices_->identity.setDesqview(version); }

void Machine::setFourDos(std::optional<Version> version) { devices_->identity.setFourDos(version); }

void Machine::setWindows(const WindowsChecks& checks) { devices_->identity.setWindows(checks); }

const std::vector<Registers>& Machine::windowsBroadcasts() const { return devices_->identity.broadcasts(); }

void Machine::setBreakChecking(bool on) { devices_->dos.setBreakChecking(on); }

bool Machine::breakChecking() const { return devices_->dos.breakChecking(); }

void Machine::setAnsiLoaded(bool loaded) { devices_->identity.setAnsiLoaded(loaded); }

void Machine::setDisk(char drive, const Disk& disk) { devices_->files.setDisk(driveNumber(drive), disk); }

void Machine::removeDisk(char drive) { devices_->files.removeDisk(driveNumber(drive)); }

void Machine::setDiskette(char drive, const Diskette& diskette) {
    Drive* d = devices_->files.drive(driveNumber(drive));
    // Only replaces the diskette of a drive that already has one; a missing drive and a drive
    // without a diskette entry are both refused.
    if (d == nullptr || !d->diskette) throw std::invalid_argument("no diskette drive " + std::string(1, drive));
    *d->diskette = diskette;
}

void Machine::setCurrentDrive(char drive) { devices_->files.setCurrentDrive(driveNumber(drive)); }

void Machine::setCurrentDirectory(char drive, const std::string& path) {
    Drive* d = devices_->files.drive(driveNumber(drive));
    if (d == nullptr) throw std::invalid_argument("no drive " + std::string(1, drive));
    // Stored as given, without a check that the directory exists. The path must have no drive and
    // no leading backslash, as in "DOS\UTIL".
    d->currentDirectory = path;
}

void Machine::addFile(const std::string& path, uint32_t size, uint16_t date, uint16_t time, uint8_t attributes) {
    devices_->files.addEntry(path, size, date, time, attributes);
}

void Machine::addTextFile(const std::string& path, const std::string& contents) {
    // The size is taken from the contents, so the stored text covers the whole file and no filler
    // is needed beyond it.
    devices_->files.addEntry(path, static_cast<uint32_t>(contents.size()), 0x1ECF, 0x73DD, 0x20, contents);
}

// A directory goes into the same table as files, marked by attribute 10h and with size 0.
void Machine::addDirectory(const std::string& path) { devices_->files.addEntry(path, 0, 0x1ECF, 0x73DD, 0x10); }

const DiskCalls& Machine::diskCalls() const { return devices_->files.calls; }

void Machine::setPrinterStatus(uint8_t status) { devices_->printer.status = status; }

int Machine::printerInitialisations() const { return devices_->printer.initialisations; }

bool Machine::speakerSounding() const { return devices_->speaker.sounding(); }

// --- run ---

RunResult Machine::run(void (*program)(), const std::string& commandTail) {
    // The PSP has 128 bytes for the tail at offset 80h: a length byte, up to 126 characters and
    // the closing carriage return. The check comes before anything is changed.
    if (commandTail.size() > 126) {
        throw std::invalid_argument("command tail longer than 126 characters");
    }
    Devices& d = *devices_;

    // A program run from a child of this machine's program takes the same place in memory;
    // the parent's PSP, environment and static state come back when it ends.
    struct Saved {
        Processes::ProgramImage program;
        ChildResult lastChild;
        ProgramState state;
    } saved{};
    // Must be read before runDepth is raised below, or each run would look nested.
    const bool nested = d.runDepth > 0;
    if (nested) {
        // Has to happen before startProgram, which reuses the same memory for the new program.
        saved = {d.processes.saveProgram(), d.children.lastResult(), saveProgramState()};
    } else {
        // Results are cleared when a top-level run starts, not when it ends, so a test can read
        // them afterwards. A nested run clears nothing and adds to its parent's output, tones and
        // call count.
        standardOutput.clear();
        standardError.clear();
        tones.clear();
        d.memory.clearProgramWrites();
        d.calls = 0;
    }

    d.processes.startProgram(commandTail, d.dos.versionWord());
    d.files.startProgram();
    // The new program must not see the exit result of a child that its parent ran.
    d.children.setLastResult({});
    loadProgramState();  // the program's data and bss as DOS loads them

    // Undoes the run in its destructor, which covers a normal return as well as all exceptions
    // that pass through, including a restart and a call limit that was exceeded.
    struct Restore {
        Machine* previous;
        Devices& d;
        bool nested;
        Saved& saved;
        ~Restore() {
            current = previous;
            --d.runDepth;
            // After a top-level run the image stays as the program left it, so that screen,
            // environment and memory can be examined.
            if (!nested) return;
            d.processes.restoreProgram(saved.program);
            d.children.setLastResult(saved.lastChild);
            restoreProgramState(saved.state);
        }
    } restore{current, d, nested, saved};
    // Comes after the guard is built, because the guard copies the old value of current as the one
    // to restore.
    current = this;
    ++d.runDepth;

    RunResult result;
    result.startTick = ticks();
    try {
        // A program ends either by returning, which reaches none of the handlers, or by an
        // exception thrown from terminate() or restart().
        program();
    } catch (const ProgramExit& exit) {
        result.terminated = true;
        result.plainTerminate = exit.plain;
        result.byCtrlC = exit.byCtrlC;
        result.exitCode = exit.exitCode;
    } catch (const MachineRestart&) {
        // Passes the restart on to the run() of the parent, so only the outermost one reports it.
        // The guard of each level still runs on the way.
        if (nested) throw;
        result.restarted = true;
    }
    return result;
}

void Machine::setFreeMemory(uint16_t paragraphs) { devices_->processes.setFreeMemory(paragraphs); }

void Machine::setProgramPath(const std::string& path) {
    devices_->processes.setProgramPath(path);  // the copy is made by run()
}

// Stays in force for later runs; a new run resets the count but not the limit.
void Machine::setCallLimit(uint64_t calls) { devices_->callLimit = calls; }

uint64_t Machine::callCount() const { return devices_->calls; }

void Machine::addChildProgram(const std::string& name, std::function<ChildResult(const std::string&)> child) {
    devices_->children.add(name, std::move(child));
}

void Machine::refuseChildProgram(const std::string& name, uint8_t dosError) {
    devices_->children.refuse(name, dosError);
}

std::optional<Machine::ExecCall> Machine::lastExec() const { return devices_->children.lastCall(); }

// --- what happened ---

std::string Machine::screenRow(int row) const {
    checkCell(row, 0);
    std::string text;
    for (int column = 0; column < screenColumns; ++column) {
        // The bytes are passed on as they are in video memory, without conversion to another
        // character set, and trailing blanks are kept.
        text += static_cast<char>(devices_->video.character(row, column));
    }
    return text;
}

uint8_t Machine::screenAttribute(int row, int column) const {
    checkCell(row, column);
    return devices_->video.attribute(row, column);
}

uint8_t Machine::screenCharacter(int row, int column) const {
    checkCell(row, column);
    return devices_->video.character(row, column);
}

void Machine::setScreenCell(int row, int column, uint8_t character, uint8_t attribute) {
    checkCell(row, column);
    devices_->video.character(row, column) = character;
    devices_->video.attribute(row, column) = attribute;
}

void Machine::setCursor(int row, int column) {
    // The limit is that of a byte for each coordinate, not the size of the screen, so a test can
    // place the cursor outside the visible area.
    if (row < 0 || row > 0xFF || column < 0 || column > 0xFF) {
        throw std::out_of_range("cursor position");
    }
    devices_->video.setCursor(row, column);
}

void Machine::setBorder(uint8_t colour) { devices_->video.setBorder(colour); }

uint8_t Machine::border() const { return devices_->video.border(); }

// The BIOS stores the number of the last row, so 24 means 25 rows.
int Machine::screenRowCount() const { return devices_->memory.get(biosData, bda::rows) + 1; }

int Machine::cursorRow() const { return devices_->video.cursorRow(); }

int Machine::cursorColumn() const { return devices_->video.cursorColumn(); }

std::vector<std::string> Machine::environment() const {
    return devices_->processes.readEnvironment(parentEnvironmentSegment());
}

std::vector<std::string> Machine::primaryEnvironment() const {
    return devices_->processes.readEnvironment(primaryEnvironmentSegment());
}

std::optional<std::string> Machine::variable(const std::string& name) const {
    for (const std::string& entry : environment()) {
        // The length is tested first, so the index is valid. For "PATH", the entry "PATH=C:\DOS"
        // has '=' at index 4 and gives "C:\DOS", while "PATHX=1" has 'X' there and is skipped.
        // Case matters, the first match wins, and an empty value gives an empty string, not
        // nullopt.
        if (entry.size() > name.size() && entry[name.size()] == '=' &&
            entry.compare(0, name.size(), name) == 0) {
            return entry.substr(name.size() + 1);
        }
    }
    return std::nullopt;
}

const std::vector<uint32_t>& Machine::programWrites() const { return devices_->memory.programWrites(); }

bool Machine::isProgramMemory(uint32_t address) const { return devices_->processes.isProgramMemory(address); }

uint32_t Machine::environmentBlockSize(uint16_t segment) const {
    // The paragraph before a DOS memory block is its control block, with the size in paragraphs at
    // offset 3. A value of 20h gives 32 * 16 = 512 bytes. The segment must be the start of a
    // block.
    return devices_->memory.word(static_cast<uint16_t>(segment - 1), 3) * 16u;
}

// Access for the test: it is not counted as a program call, and writing through the reference
// bypasses the Writer::program mark that programPoke sets.
uint8_t& Machine::byteAt(uint16_t segment, uint16_t offset) { return devices_->memory.at(segment, offset); }

uint16_t Machine::wordAt(uint16_t segment, uint16_t offset) const {
    return devices_->memory.word(segment, offset);
}

void Machine::setWordAt(uint16_t segment, uint16_t offset, uint16_t value) {
    devices_->memory.setWord(segment, offset, value);
}

// --- the running program's side ---

void Machine::serviceInterrupt(uint8_t number, Registers& regs, void* buffer) {
    // Counted before the call is served, so a call beyond the limit has no effect on the devices.
    devices_->count();
    // Only an unbroken series of INT 16h calls may build up the count of idle looks that makes the
    // keyboard give up.
    if (number != 0x16) devices_->keyboard.otherService();
    Device* owner = devices_->owner(number, regs.ax);
    // notImplemented must not return here, since the next statement uses owner.
    if (owner == nullptr) notImplemented(number, regs);
    owner->interrupt(number, regs, buffer);
}

void Machine::exec(const char* name, platform::ExecParameterBlock& block, Registers& regs) {
    devices_->count();
    devices_->dos.exec(name, block, regs);
}

uint8_t Machine::programPeek(uint16_t segment, uint16_t offset) {
    devices_->count();
    uint32_t address = Memory::linear(segment, offset);
    // A program may wait by reading the BIOS tick count directly. Polling first moves the clock
    // on, so such a loop can end, and also delivers keys that have become due.
    if (Clock::isTickCount(address)) devices_->clock.poll();
    return devices_->memory.get(address);
}

void Machine::programPoke(uint16_t segment, uint16_t offset, uint8_t value) {
    devices_->count();
    // Marked as the program's own write, unlike those that the devices make on behalf of the
    // machine.
    devices_->memory.set(segment, offset, value, Writer::program);
}

uint8_t Machine::portIn(uint16_t port) {
    devices_->count();
    auto owner = devices_->portOwners.find(port);
    // A port without an owner reads as FFh, as an unconnected port usually does on a PC.
    return owner != devices_->portOwners.end() ? owner->second->portIn(port) : 0xFF;
}

void Machine::portOut(uint16_t port, uint8_t value) {
    devices_->count();
    auto owner = devices_->portOwners.find(port);
    // Writes to a port that no device owns are ignored, where an unowned interrupt is reported.
    if (owner != devices_->portOwners.end()) owner->second->portOut(port, value);
}

void Machine::terminate(uint8_t exitCode, bool plain, bool byCtrlC) {
    if (devices_->runDepth == 0) throw std::logic_error("terminate: no program is running");
    // Unwinds the program's stack to the innermost run(), so a nested program ends alone and its
    // parent goes on. Code between must not swallow the exception with a catch-all.
    throw ProgramExit{exitCode, plain, byCtrlC};
}

void Machine::restart() {
    // Without a run() in progress nothing would catch the exception, so the misuse is reported as
    // a logic error instead.
    if (devices_->runDepth == 0) throw std::logic_error("restart: no program is running");
    throw MachineRestart{};
}

platform::BreakGuard& Machine::breakGuard() { return Breaks::guard(); }

Machine& currentMachine() {
    // Services called outside run() end here, since current is null until a program starts.
    if (current == nullptr) throw std::logic_error("simulated PC: no program is running");
    return *current;
}

}  // namespace sim
