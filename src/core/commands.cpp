#include "core/commands.h"

#include "core/environment.h"
#include "system/disks.h"
#include "system/files.h"
#include "system/queries.h"
#include "text/arithmetic.h"
#include "text/datetime.h"
#include "text/strings.h"

namespace vok {

const CommandEntry commandTable[commandCount] = {
    {'B', nullptr},             // blank screen, break flag
    {'C', nullptr},             // get character
    {'S', nullptr},             // get string
    {'I', nullptr},             // key waiting
    {'V', nullptr},             // video mode and border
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
    {'N', nullptr},             // answer yes or no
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
const DesignedWrites designedWrites[] = {{0, nullptr, 0}};
const uint8_t designedWritesCount = 0;

CommandHandler findHandler(uint8_t letter) {
    for (const CommandEntry& entry : commandTable) {
        if (entry.letter == letter) return entry.handler;
    }
    return nullptr;
}

}  // namespace vok
