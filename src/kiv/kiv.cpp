// KIV: word 1 of the command tail is copied out as the program's path, the child's tail is
// built over our own in the PSP, and words 2 and 3 are parsed into our two FCBs for the child.
// What DOS left in them is not used: where the shell's parse stops at the "\" of our first
// argument, the program's path, both are blank.
#include "kiv/kiv.h"

#include <stddef.h>
#include <stdint.h>

#include "platform/data_areas.h"
#include "platform/platform.h"

namespace {

using platform::Registers;

// Word 2 into the first, word 3 into the second. A parse fills 12 bytes (some DOSes clear the
// 4 after them), so neither reaches the other FCB or the tail at 80h.
using platform::psp::firstFcb;
using platform::psp::secondFcb;
using platform::psp::tailLength;
using platform::psp::tailText;
constexpr uint16_t fcbSize = secondFcb - firstFcb;
constexpr uint16_t tailCapacity = 127;
constexpr uint8_t carriageReturn = '\r';
constexpr uint8_t noProgramError = 0xFF;  // reported when the command line names no program

// The messages around their fill-ins: hexadecimal digits after each "=", the return code
// left-aligned in three places.
const char bannerText[] = "\r\nKIV version 1.0 - runs a program and reports how it ended\r\n";
const char resizeFailedText[] = "\r\nMemory resize failed, error code=";
const char resizeFailedEnd[] = "h.\r\n";
const char execFailedText[] = "\r\nEXEC call failed, error code=";
const char execFailedEnd[] = "h.";
const char reportText[] = "\r\nKIV regained control!\r\nChild termination type=";
const char reportMiddle[] = "h, return code=";
const char reportEnd[] = "\r\n";

// Explanations of EXEC errors, each entry the error code and its line, ended by a zero; the
// table ends with an empty entry.
const char explanations[] =
    "\x01\r\nInvalid function.\r\n\0"
    "\x02\r\nFile not found - check drive,path, name, and extension.\r\n\0"
    "\x03\r\nPath not found - check drive and path.\r\n\0"
    "\x04\r\nToo many open files.\r\n\0"
    "\x05\r\nAccess denied - check for .EXE or .COM extension.\r\n\0"
    "\x08\r\nNot enough memory.\r\n\0";

char programPath[tailCapacity + 1];  // word 1, ASCIIZ

void dos(Registers& regs) { platform::interrupt(0x21, regs); }

uint16_t lengthOf(const char* text) {
    uint16_t length = 0;
    while (text[length] != '\0')
        ++length;
    return length;
}

// To standard output.
void write(const char* text, uint16_t length) {
    Registers regs;
    regs.ax = 0x4000;
    regs.bx = 1;
    regs.cx = length;
    platform::interruptWithBuffer(regs, const_cast<char*>(text));
}

void write(const char* text) { write(text, lengthOf(text)); }

char hexDigit(uint8_t value) { return static_cast<char>(value < 10 ? '0' + value : 'A' - 10 + value); }

// Two upper-case hexadecimal digits.
void writeHex(uint8_t value) {
    const char digits[2] = {hexDigit(static_cast<uint8_t>(value >> 4)), hexDigit(static_cast<uint8_t>(value & 0x0F))};
    write(digits, sizeof digits);
}

// Decimal, left-aligned in three places.
void writeReturnCode(uint8_t value) {
    char places[3] = {' ', ' ', ' '};
    char* at = places;
    if (value >= 100) *at++ = static_cast<char>('0' + value / 100);
    if (value >= 10) *at++ = static_cast<char>('0' + value / 10 % 10);
    *at = static_cast<char>('0' + value % 10);
    write(places, sizeof places);
}

[[noreturn]] void execFailed(uint8_t error) {
    write(execFailedText);
    writeHex(error);
    write(execFailedEnd);
    for (const char* entry = explanations; *entry != '\0'; entry += lengthOf(entry) + 1) {
        if (static_cast<uint8_t>(*entry) == error) write(entry + 1);
    }
    platform::terminate(1);
}

bool isBlank(uint8_t c) { return c == ' ' || c == '\t'; }

}  // namespace

extern "C" void kivMain() {
    Registers regs;
    platform::shrinkOwnBlock(regs);
    if (regs.carry()) {
        write(resizeFailedText);
        writeHex(regs.al());
        write(resizeFailedEnd);
        platform::terminate(1);
    }
    write(bannerText);

    uint8_t* const psp = platform::ownPsp();
    for (uint16_t i = 0; i < 2 * fcbSize; ++i)
        psp[firstFcb + i] = i % fcbSize >= 1 && i % fcbSize <= 11 ? ' ' : 0;

    // The tail up to its CR or its length: tabs become blanks until word 3 begins.
    uint8_t* const text = psp + tailText;
    uint16_t end = 0;
    const uint16_t length = psp[tailLength] < tailCapacity ? psp[tailLength] : tailCapacity;
    while (end < length && text[end] != carriageReturn)
        ++end;
    uint16_t wordStart[3];
    uint16_t words = 0;
    for (uint16_t i = 0; i < end && words < 3; ++i) {
        if (text[i] == '\t') text[i] = ' ';
        if (text[i] != ' ' && (i == 0 || text[i - 1] == ' ')) wordStart[words++] = i;
    }
    if (words == 0) execFailed(noProgramError);

    uint16_t pathLength = 0;
    for (uint16_t i = wordStart[0]; i < end && !isBlank(text[i]); ++i)
        programPath[pathLength++] = static_cast<char>(text[i]);
    programPath[pathLength] = '\0';

    // Both before the tail moves; a missing word leaves its FCB blank. 2901h reads only AL,
    // DS:SI and ES:DI.
    for (uint16_t word = 1; word < words; ++word) {
        regs.ax = 0x2901;
        regs.ds = regs.es = platform::ownSegment();
        regs.si = static_cast<uint16_t>(tailText + wordStart[word]);
        regs.di = static_cast<uint16_t>(firstFcb + (word - 1) * fcbSize);
        dos(regs);
    }

    // The child's tail over ours: one blank, then everything from word 2 on.
    uint16_t childLength = 0;
    if (words >= 2) {
        text[childLength++] = ' ';
        for (uint16_t i = wordStart[1]; i < end; ++i)
            text[childLength++] = text[i];
    }
    psp[tailLength] = static_cast<uint8_t>(childLength);
    text[childLength] = carriageReturn;

    const uint16_t segment = platform::ownSegment();
    platform::ExecParameterBlock block{0, tailLength, segment, firstFcb, segment, secondFcb, segment};
    regs = {};
    platform::execProgram(programPath, block, regs);
    if (regs.carry()) execFailed(regs.al());

    regs = {};
    regs.ax = 0x4D00;
    dos(regs);
    const uint8_t returnCode = regs.al();
    write(reportText);
    writeHex(regs.ah());
    write(reportMiddle);
    writeReturnCode(returnCode);
    write(reportEnd);
    platform::terminate(returnCode);
}
