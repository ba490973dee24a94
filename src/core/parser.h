// The command-line parser and the number syntax that all commands share.
#pragma once

#include <stdint.h>

#include "core/context.h"

namespace vok {

// The command tail in the PSP: length byte at 80h, the text from 81h, then CR.
constexpr uint8_t commandTailCapacity = 127;
// The tail the command was parsed from (the program's own in its PSP), which the views of
// context's arguments refer to.
const uint8_t* commandTail();
// The character at a position of that tail; CR at and beyond the end of the buffer, so that
// no scan runs past it.
uint8_t tailAt(uint16_t position);

uint8_t toUpperBlank(uint8_t character);

struct ParsedNumber {
    uint16_t value;
    uint16_t next;  // the position after the number
};
ParsedNumber parseNumber(uint16_t position);
// Hexadecimal digits without the "$"; 0 when none stands there.
ParsedNumber parseHexNumber(uint16_t position);

// The command of a tail (commandTailCapacity bytes, ended by a CR unless full) for a command
// word with these flags (wordFlag), every field of parsed set. Reads nothing but its
// arguments; the tail becomes commandTail(), which the views of the arguments refer to, and
// /V's name lives in the parser's own buffer, both until the next call.
void parseCommandTail(const uint8_t* tail, uint8_t wordFlags, CommandContext& parsed);
// Every field as CommandContext{} sets it.
void resetCommand(CommandContext& parsed);
// The program's own tail parsed into context.
void parseOwnCommand(uint8_t wordFlags);

// The length of the text up to its first NUL, at most count.
uint16_t lengthBeforeNul(const uint8_t* text, uint16_t count);

// 0 without a plain argument, otherwise the number at its start.
uint16_t plainArgNumber();

}  // namespace vok
