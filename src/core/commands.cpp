#include "core/commands.h"

#include "core/environment.h"
#include "input/keyboard_buffer.h"
#include "input/keys.h"
#include "input/printer_restart.h"
#include "input/string_input.h"
#include "system/disks.h"
#include "system/exec.h"
#include "system/files.h"
#include "system/queries.h"
#include "text/arithmetic.h"
#include "text/datetime.h"
#include "text/moving_text.h"
#include "text/screen.h"
#include "text/strings.h"

namespace vok {

const CommandEntry commandTable[commandCount] = {
    {'B', blankScreenCommand},     // blank screen, break flag
    {'C', singleKeyInput},         // get character
    {'S', stringInputCommand},     // get string
    {'I', singleKeyInput},         // key waiting
    {'V', videoCommand},           // video mode and border
    {'D', dosVersionCommand},      // DOS and DESQview version
    {'M', memoryCommand},          // memory free
    {'E', environmentCommand},     // environment left
    {'K', diskSpaceCommand},       // disk free space
    {'F', fileCommand},            // file size, date, full path
    {'P', printerCommand},         // printer
    {'4', fourDosCommand},         // 4DOS version, Windows
    {'7', processorCommand},       // coprocessor and CPU
    {'A', ansiCommand},            // ANSI.SYS and PC model
    {'Y', directoryCommand},       // current directory and drive
    {'N', yesNoCommand},           // answer yes or no
    {'Q', diskSpaceCommand},       // disk capacity
    {'L', labelCommand},           // volume label
    {'W', restartCommand},         // warm or cold boot
    {'H', dateTimeCommand},        // date and time
    {'Z', stringCommand},          // put string, standard input
    {'U', keyboardBufferCommand},  // keyboard buffer, lock keys
    {'R', arithmeticCommand},      // arithmetic
    {'#', inStringCommand},        // in string
    {'X', execCommand},            // exec
    {'T', movingTextCommand},      // moving text
};

// One line per command that writes outside its own memory and its environment block.
// The Ctrl-Break guard of the key commands (/C), of H's wait and of T's key points INT 1Bh and
// INT 23h at its handlers.
constexpr WriteArea breakGuardVectors[] = {{0x1B * 4, 0x1B * 4 + 4}, {0x23 * 4, 0x23 * 4 + 4}};

// B clears the text screen (the help pager too, through B's handler). U stores keys through
// INT 16h 05h (the ring and its tail pointer) and UE sets the lock bits at 40:17h; PE sets the
// print-screen byte 0050:0000; W writes the reset flag 40:72h.
constexpr WriteArea videoMemory[] = {{0xB8000, 0xC0000}};
constexpr WriteArea keyboardState[] = {{0x417, 0x418}, {0x41C, 0x41E}, {0x41E, 0x43E}};
constexpr WriteArea printScreenByte[] = {{0x500, 0x501}};
constexpr WriteArea restartState[] = {{0x1B * 4, 0x1B * 4 + 4}, {0x23 * 4, 0x23 * 4 + 4}, {0x472, 0x474}};

const DesignedWrites designedWrites[] = {
    {'B', videoMemory, 1},       {'U', keyboardState, 3},
    {'P', printScreenByte, 1},   {'W', restartState, 3},  // and the guard of its key (/C)
    {'C', breakGuardVectors, 2}, {'N', breakGuardVectors, 2},
    {'S', breakGuardVectors, 2}, {'H', breakGuardVectors, 2},  // its wait is the C command's
    {'T', breakGuardVectors, 2},
};
const uint8_t designedWritesCount = sizeof designedWrites / sizeof designedWrites[0];

CommandHandler findHandler(uint8_t letter) {
    for (const CommandEntry& entry : commandTable) {
        if (entry.letter == letter) return entry.handler;
    }
    return nullptr;
}

}  // namespace vok
