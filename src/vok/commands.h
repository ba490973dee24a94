// The command table: one row per command word, the only place that names command letters.
#pragma once

#include <stdint.h>

#include "core/context.h"
#include "core/environment.h"
#include "help/help.h"
#include "input/keyboard_buffer.h"
#include "input/keys.h"
#include "input/string_input.h"
#include "platform/data_areas.h"
#include "system/disks.h"
#include "system/exec.h"
#include "system/files.h"
#include "system/printer.h"
#include "system/queries.h"
#include "system/restart.h"
#include "text/arithmetic.h"
#include "text/datetime.h"
#include "text/moving_text.h"
#include "text/screen.h"
#include "text/strings.h"

namespace vok {

// A handler reads the context, leaves its text in the result buffer and gives the exit code;
// or it ends the run itself (core/run.h), without a variable.
using CommandHandler = uint8_t (*)();

// Memory that a command writes by design beyond its own, its DOS blocks and the environment
// block it stores into (interrupt vectors while a guard is in place, the BIOS keyboard buffer,
// ...), as linear address ranges [start, end). The fuzzer allows exactly these for the word;
// the DOS program never reads them, so the linker leaves them out.
struct WriteArea {
    uint32_t start, end;
};
struct WriteAreas {
    const WriteArea* areas = nullptr;
    uint8_t count = 0;
};

template <uint8_t N>
constexpr WriteAreas writes(const WriteArea (&areas)[N]) {
    return {areas, N};
}

constexpr WriteArea area(uint16_t segment, uint16_t offset, uint32_t count) {
    return {platform::linear(segment, offset), platform::linear(segment, offset) + count};
}
constexpr WriteArea biosArea(uint16_t offset, uint32_t count) {
    return area(platform::bios::dataSegment, offset, count);
}
constexpr WriteArea vector(uint8_t number) { return area(0, number * 4, 4); }

// The Ctrl-Break guard of a key read under /C points INT 1Bh and INT 23h at its handlers.
inline constexpr WriteArea breakGuardVectors[] = {vector(0x1B), vector(0x23)};
// B clears the text screen.
inline constexpr WriteArea videoMemory[] = {area(platform::colourTextSegment, 0, 0x8000)};
// The help pager clears the screen as B does and reads its keys under the guard.
inline constexpr WriteArea screenAndGuard[] = {videoMemory[0], vector(0x1B), vector(0x23)};
// U stores keys through INT 16h 05h (the ring and its tail pointer); UE sets the lock bits.
inline constexpr WriteArea keyboardRing[] = {
    biosArea(platform::bios::keyTail, 2),
    biosArea(platform::bios::keyRing, platform::bios::keyRingEnd - platform::bios::keyRing)};
inline constexpr WriteArea lockBits[] = {biosArea(platform::bios::keyFlags, 1)};
// PE sets the print-screen byte 0050:0000.
inline constexpr WriteArea printScreenByte[] = {area(platform::bios::printScreenSegment, 0, 1)};
// W and WE write the reset flag 40:72h, after the guard of their key.
inline constexpr WriteArea restartState[] = {vector(0x1B), vector(0x23),
                                             biosArea(platform::bios::resetFlag, 2)};

// The letter of the rows that serve every first letter without rows of its own.
constexpr uint8_t anyLetter = 0;

struct CommandRow {
    uint8_t letter;
    uint8_t second;  // blank: the word of one letter, which also serves a second letter
                     // without a row of its own (its arguments then start at that letter)
    CommandHandler handler;
    uint8_t flags;  // wordFlag: where the arguments start, how switches and value are taken
    WriteAreas writes{};
};

namespace row {
using namespace wordFlag;
constexpr uint8_t at0 = 0, at2 = 2, at3 = 3;
constexpr uint8_t e = at3 | extended;
}  // namespace row

// One row per command word, grouped by the file that holds the handlers. The E form of a
// letter (its one-letter row with the arguments at column 3 and extendedMode) has a row of its
// own like any other word.
inline constexpr CommandRow commandRows[] = {
    // help/help.cpp. No command word: the echo, which without a text shows the help; the help
    // pager for every letter without a row of its own.
    {blank, blank, echoCommand, row::at0, writes(screenAndGuard)},
    {'E', 'C', echoCommand, row::at3, writes(screenAndGuard)},
    {anyLetter, blank, helpPager, row::at2, writes(screenAndGuard)},
    {anyLetter, 'E', helpPager, row::e, writes(screenAndGuard)},
    // input/keys.cpp
    {'C', blank, singleKeyInput, row::at2 | row::noLimitWait, writes(breakGuardVectors)},
    {'C', 'E', singleKeyInput, row::e | row::noLimitWait, writes(breakGuardVectors)},
    {'I', blank, keyWaitingCommand, row::at2},
    {'I', 'E', keyWaitingCommand, row::e},
    {'N', blank, yesNoCommand, row::at2 | row::noLimitWait, writes(breakGuardVectors)},
    {'N', 'E', yesNoCommand, row::e | row::noLimitWait, writes(breakGuardVectors)},
    // input/string_input.cpp
    {'S', blank, stringInputCommand, row::at2 | row::noLimitWait, writes(breakGuardVectors)},
    {'S', 'E', stringInputCommand, row::e | row::noLimitWait, writes(breakGuardVectors)},
    // input/keyboard_buffer.cpp
    {'U', blank, keyboardBufferCommand, row::at2, writes(keyboardRing)},
    {'U', 'E', keyboardBufferCommand, row::e, writes(lockBits)},
    // text/strings.cpp
    {'Z', blank, stringCommand, row::at2},
    {'Z', 'E', stringCommand, row::e},
    {'#', blank, inStringCommand, row::at2},
    {'#', 'E', inStringCommand, row::e},
    // text/arithmetic.cpp
    {'R', blank, arithmeticCommand, row::at2},
    {'R', 'E', arithmeticCommand, row::e},
    // text/datetime.cpp
    {'H', blank, dateTimeCommand, row::at2, writes(breakGuardVectors)},  // its wait reads a key
    {'H', 'E', dateTimeCommand, row::e, writes(breakGuardVectors)},
    // text/screen.cpp
    {'B', blank, blankScreen, row::at2, writes(videoMemory)},
    {'B', 'E', blankScreen, row::e, writes(videoMemory)},
    {'B', 'R', breakFlagCommand, row::at3},
    {'V', blank, videoCommand, row::at2},
    {'V', 'E', videoCommand, row::e},
    // text/moving_text.cpp
    {'T', blank, movingTextCommand, row::at2, writes(breakGuardVectors)},
    {'T', 'E', movingTextCommand, row::e, writes(breakGuardVectors)},
    // system/files.cpp
    {'F', blank, fileCommand, row::at2},
    {'F', 'E', fileCommand, row::e},
    {'F', 'P', fullPathCommand, row::at3},
    // system/disks.cpp
    {'K', blank, freeSpaceCommand, row::at2},
    {'K', 'E', freeSpaceCommand, row::e},
    {'Q', blank, capacityCommand, row::at2},
    {'Q', 'E', capacityCommand, row::e},
    {'L', blank, labelCommand, row::at2},
    {'L', 'E', labelCommand, row::e},
    {'Y', blank, directoryCommand, row::at2},
    {'Y', 'E', directoryCommand, row::e},
    // system/exec.cpp
    {'X', blank, execCommand, row::at2 | row::execWords},
    {'X', 'E', execCommand, row::e | row::execWords},
    // system/queries.cpp
    {'E', blank, environmentCommand, row::at2 | row::plainStore},
    {'E', 'E', environmentCommand, row::e | row::plainStore},
    {'M', blank, memoryCommand, row::at2},
    {'M', 'E', memoryCommand, row::e},
    {'D', blank, dosVersionCommand, row::at2},
    {'D', 'E', dosVersionCommand, row::e},
    {'D', 'V', desqviewCommand, row::at3},
    {'4', blank, fourDosCommand, row::at2},
    {'4', 'E', fourDosCommand, row::e},
    {'7', blank, processorCommand, row::at2},
    {'7', 'E', processorCommand, row::e},
    {'A', blank, ansiCommand, row::at2},
    {'A', 'E', ansiCommand, row::e},
    // system/printer.cpp
    {'P', blank, printerCommand, row::at2},
    {'P', 'E', printerCommand, row::e, writes(printScreenByte)},
    // system/restart.cpp
    {'W', blank, restartCommand, row::at2 | row::noLimitWait, writes(restartState)},
    {'W', 'E', restartCommand, row::e | row::noLimitWait, writes(restartState)},
};

// The row of a command word, as the program finds it: the word's own row, else the row of its
// first letter, else the help pager's.
constexpr const CommandRow& rowOf(uint8_t letter, uint8_t second) {
    constexpr unsigned none = sizeof commandRows / sizeof commandRows[0];
    unsigned found = none;
    for (unsigned i = 0; i < none; ++i) {
        const CommandRow& r = commandRows[i];
        if (r.letter == letter && r.second == second) return r;
        if (r.letter == letter && r.second == blank) found = i;
    }
    if (found != none) return commandRows[found];
    for (const CommandRow& r : commandRows) {
        if (r.letter == anyLetter && r.second == (second == 'E' ? 'E' : blank)) return r;
    }
    return commandRows[0];
}

// What the run needs of a word: its flags and its handler.
struct Dispatch {
    uint8_t flags;
    CommandHandler handler;
};
Dispatch findCommand(uint8_t letter, uint8_t second);

}  // namespace vok
