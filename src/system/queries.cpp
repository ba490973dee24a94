#include "system/queries.h"

#include "core/context.h"
#include "core/dos.h"
#include "core/environment.h"
#include "core/output.h"
#include "core/result.h"
#include "platform/data_areas.h"
#include "platform/platform.h"

namespace vok {

namespace {

using platform::Registers;

// The value is one number of the version, the exit code 10 x major + minor / 10 in 8 bits.
uint8_t versionResult(uint8_t major, uint8_t minor, uint8_t shown) {
    setResultNumber(shown);
    return static_cast<uint8_t>(major * 10 + minor / 10);
}

uint8_t multiplex(uint16_t ax) { return systemCall(0x2F, ax).al(); }

}  // namespace

// The true version from DOS 5 on (BX stays 0 before), else the reported one.
uint8_t dosVersionCommand() {
    uint16_t version = trueDosVersion();
    if (version == 0) version = reportedDosVersion();
    const uint8_t major = majorOf(version), minor = minorOf(version);
    return versionResult(major, minor, context.extendedMode ? minor : major);
}

// Set date with the impossible date "DESQ", which DESQview answers and DOS rejects.
uint8_t desqviewCommand() {
    Registers& regs = clearedRegisters();
    regs.ax = 0x2B01;
    regs.cx = 0x4445;
    regs.dx = 0x5351;
    callWithRegisters(0x21);
    if (regs.al() == 0xFF) return numberResult(0);
    return versionResult(regs.bh(), regs.bl(), regs.bh());
}

namespace {

// Windows 3.0 in real or standard mode answers 4680h with AX=0 (AL stays 80h without it);
// 1600h answers with anything but 00h or 80h under enhanced mode and Windows/386. When only
// the first check saw Windows, the start-up broadcast goes out, and the end broadcast after it
// unless a program refused.
uint8_t windows() {
    uint8_t realOrStandard = multiplex(0x4680);
    uint8_t enhanced = multiplex(0x1600);
    uint8_t seen = static_cast<uint8_t>((realOrStandard ^ 0x80) | (enhanced & 0x7F));
    if (seen == 0x80) {
        Registers& regs = clearedRegisters();
        regs.ax = 0x1605;
        regs.dx = 0x0001;
        regs.di = 0x0300;
        callWithRegisters(0x2F);
        if (regs.cx == 0) systemCall(0x2F, 0x1606, 0x0001);  // the flags again, not what was left
    }
    return numberResult(seen != 0);
}

// The model byte in hexadecimal, filled with blanks to three characters, then the eight bytes
// of the BIOS date.
uint8_t pcModel() {
    using namespace platform::bios;
    clearResult();
    uint8_t model = platform::peekByte(romSegment, romModel);
    appendResultHex(model);
    while (result.length < 3)
        result.text[result.length++] = blank;
    for (uint16_t i = 0; i < 8; ++i)
        result.text[result.length++] = platform::peekByte(romSegment, static_cast<uint16_t>(romDate + i));
    return model;
}

}  // namespace

uint8_t fourDosCommand() {
    if (context.extendedMode) return windows();
    const Registers& regs = systemCall(0x2F, 0xD44D);
    if (regs.ax != 0x44DD) return numberResult(0);
    return versionResult(regs.bl(), regs.bh(), regs.bl());
}

// The block E reports on is the one the result goes to: the target's old value counts as free.
uint8_t environmentCommand() {
    EnvironmentBlock block;
    uint16_t number = 0;
    if (locateEnvironmentOrExit(context.hasLocal(localFlag::m), block)) {
        checkTrace(block);
        removeVariable(block, context.varName, context.varNameLength);
        number =
            context.hasLocal(localFlag::x) ? block.size : static_cast<uint16_t>(block.size - block.end - 1);
    }
    setResultNumber(number);
    return capExitCode(number);
}

// Base memory less the kilobytes below our PSP and one more.
uint8_t memoryCommand() {
    uint16_t kilobytes = static_cast<uint16_t>(systemCall(0x12, 0).ax - platform::ownSegment() / 64 - 1);
    setResultNumber(kilobytes);
    return capExitCode(kilobytes);
}

uint8_t processorCommand() {
    uint8_t code;
    if (context.extendedMode) {
        code = platform::shiftCountUnmasked() ? 0 : platform::nestedTaskFlagKept() ? 3 : 2;
    } else {
        code = (systemCall(0x11, 0).ax >> 1) & 1;
    }
    return numberResult(code);
}

// The device status request: ANSI.SYS answers with a cursor position report as console
// input, which is then thrown away; without it the request shows and is blanked out.
uint8_t ansiCommand() {
    if (context.extendedMode) return pcModel();
    printString("\x1b[6n$");
    if (systemCall(0x21, 0x0600, 0x00FF).zero()) {
        printString("\b\b\b\b    $");
        return numberResult(0);
    }
    systemCall(0x21, 0x0C06, 0x00FF);
    printString("\b\b\b$");
    return numberResult(1);
}

}  // namespace vok
