// The command-line parser and the number syntax that all commands share.
#pragma once

#include <stdint.h>

#include "core/context.h"

namespace vok {

// The command tail in the PSP: length byte at 80h, the text from 81h, then CR.
constexpr uint8_t commandTailCapacity = 127;
// The character at a position of the command's tail (context.commandTail); CR at and beyond
// the end of the buffer, so that no scan runs past it.
uint8_t tailAt(uint16_t position);

uint8_t toUpperBlank(uint8_t character);

// A number at a position of the command's tail.
struct ParsedNumber {
    uint16_t value;
    uint16_t next;  // the position after the number
};
ParsedNumber parseNumber(uint16_t position);
// Hexadecimal digits without the "$"; 0 when none stands there.
ParsedNumber parseHexNumber(uint16_t position);

// The command of a tail (commandTailCapacity bytes, ended by a CR unless full) for a command
// word with these flags (wordFlag), into context, every field set. Reads nothing but its
// arguments and writes nothing but context: the arguments are views into the tail, and /V's
// name lives in the parser's own buffer until the next call.
void parseCommandTail(const uint8_t* tail, uint8_t wordFlags);
// Every field as CommandContext{} sets it.
void resetCommand(CommandContext& parsed);
// The program's own tail, in its PSP, parsed into context.
void parseOwnCommand(uint8_t wordFlags);

// The length of the text up to its first NUL, at most count.
uint16_t lengthBeforeNul(const uint8_t* text, uint16_t count);

// 0 without a plain argument, otherwise the number at its start.
uint16_t plainArgNumber();

}  // namespace vok
