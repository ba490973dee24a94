#include "core/commands.h"

#include "core/environment.h"
#include "input/keys.h"
#include "input/string_input.h"
#include "text/arithmetic.h"

namespace vok {

const CommandEntry commandTable[commandCount] = {
    {'B', nullptr},             // blank screen, break flag
    {'C', singleKeyInput},      // get character
    {'S', stringInputCommand},  // get string
    {'I', singleKeyInput},      // key waiting
    {'V', nullptr},             // video mode and border
    {'D', nullptr},             // DOS and DESQview version
    {'M', nullptr},             // memory free
    {'E', environmentCommand},  // environment left
    {'K', nullptr},             // disk free space
    {'F', nullptr},             // file size, date, full path
    {'P', nullptr},             // printer
    {'4', nullptr},             // 4DOS version, Windows
    {'7', nullptr},             // coprocessor and CPU
    {'A', nullptr},             // ANSI.SYS and PC model
    {'Y', nullptr},             // current directory and drive
    {'N', yesNoCommand},        // answer yes or no
    {'Q', nullptr},             // disk capacity
    {'L', nullptr},             // volume label
    {'W', nullptr},             // warm or cold boot
    {'H', nullptr},             // date and time
    {'Z', nullptr},             // put string, standard input
    {'U', nullptr},             // keyboard buffer, lock keys
    {'R', arithmeticCommand},   // arithmetic
    {'#', nullptr},             // in string
    {'X', nullptr},             // exec
    {'T', nullptr},             // moving text
};

// One line per command that writes outside its own memory and its environment block, beside
// its entry above, e.g. {'B', videoMemory, 1} with constexpr WriteArea videoMemory[] =
// {{0xB8000, 0xC0000}}.
// The Ctrl-Break guard of the key commands (/C) points INT 1Bh and INT 23h at its handlers.
constexpr WriteArea breakGuardVectors[] = {{0x1B * 4, 0x1B * 4 + 4}, {0x23 * 4, 0x23 * 4 + 4}};

const DesignedWrites designedWrites[] = {
    {'C', breakGuardVectors, 2},
    {'N', breakGuardVectors, 2},
    {'S', breakGuardVectors, 2},
};
const uint8_t designedWritesCount = sizeof designedWrites / sizeof designedWrites[0];

CommandHandler findHandler(uint8_t letter) {
    for (const CommandEntry& entry : commandTable) {
        if (entry.letter == letter) return entry.handler;
    }
    return nullptr;
}

}  // namespace vok
