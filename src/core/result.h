// The result text of a run and the rules that turn numbers into text and exit codes.
#pragma once

#include <stdint.h>

namespace vok {

// Laid out as the DOS buffered-input buffer (maximum, count, characters), so that a line can
// be read straight into it.
struct ResultBuffer {
    uint8_t capacity;
    uint8_t length;  // characters counted from start
    uint8_t text[255];
    uint8_t start;     // first character of the result
    bool parentBlock;  // stored in the parent's block even under /M (the value was read there)
};

extern ResultBuffer result;

void clearResult();  // empty, with start back at the first character

// Replaces the result by the value in decimal ("*" from 655360 up) or, with /H, in
// hexadecimal. Gives the value back.
uint32_t setResultNumber(uint32_t value);
// Appends the value as setResultNumber writes it, behind the text counted from the first
// character of the text area.
void appendResultNumber(uint32_t value);
// The value as the result and as the exit code.
uint8_t numberResult(uint8_t value);
// Empties the result and gives exit code 0: the outcome of a call that failed.
uint8_t emptyResult();
// Replaces the result by one character.
void setResultCharacter(uint8_t character);
// Appends the hexadecimal digits of the value, whatever /H says.
void appendResultHex(uint32_t value);
// Appends the value in decimal ("*" from 655360 up), whatever /H says.
void appendResultDecimal(uint32_t value);
// Copies count characters (at most 255, and no more than fit) from far memory to the text
// area at start.
void setResultText(uint16_t segment, uint16_t offset, uint16_t count);
// The same from an offset into the quoted argument.
void setResultTextFromQuoted(uint16_t offset, uint16_t count);

// Applies /T, /TL and /TR; gives the new length.
uint8_t trimResult();
// /U or /L on one character (/U wins).
uint8_t applyCase(uint8_t character);
// /U or /L on the result.
void applyCaseToResult();

// A large number as an exit code: divided by the command's default divisor (0 for none) or
// by /W, then by 10 in the E form, capped at 255.
uint8_t scaleExitCode(uint32_t value, uint16_t defaultDivisor);
uint8_t capExitCode(uint16_t value);

}  // namespace vok
