#include "core/output.h"

#include "core/context.h"
#include "core/dos.h"
#include "core/parser.h"
#include "core/result.h"
#include "core/screen.h"
#include "platform/platform.h"

namespace vok {

namespace {

constexpr uint8_t maxBiosPromptLength = 79;

void biosTeletype(uint8_t c) { systemCall(0x10, platform::pair(0x0E, c)); }

// BIOS function 09h writes a coloured character but leaves the cursor where it is, so function 02h
// moves it one column on after each one. The row stays fixed and text beyond 79 characters is
// dropped.
void showPromptBios(const uint8_t* text, uint16_t count, uint8_t attribute) {
    // FFh is a request, not a colour: with 1Fh under the cursor the prompt is drawn in 71h.
    if (attribute == 0xFF) attribute = exchangedColours(attributeUnderCursor());
    const uint16_t cursor = systemCall(0x10, 0x0300).dx;
    const uint8_t row = static_cast<uint8_t>(cursor >> 8);
    uint8_t column = static_cast<uint8_t>(cursor);
    if (count > maxBiosPromptLength) count = maxBiosPromptLength;
    for (uint16_t i = 0; i < count; ++i) {
        platform::Registers& regs = clearedRegisters();
        regs.ax = platform::pair(0x09, text[i]);
        regs.bx = attribute;
        regs.cx = 1;
        callWithRegisters(0x10);
        systemCall(0x10, 0x0200, platform::pair(row, ++column));
    }
}

}  // namespace

void writeHandle(uint16_t handle, const void* bytes, uint16_t count) {
    platform::Registers& regs = clearedRegisters();
    regs.ax = 0x4000;
    regs.bx = handle;
    regs.cx = count;
    callWithBuffer(const_cast<void*>(bytes));
}

void writeStdErr(const void* bytes, uint8_t count) { writeHandle(standardErrorHandle, bytes, count); }

void writeCharacter(uint8_t c) { systemCall(0x21, 0x0200, c); }

void printString(const char* text) {
    platform::Registers& regs = clearedRegisters();
    regs.ax = 0x0900;
    callWithBuffer(const_cast<char*>(text));
}

void showPrompt(const uint8_t* text, uint16_t length, uint8_t attribute) {
    if (text == nullptr) return;
    // The parser leaves the attribute at 0 only without /A, since /A with no number or with 0
    // stores FFh.
    if (attribute == 0) {
        writeHandle(standardOutputHandle, text, length);
    } else {
        showPromptBios(text, length, attribute);
    }
}

void showPrompt() {
    if (!context.quotedArg.present) return;
    showPrompt(context.text(context.quotedArg), context.quotedArg.length, context.attributeValue);
}

void newLineBios(uint8_t localFlags) {
    if (localFlags & localFlag::n) return;
    biosTeletype(lineFeed);
    biosTeletype(carriageReturn);
}

void newLineBios() { newLineBios(context.localFlags); }

void newLineDos() {
    if (context.hasLocal(localFlag::n)) return;
    writeCharacter(lineFeed);
    writeCharacter(carriageReturn);
}

// Three separate writes, with the result taken from its start so that characters trimmed off the
// front do not show. The label length must not count a closing zero.
void writeTraceLine(const char* label, uint8_t labelLength) {
    static const uint8_t lineEnd[] = {carriageReturn, lineFeed};
    writeStdErr(label, labelLength);
    writeStdErr(result.text + result.start, result.length);
    writeStdErr(lineEnd, sizeof lineEnd);
}

}  // namespace vok
