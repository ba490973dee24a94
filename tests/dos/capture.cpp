// CAPTURE.COM: runs one program under DOS and records what it did, for the host runner.
//
//   CAPTURE NAME [-kHHHH[,HHHH...]] [-tN,HHHH] [-vHH...] [-fN] [-c[HH]] [-lN] [-i] [-dYYYYMMDD]
//           [-r] [-eN] [-s[N]] [-aN] [-wN] [-u] [-o] [-p] [-n] [-b] [PROGRAM args...]
//
//   -k  BIOS key words (scan code << 8 | character, hex) queued with INT 16h AH=05h
//   -t  the key word HHHH typed into the BIOS buffer N timer ticks after the program started
//       (an INT 1Ch hook for the run)
//   -v  NAME=value in hex bytes: replaces NAME's first entry in the parent's environment, so
//       that values no SET can make (empty, FFh) can be tried
//   -f  fill the parent's environment with FILL=xxx... so that exactly N bytes stay free
//   -c  clear the screen (attribute HH, 07 without) and home the cursor
//   -l  pad the program's command tail with x to N characters; at 127 no CR follows
//   -i  the program's standard input is the file NAME.IN
//   -d  DOS's date (INT 21h 2Bh) for the run; the date before it comes back afterwards.
//       Without PROGRAM the date stays, and the one before it is kept in the BIOS's
//       intra-application area (0040:00F0h)
//   -r  without PROGRAM: DOS's date back to the one kept there
//   -e  report N as errorlevel=N (a batch file's ERRORLEVEL, which it found out itself)
//   -s  write NAME.SCR, the 4000 bytes of the text screen after the run; -sN only its first N
//       rows
//   -a  write NAME.SCR, the whole text screen as it was N timer ticks after the program
//       started (not written when the run ended before)
//   -w  put the hang watch (hang_watch.S) in place before the run: from N timer ticks on,
//       every 2 seconds, it commits the running program's standard output and error to the
//       disk and writes the whole text screen into NAME.HNG, until a CAPTURE -u takes it out;
//       so a run, or a batch file, that never ends still shows what it waited at
//   -u  take the hang watch out after the run
//   -o  leave the program's standard output and error on the console (no NAME.OUT, NAME.ERR)
//   -p  before the run, find where DOS loads the program (INT 21h 4B01h) and report it
//   -n  leave the keyboard buffer as it is before the run, and put the keys left after it
//       back (as many as the buffer holds), so that the next run finds them
//   -b  pass the program two blank FCBs, as a shell does whose parse stops at a path's "\"
//
// Writes NAME.OUT and NAME.ERR (the program's standard output and error) and NAME.RES, one
// line:
//   exit=N type=N envsize=N envfree=N exec=ok|err<code>|none keysleft=N time=HHMM ticks=N
//   int1b=same|SSSS:OOOO int23=same|SSSS:OOOO breakbit=0|1 [psp=N base=N] [errorlevel=N]
//   keywords=HHHH,...
// where envsize and envfree describe the parent's environment before the run, keysleft
// counts the keys the program left unread (without PROGRAM: the keys in the buffer, which
// is emptied only then), time is DOS's time of day just before it, ticks
// is how long the run took in timer ticks, int1b and int23 say whether the INT 1Bh and INT 23h
// vectors after the run are the ones before it (or give the one after), breakbit is bit 7 of
// 40:71h after the run, the BIOS's note of a Ctrl-Break (cleared then, so that the next run
// starts without it), and with -p psp is the program's PSP segment and base the kilobytes
// of base memory (INT 12h), and keywords the first 8 keys left. Without PROGRAM only NAME.RES
// is written (exec=none), exit and type then being those of the program that ran last. The
// screen file is asked for only where it is checked, and only down to the last row checked: a
// diskette's room goes quickly at 4000 bytes a run.
//
// No interrupt vector but INT 1Ch (with -t or -a during the run, with -w until -u) is touched:
// the program's PSP takes its INT 23h vector, the one that names its parent command processor,
// from the shell.
#include <stddef.h>
#include <stdint.h>

#include "core/environment.h"
#include "core/shell.h"
#include "platform/platform.h"
#include "load_probe.h"
#include "text_line.h"

