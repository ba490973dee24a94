// The command-line parser and the number syntax that all commands share.
#pragma once

#include <stdint.h>

#include "core/context.h"

namespace vok {

// The command tail in the PSP: length byte at 80h, the text from 81h, then CR.
constexpr uint8_t commandTailCapacity = 127;
uint8_t* commandTail();
// The character at a position; CR at and beyond the end of the buffer, so that no scan runs
// past it.
uint8_t tailAt(uint16_t position);

uint8_t toUpperBlank(uint8_t character);

struct ParsedNumber {
    uint16_t value;
    uint16_t next;  // the position after the number
};
ParsedNumber parseNumber(uint16_t position);
// Hexadecimal digits without the "$"; 0 when none stands there.
ParsedNumber parseHexNumber(uint16_t position);

// Fills the context from the command tail, starting at the given position.
void parseCommandTail(uint16_t start);

// The length of the text up to its first NUL, at most count.
uint16_t lengthBeforeNul(const uint8_t* text, uint16_t count);

// 0 without a plain argument, otherwise the number at its start.
uint16_t plainArgNumber();

}  // namespace vok
