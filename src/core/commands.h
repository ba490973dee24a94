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

}  // namespace vok