extern "C" char __stack_top[];
// In later_key.S.
extern "C" char laterKeyHandler[];
extern "C" volatile uint16_t laterTicks, laterKey;
constexpr uint8_t laterKeys = 8;  // the keys after the first
extern "C" volatile uint16_t laterTickList[laterKeys + 1], laterKeyList[laterKeys + 1];
extern "C" uint16_t previousTimerTick[2];
extern "C" volatile uint16_t shotTicks;
extern "C" char screenShot[];
// In hang_watch.S.
extern "C" char hangWatchStart[], hangWatchHandler[], hangWatchEnd[];
extern "C" uint16_t watchTicks, watchInDos[2], watchPrevious[2];
extern "C" char watchFileName[];

namespace {

using platform::peekByte;
using platform::peekWord;
using platform::pokeByte;
using platform::pokeWord;
using platform::Registers;

constexpr uint8_t carriageReturn = 0x0D;
constexpr uint16_t maxTail = 126;
constexpr uint16_t fullTail = 127;  // the whole buffer, without the CR
constexpr uint16_t screenSegment = 0xB800;
constexpr uint16_t rowBytes = 80 * 2;
constexpr uint8_t screenRows = 25;
constexpr uint8_t maxKeys = 16;

uint16_t offsetOf(const void* pointer) { return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(pointer)); }

void dos(Registers& regs) { platform::interrupt(0x21, regs); }

// INT 21h 4Dh: the return code and termination type of the last child.
void lastReturnCode(uint16_t& code, uint16_t& type) {
    Registers regs;
    regs.ax = 0x4D00;
    dos(regs);
    code = regs.al();
    type = regs.ah();
}

// --- The command line ----------------------------------------------------------------------

const uint8_t* line;  // our command tail, CR-terminated
uint16_t lineLength;
uint16_t cursor;

uint8_t at(uint16_t i) { return i < lineLength ? line[i] : carriageReturn; }
bool isBlank(uint8_t c) { return c == ' ' || c == '\t'; }
void skipBlanks() {
    while (isBlank(at(cursor)))
        ++cursor;
}

// The decimal number at the cursor (0 without digits).
uint32_t takeDecimal() {
    uint32_t value = 0;
    for (; at(cursor) >= '0' && at(cursor) <= '9'; ++cursor)
        value = value * 10 + (at(cursor) - '0');
    return value;
}

// The next word, copied as an ASCIIZ string of at most capacity - 1 characters.
void takeWord(char* to, uint16_t capacity) {
    uint16_t n = 0;
    while (at(cursor) != carriageReturn && !isBlank(at(cursor))) {
        if (n + 1 < capacity) to[n++] = static_cast<char>(at(cursor));
        ++cursor;
    }
    to[n] = '\0';
}

