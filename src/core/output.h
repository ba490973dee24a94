// Console output: standard output and error through DOS, prompts and line breaks.
#pragma once

#include <stdint.h>

namespace vok {

constexpr uint16_t standardOutputHandle = 1;
constexpr uint16_t standardErrorHandle = 2;

void writeHandle(uint16_t handle, const void* bytes, uint16_t count);
void writeStdErr(const void* bytes, uint8_t count);
// DOS character output (INT 21h function 02h), which writes to standard output.
void writeCharacter(uint8_t character);
// DOS print string (INT 21h function 09h): the text ends with "$".
void printString(const char* text);

// Shows a prompt (none when text is null): on standard output, or with an attribute through
// the BIOS (FFh: the colours under the cursor exchanged).
void showPrompt(const uint8_t* text, uint16_t length, uint8_t attribute);
// The same for the quoted argument and /A.
void showPrompt();
// Line feed and carriage return unless /N among the local flags: through the BIOS teletype,
// or DOS character output.
void newLineBios(uint8_t localFlags);
void newLineBios();
void newLineDos();

// The label, the result text and CR LF on standard error.
void writeTraceLine(const char* label, uint8_t labelLength);

}  // namespace vok
