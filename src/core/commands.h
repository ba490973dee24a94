// The command letters and their handlers.
#pragma once

#include <stdint.h>

namespace vok {

// A handler reads the context, leaves its text in the result buffer and gives the exit code.
using CommandHandler = uint8_t (*)();

struct CommandEntry {
    uint8_t letter;
    CommandHandler handler;  // null until the command exists: the default entry serves it
};

constexpr uint8_t commandCount = 26;
extern const CommandEntry commandTable[commandCount];

// The handler of a letter, or null for the default entry (the help pager).
CommandHandler findHandler(uint8_t letter);

// Memory that a command writes by design beyond its own, its DOS blocks and the environment
// block it stores into (video memory, the BIOS keyboard buffer, interrupt vectors while a guard
// is in place, ...), as linear address ranges [start, end). The fuzzer allows exactly these for
// that letter; the DOS program never reads the table, so the linker leaves it out.
struct WriteArea {
    uint32_t start, end;
};
struct DesignedWrites {
    uint8_t letter;
    const WriteArea* areas;
    uint8_t count;
};
extern const DesignedWrites designedWrites[];
extern const uint8_t designedWritesCount;

}  // namespace vok