int hexValue(uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<uint8_t>(c | 0x20);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// --- Files --------------------------------------------------------------------------------

char baseName[9];

// NAME.EXT in a buffer of our own.
const char* fileName(const char* extension) {
    static char name[13];
    uint8_t n = 0;
    for (const char* p = baseName; *p != '\0'; ++p)
        name[n++] = *p;
    name[n++] = '.';
    for (const char* p = extension; *p != '\0'; ++p)
        name[n++] = *p;
    name[n] = '\0';
    return name;
}

// A new file's handle, or -1.
int32_t createFile(const char* extension) {
    Registers regs;
    regs.ax = 0x3C00;
    platform::interruptWithBuffer(regs, const_cast<char*>(fileName(extension)));
    return regs.carry() ? -1 : regs.ax;
}

void closeHandle(uint16_t handle) {
    Registers regs;
    regs.ax = 0x3E00;
    regs.bx = handle;
    dos(regs);
}

void writeFar(uint16_t handle, uint16_t segment, uint16_t offset, uint16_t count) {
    Registers regs;
    regs.ax = 0x4000;
    regs.bx = handle;
    regs.cx = count;
    regs.ds = segment;
    regs.dx = offset;
    dos(regs);
}

void writeNear(uint16_t handle, const char* text, uint16_t count) {
    writeFar(handle, platform::ownSegment(), offsetOf(text), count);
}

uint16_t duplicate(uint16_t handle) {
    Registers regs;
    regs.ax = 0x4500;
    regs.bx = handle;
    dos(regs);
    return regs.ax;
}

void forceDuplicate(uint16_t handle, uint16_t target) {
    Registers regs;
    regs.ax = 0x4600;
    regs.bx = handle;
    regs.cx = target;
    dos(regs);
}

// INT 21h 2Ah and 2Bh: CX year, DH month, DL day.
struct Date {
    uint16_t year = 0;
    uint16_t monthDay = 0;
};

Date currentDate() {
    Registers regs;
    regs.ax = 0x2A00;
    dos(regs);
    return {regs.cx, regs.dx};
}

void setDate(const Date& date) {
    Registers regs;
    regs.ax = 0x2B00;
    regs.cx = date.year;
    regs.dx = date.monthDay;
    dos(regs);
}

// The date that -d replaced without a program, for -r: in the BIOS's intra-application
// area, which no DOS uses.
constexpr uint16_t biosData = 0x40;
constexpr uint16_t keptDateOffset = 0xF0;
constexpr uint16_t keptDateMark = 0x4B44;  // "DK": the four bytes after it hold a date
constexpr uint16_t breakFlagOffset = 0x71;  // bit 7: the BIOS saw Ctrl-Break

void keepDate(const Date& wanted) {
    Date before = currentDate();
    pokeWord(biosData, keptDateOffset, keptDateMark);
    pokeWord(biosData, keptDateOffset + 2, before.year);
    pokeWord(biosData, keptDateOffset + 4, before.monthDay);
    setDate(wanted);
}

void restoreDate() {
    if (peekWord(biosData, keptDateOffset) != keptDateMark) return;
    setDate({peekWord(biosData, keptDateOffset + 2), peekWord(biosData, keptDateOffset + 4)});
    pokeWord(biosData, keptDateOffset, 0);
}

// HHMM, from INT 21h 2Ch.
uint16_t currentTime() {
    Registers regs;
    regs.ax = 0x2C00;
    dos(regs);
    return static_cast<uint16_t>(regs.ch() * 100 + regs.cl());
}

// --- The parent's environment ---------------------------------------------------------------

// The shell's block, found by the same rules as VOK's, and the end of its list (core's
// lookup); not valid without a shell or without an end of the list.
struct Environment {
    vok::EnvironmentBlock block{};
    bool valid = false;
};

Environment parentEnvironment() {
    Environment env;
    env.valid = vok::findShellEnvironment(false, env.block) && vok::findEndOfList(env.block);
    return env;
}

uint16_t freeRoom(const Environment& env) {
    return env.valid ? static_cast<uint16_t>(env.block.size - env.block.end - 1) : 0;
}

// Appends a variable: its bytes, then `padding` x, then the end of the list. The caller has
// checked the room.
void appendVariable(Environment& env, const uint8_t* bytes, uint16_t length, uint16_t padding) {
    const uint16_t segment = env.block.segment;
    uint16_t offset = env.block.end;
    for (uint16_t i = 0; i < length; ++i)
        pokeByte(segment, offset++, bytes[i]);
    for (uint16_t i = 0; i < padding; ++i)
        pokeByte(segment, offset++, 'x');
    pokeByte(segment, offset++, 0);
    pokeByte(segment, offset, 0);
    env.block.end = offset;
}

// NAME=value replaces NAME's first entry; nothing is written when it does not fit.
void setRawVariable(Environment& env, const uint8_t* bytes, uint16_t length) {
    uint16_t nameLength = 0;
    while (nameLength < length && bytes[nameLength] != '=')
        ++nameLength;
    if (!env.valid || nameLength == length) return;
    vok::removeVariable(env.block, bytes, static_cast<uint8_t>(nameLength + 1));
    if (freeRoom(env) >= length + 2) appendVariable(env, bytes, length, 0);
}

const uint8_t fillName[] = {'F', 'I', 'L', 'L', '='};

// Removes FILL=..., then appends FILL=xxx... so that exactly `wanted` bytes stay free. Leaves
// the block as it is when that cannot be done; the runner sees it in envfree.
void fillEnvironment(Environment& env, uint16_t wanted) {
    if (!env.valid) return;
    vok::removeVariable(env.block, fillName, sizeof fillName);
    uint16_t room = freeRoom(env);
    if (room == wanted || room < wanted + sizeof fillName + 1) return;
    appendVariable(env, fillName, sizeof fillName,
                   static_cast<uint16_t>(room - wanted - sizeof fillName - 1));
}

// --- Keyboard and screen ---------------------------------------------------------------------

// The first key words drainKeys took out after the run: as many as the BIOS buffer holds,
// of which NAME.RES reports the first 8.
constexpr uint8_t keptKeyWords = 15;
constexpr uint8_t reportedKeyWords = 8;
uint16_t leftKeyWords[keptKeyWords];

// Empties the BIOS buffer (the enhanced read, which drops no key); gives the number of keys
// that were in it and keeps the first words.
uint8_t drainKeys() {
    uint8_t count = 0;
    for (;;) {
        Registers regs;
        regs.ax = 0x1100;
        platform::interrupt(0x16, regs);
        if (regs.zero() || count == 255) break;
        regs.ax = 0x1000;
        platform::interrupt(0x16, regs);
        if (count < keptKeyWords) leftKeyWords[count] = regs.ax;
        ++count;
    }
    return count;
}

void pushKey(uint16_t key) {
    Registers regs;
    regs.ax = 0x0500;
    regs.cx = key;
    platform::interrupt(0x16, regs);
}

void clearScreen(uint8_t attribute) {
    Registers regs;
    regs.ax = 0x0600;
    regs.bx = platform::pair(attribute, 0);
    regs.cx = 0x0000;
    regs.dx = 0x184F;
    platform::interrupt(0x10, regs);
    regs = {};
    regs.ax = 0x0200;
    regs.dx = 0x0000;
    platform::interrupt(0x10, regs);
}

// --- The report ------------------------------------------------------------------------------

TextLine report;

void put(const char* text) { report.put(text); }

void putField(const char* label, uint16_t value) {
    report.put(label);
    report.putNumber(value);
}

// "same" when the vector is the one before the run, else SSSS:OOOO.
void putVector(const char* label, uint32_t vector, uint32_t before) {
    report.put(label);
    if (vector == before) {
        report.put("same");
        return;
    }
    report.putHexWord(static_cast<uint16_t>(vector >> 16));
    report.put(":");
    report.putHexWord(static_cast<uint16_t>(vector));
}

// --- The run -----------------------------------------------------------------------------------

char programName[80];
uint8_t childTail[fullTail + 1];  // length, text, CR unless the text fills it
uint8_t fcb1[37];
uint8_t fcb2[37];

// The FCBs as COMMAND.COM fills them: the first two words of the tail parsed as file names;
// blank ones without parse.
void fillFcbs(bool parse) {
    for (uint8_t i = 1; i < 12; ++i)
        fcb1[i] = fcb2[i] = ' ';
    if (!parse) return;
    Registers regs;
    regs.ax = 0x2901;
    regs.ds = regs.es = platform::ownSegment();
    regs.si = offsetOf(childTail + 1);
    regs.di = offsetOf(fcb1);
    platform::interrupt(0x21, regs);
    uint16_t next = regs.si;
    regs = {};
    regs.ax = 0x2901;
    regs.ds = regs.es = platform::ownSegment();
    regs.si = next;
    regs.di = offsetOf(fcb2);
    platform::interrupt(0x21, regs);
}

uint32_t vectorOf(uint8_t number) {
    Registers regs;
    regs.ax = platform::pair(0x35, number);
    dos(regs);
    return static_cast<uint32_t>(regs.es) << 16 | regs.bx;
}

void setVector(uint8_t number, uint16_t segment, uint16_t offset) {
    Registers regs;
    regs.ax = platform::pair(0x25, number);
    regs.ds = segment;
    regs.dx = offset;
    dos(regs);
}

uint16_t tickCount() { return peekWord(0x40, 0x6C); }

// --- The hang watch ----------------------------------------------------------------------------

// The segment at which the copy of the hang watch in the memory block at `block` runs at the
// offsets it was linked at.
uint16_t watchSegment(uint16_t block) {
    return static_cast<uint16_t>(block - (offsetOf(hangWatchStart) >> 4));
}

void pokeWords(uint16_t segment, const void* at, uint16_t low, uint16_t high) {
    pokeWord(segment, offsetOf(at), low);
    pokeWord(segment, static_cast<uint16_t>(offsetOf(at) + 2), high);
}

// -w: a copy of the hang watch in a block at the top of conventional memory, where it takes
// nothing from the programs that run after it, owned by DOS, so that it outlives CAPTURE; INT
// 1Ch then runs it first.
void startHangWatch(uint16_t delay) {
    const uint16_t size = static_cast<uint16_t>(offsetOf(hangWatchEnd) - offsetOf(hangWatchStart));
    Registers regs;
    regs.ax = 0x5800;
    dos(regs);
    const uint16_t strategy = regs.ax;
    regs = {};
    regs.ax = 0x5801;
    regs.bx = 2;  // last fit
    dos(regs);
    regs = {};
    regs.ax = 0x4800;
    regs.bx = static_cast<uint16_t>((size + 15u) >> 4);
    dos(regs);
    const bool allocated = !regs.carry();
    const uint16_t block = regs.ax;
    regs = {};
    regs.ax = 0x5801;
    regs.bx = strategy;
    dos(regs);
    if (!allocated) return;
    pokeWord(static_cast<uint16_t>(block - 1), 1, 8);  // the MCB's owner: DOS
    for (uint16_t i = 0; i < size; ++i)
        pokeByte(block, i, static_cast<uint8_t>(hangWatchStart[i]));
    const uint16_t segment = watchSegment(block);
    const char* name = fileName("HNG");
    for (uint16_t i = 0; i == 0 || name[i - 1] != '\0'; ++i)
        pokeByte(segment, static_cast<uint16_t>(offsetOf(watchFileName) + i), static_cast<uint8_t>(name[i]));
    regs = {};
    regs.ax = 0x3400;
    dos(regs);
    pokeWords(segment, watchInDos, regs.bx, regs.es);
    const uint32_t previous = vectorOf(0x1C);
    pokeWords(segment, watchPrevious, static_cast<uint16_t>(previous), static_cast<uint16_t>(previous >> 16));
    pokeWord(segment, offsetOf(&watchTicks), delay);
    setVector(0x1C, segment, offsetOf(hangWatchHandler));
}

// -u: when INT 1Ch runs a copy of the hang watch, the previous handler again, and its block
// freed.
void stopHangWatch() {
    const uint32_t vector = vectorOf(0x1C);
    const uint16_t segment = static_cast<uint16_t>(vector >> 16);
    if (static_cast<uint16_t>(vector) != offsetOf(hangWatchHandler) || segment == platform::ownSegment())
        return;
    for (uint16_t i = 0; i < 16; ++i)
        if (peekByte(segment, static_cast<uint16_t>(offsetOf(hangWatchHandler) + i)) !=
            static_cast<uint8_t>(hangWatchHandler[i]))
            return;
    setVector(0x1C, peekWord(segment, static_cast<uint16_t>(offsetOf(watchPrevious) + 2)),
              peekWord(segment, offsetOf(watchPrevious)));
    Registers regs;
    regs.ax = 0x4900;
    regs.es = static_cast<uint16_t>(segment + (offsetOf(hangWatchStart) >> 4));
    dos(regs);
}

[[noreturn]] void fail(const char* message, uint16_t length) {
    writeNear(2, message, length);
    platform::terminate(1);
}

}  // namespace

