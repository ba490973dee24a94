#include "core/commands.h"

#include "core/environment.h"
#include "input/keys.h"
#include "input/string_input.h"
#include "system/disks.h"
#include "system/files.h"
#include "system/queries.h"
#include "text/arithmetic.h"
#include "text/datetime.h"
#include "text/screen.h"
#include "text/strings.h"

namespace vok {

const CommandEntry commandTable[commandCount] = {
    {'B', blankScreenCommand},  // blank screen, break flag
    {'C', singleKeyInput},      // get character
    {'S', stringInputCommand},  // get string
    {'I', singleKeyInput},      // key waiting
    {'V', videoCommand},        // video mode and border
    {'D', dosVersionCommand},   // DOS and DESQview version
    {'M', memoryCommand},       // memory free
    {'E', environmentCommand},  // environment left
    {'K', diskSpaceCommand},    // disk free space
    {'F', fileCommand},         // file size, date, full path
    {'P', nullptr},             // printer
    {'4', fourDosCommand},      // 4DOS version, Windows
    {'7', processorCommand},    // coprocessor and CPU
    {'A', ansiCommand},         // ANSI.SYS and PC model
    {'Y', directoryCommand},    // current directory and drive
    {'N', yesNoCommand},        // answer yes or no
    {'Q', diskSpaceCommand},    // disk capacity
    {'L', labelCommand},        // volume label
    {'W', nullptr},             // warm or cold boot
    {'H', dateTimeCommand},     // date and time
    {'Z', stringCommand},       // put string, standard input
    {'U', nullptr},             // keyboard buffer, lock keys
    {'R', arithmeticCommand},   // arithmetic
    {'#', inStringCommand},     // in string
    {'X', nullptr},             // exec
    {'T', nullptr},             // moving text
};

// One line per command that writes outside its own memory and its environment block, beside
// its entry above, e.g. {'B', videoMemory, 1} with constexpr WriteArea videoMemory[] =
// {{0xB8000, 0xC0000}}.
// The Ctrl-Break guard of the key commands (/C), and of H's wait, points INT 1Bh and INT 23h
// at its handlers.
constexpr WriteArea breakGuardVectors[] = {{0x1B * 4, 0x1B * 4 + 4}, {0x23 * 4, 0x23 * 4 + 4}};

// B clears the text screen (the help pager too, through B's handler).
constexpr WriteArea videoMemory[] = {{0xB8000, 0xC0000}};

const DesignedWrites designedWrites[] = {
    {'B', videoMemory, 1},
    {'C', breakGuardVectors, 2},
    {'N', breakGuardVectors, 2},
    {'S', breakGuardVectors, 2},
    {'H', breakGuardVectors, 2},  // its wait is the C command's
};
const uint8_t designedWritesCount = sizeof designedWrites / sizeof designedWrites[0];

CommandHandler findHandler(uint8_t letter) {
    for (const CommandEntry& entry : commandTable) {
        if (entry.letter == letter) return entry.handler;
    }
    return nullptr;
}

}  // namespace vok