extern "C" void captureMain() {
    Registers regs;
    regs.ax = 0x4A00;
    regs.es = platform::ownSegment();
    regs.bx = static_cast<uint16_t>((offsetOf(__stack_top) + 15u) >> 4);
    dos(regs);

    line = platform::ownPsp() + 0x81;
    lineLength = platform::ownPsp()[0x80];
    cursor = 0;
    skipBlanks();
    takeWord(baseName, sizeof baseName);
    if (baseName[0] == '\0') {
        static const char usage[] =
            "usage: CAPTURE NAME [-kHHHH,...] [-tN,HHHH] [-vHH...] [-fN] [-c[HH]] [-lN] [-i] "
            "[-dYYYYMMDD] [-r] [-eN] [-s[N]] [-aN] [-wN] [-u] [-o] [-p] [-n] [-b] [PROGRAM args...]\r\n";
        fail(usage, sizeof usage - 1);
    }

    uint16_t keys[maxKeys];
    uint8_t keyCount = 0;
    bool fill = false;
    uint16_t fillTarget = 0;
    bool clear = false;
    uint8_t clearAttribute = 0x07;
    static uint8_t rawVariable[64];
    uint8_t rawLength = 0;
    uint16_t padTo = 0;
    bool redirectInput = false;
    bool saveScreen = false;
    uint8_t savedRows = screenRows;
    uint16_t shotDelay = 0;
    uint16_t hangDelay = 0;
    bool unwatch = false;
    bool toConsole = false;
    bool probe = false;
    bool keepKeys = false;
    bool blankFcbs = false;
    bool changeDate = false;
    bool dateBack = false;
    bool levelGiven = false;
    uint16_t level = 0;
    uint32_t wantedDate = 0;
    uint16_t delay = 0, delayedKey = 0;
    for (;;) {
        skipBlanks();
        if (at(cursor) != '-') break;
        uint8_t option = static_cast<uint8_t>(at(cursor + 1) | 0x20);
        cursor = static_cast<uint16_t>(cursor + 2);
        if (option == 'k') {
            for (;;) {
                uint16_t key = 0;
                for (int digit; (digit = hexValue(at(cursor))) >= 0; ++cursor)
                    key = static_cast<uint16_t>(key * 16 + digit);
                if (keyCount < maxKeys) keys[keyCount++] = key;
                if (at(cursor) != ',') break;
                ++cursor;
            }
        } else if (option == 't') {
            // -tN,KKKK[,N,KKKK...]: each key N ticks after the start, in order.
            uint16_t previous = 0;
            for (uint8_t n = 0;; ++n) {
                uint16_t when = 0, key = 0;
                when = static_cast<uint16_t>(takeDecimal());
                if (at(cursor) == ',') ++cursor;
                for (int digit; (digit = hexValue(at(cursor))) >= 0; ++cursor)
                    key = static_cast<uint16_t>(key * 16 + digit);
                uint16_t wait = when > previous ? static_cast<uint16_t>(when - previous) : 1;
                previous = when;
                if (n == 0) {
                    delay = wait;
                    delayedKey = key;
                } else if (n <= laterKeys) {
                    laterTickList[n - 1] = wait;
                    laterKeyList[n - 1] = key;
                }
                if (at(cursor) != ',') break;
                ++cursor;
            }
        } else if (option == 'f') {
            fill = true;
            fillTarget = static_cast<uint16_t>(takeDecimal());
        } else if (option == 'v') {
            for (; hexValue(at(cursor)) >= 0 && hexValue(at(cursor + 1)) >= 0; cursor = uint16_t(cursor + 2))
                if (rawLength < sizeof rawVariable)
                    rawVariable[rawLength++] =
                        static_cast<uint8_t>(hexValue(at(cursor)) * 16 + hexValue(at(cursor + 1)));
        } else if (option == 'l') {
            padTo = static_cast<uint16_t>(takeDecimal());
            if (padTo > fullTail) padTo = fullTail;
        } else if (option == 'i') {
            redirectInput = true;
        } else if (option == 's') {
            saveScreen = true;
            uint8_t rows = 0;
            rows = static_cast<uint8_t>(takeDecimal());
            if (rows != 0 && rows < screenRows) savedRows = rows;
        } else if (option == 'a') {
            saveScreen = true;
            shotDelay = static_cast<uint16_t>(takeDecimal());
        } else if (option == 'w') {
            hangDelay = static_cast<uint16_t>(takeDecimal());
        } else if (option == 'u') {
            unwatch = true;
        } else if (option == 'o') {
            toConsole = true;
        } else if (option == 'p') {
            probe = true;
        } else if (option == 'n') {
            keepKeys = true;
        } else if (option == 'b') {
            blankFcbs = true;
        } else if (option == 'r') {
            dateBack = true;
        } else if (option == 'e') {
            levelGiven = true;
            level = static_cast<uint16_t>(takeDecimal());
        } else if (option == 'd') {
            changeDate = true;
            wantedDate = takeDecimal();
        } else if (option == 'c') {
            clear = true;
            if (hexValue(at(cursor)) >= 0 && hexValue(at(cursor + 1)) >= 0)
                clearAttribute = static_cast<uint8_t>(hexValue(at(cursor)) * 16 + hexValue(at(cursor + 1)));
        }
        while (at(cursor) != carriageReturn && !isBlank(at(cursor)))
            ++cursor;
    }
    takeWord(programName, sizeof programName);
    skipBlanks();
    uint16_t tailLength = 0;
    if (at(cursor) != carriageReturn) {
        childTail[1 + tailLength++] = ' ';
        while (at(cursor) != carriageReturn && tailLength < maxTail)
            childTail[1 + tailLength++] = at(cursor++);
    }
    while (tailLength < padTo)
        childTail[1 + tailLength++] = 'x';
    childTail[0] = static_cast<uint8_t>(tailLength);
    if (tailLength < fullTail) childTail[1 + tailLength] = carriageReturn;

    if (hangDelay != 0) startHangWatch(hangDelay);
    Environment env = parentEnvironment();
    if (rawLength != 0) setRawVariable(env, rawVariable, rawLength);
    if (fill) fillEnvironment(env, fillTarget);
    if (!keepKeys && programName[0] != '\0') drainKeys();
    for (uint8_t i = 0; i < keyCount; ++i)
        pushKey(keys[i]);
    if (clear) clearScreen(clearAttribute);

    uint16_t exitCode = 0;
    uint16_t exitType = 0;
    uint16_t execError = 0;
    uint16_t timeBefore = 0;
    uint16_t ticks = 0;
    const uint32_t breakVector = vectorOf(0x1B);
    const uint32_t ctrlCVector = vectorOf(0x23);
    bool ran = programName[0] != '\0';
    const Date wanted{static_cast<uint16_t>(wantedDate / 10000),
                      platform::pair(static_cast<uint8_t>(wantedDate / 100 % 100), static_cast<uint8_t>(wantedDate % 100))};
    LoadProbe loaded{};
    if (ran && probe) loaded = probeLoad(programName);
    if (ran) {
        uint16_t savedOut = 0, savedErr = 0;
        if (!toConsole) {
            int32_t out = createFile("OUT");
            int32_t err = createFile("ERR");
            if (out < 0 || err < 0) {
                static const char message[] = "CAPTURE: cannot create the output files\r\n";
                fail(message, sizeof message - 1);
            }
            savedOut = duplicate(1);
            savedErr = duplicate(2);
            forceDuplicate(static_cast<uint16_t>(out), 1);
            forceDuplicate(static_cast<uint16_t>(err), 2);
            closeHandle(static_cast<uint16_t>(out));
            closeHandle(static_cast<uint16_t>(err));
        }
        uint16_t savedIn = 0;
        if (redirectInput) {
            regs = {};
            regs.ax = 0x3D00;
            platform::interruptWithBuffer(regs, const_cast<char*>(fileName("IN")));
            if (regs.carry()) {
                static const char message[] = "CAPTURE: cannot open the input file\r\n";
                fail(message, sizeof message - 1);
            }
            uint16_t in = regs.ax;
            savedIn = duplicate(0);
            forceDuplicate(in, 0);
            closeHandle(in);
        }
        Date savedDate = currentDate();
        if (changeDate) setDate(wanted);
        timeBefore = currentTime();

        fillFcbs(!blankFcbs);
        platform::ExecParameterBlock block{};
        block.environmentSegment = 0;
        block.tailOffset = offsetOf(childTail);
        block.tailSegment = platform::ownSegment();
        block.fcb1Offset = offsetOf(fcb1);
        block.fcb1Segment = platform::ownSegment();
        block.fcb2Offset = offsetOf(fcb2);
        block.fcb2Segment = platform::ownSegment();
        bool hooked = delay != 0 || shotDelay != 0;
        // The clock is read before the hook counts: a tick between the two then makes the run
        // longer, never shorter, than the hook's delays.
        uint16_t start = tickCount();
        if (hooked) {
            uint32_t previous = vectorOf(0x1C);
            previousTimerTick[0] = static_cast<uint16_t>(previous);
            previousTimerTick[1] = static_cast<uint16_t>(previous >> 16);
            laterKey = delayedKey;
            laterTicks = delay;
            shotTicks = shotDelay;
            setVector(0x1C, platform::ownSegment(), offsetOf(laterKeyHandler));
        }
        regs = {};
        platform::execProgram(programName, block, regs);
        ticks = static_cast<uint16_t>(tickCount() - start);
        if (hooked) setVector(0x1C, previousTimerTick[1], previousTimerTick[0]);
        if (shotTicks != 0) saveScreen = false;  // the run ended before the moment
        if (regs.carry()) {
            execError = regs.ax == 0 ? 0xFFFF : regs.ax;
        } else {
            lastReturnCode(exitCode, exitType);
        }

        if (changeDate) setDate(savedDate);
        if (!toConsole) {
            forceDuplicate(savedOut, 1);
            forceDuplicate(savedErr, 2);
            closeHandle(savedOut);
            closeHandle(savedErr);
        }
        if (redirectInput) {
            forceDuplicate(savedIn, 0);
            closeHandle(savedIn);
        }
    } else {
        lastReturnCode(exitCode, exitType);
        if (changeDate) keepDate(wanted);
        if (dateBack) restoreDate();
    }

    if (saveScreen) {
        int32_t screen = createFile("SCR");
        if (screen < 0) {
            static const char message[] = "CAPTURE: cannot create the screen file\r\n";
            fail(message, sizeof message - 1);
        }
        if (ran && shotDelay != 0)
            writeFar(static_cast<uint16_t>(screen), platform::ownSegment(), offsetOf(screenShot),
                     static_cast<uint16_t>(screenRows * rowBytes));
        else
            writeFar(static_cast<uint16_t>(screen), screenSegment, 0, static_cast<uint16_t>(savedRows * rowBytes));
        closeHandle(static_cast<uint16_t>(screen));
    }
    if (unwatch) stopHangWatch();
    uint8_t keysLeft = drainKeys();
    if (keepKeys)
        for (uint8_t i = 0; i < keysLeft && i < keptKeyWords; ++i)
            pushKey(leftKeyWords[i]);

    putField("exit=", exitCode);
    putField(" type=", exitType);
    putField(" envsize=", env.block.size);
    putField(" envfree=", freeRoom(env));
    if (!ran) {
        put(" exec=none");
    } else if (execError != 0) {
        putField(" exec=err", execError);
    } else {
        put(" exec=ok");
    }
    putField(" keysleft=", keysLeft);
    putField(" time=", timeBefore);
    putField(" ticks=", ticks);
    putVector(" int1b=", vectorOf(0x1B), breakVector);
    putVector(" int23=", vectorOf(0x23), ctrlCVector);
    const uint8_t breakBit = peekByte(biosData, breakFlagOffset) >> 7;
    putField(" breakbit=", breakBit);
    if (breakBit != 0) pokeByte(biosData, breakFlagOffset, peekByte(biosData, breakFlagOffset) & 0x7F);
    if (probe) {
        putField(" psp=", loaded.psp);
        regs = {};
        platform::interrupt(0x12, regs);
        putField(" base=", regs.ax);
    }
    if (levelGiven) putField(" errorlevel=", level);
    put(" keywords=");
    for (uint8_t i = 0; i < keysLeft && i < reportedKeyWords; ++i) {
        if (i != 0) put(",");
        report.putHexWord(leftKeyWords[i]);
    }
    put("\r\n");
    int32_t res = createFile("RES");
    if (res < 0) {
        static const char message[] = "CAPTURE: cannot create the result file\r\n";
        fail(message, sizeof message - 1);
    }
    writeNear(static_cast<uint16_t>(res), report.text, report.length);
    closeHandle(static_cast<uint16_t>(res));
    platform::terminate(0);
}
