#include "input/printer_restart.h"

#include "core/context.h"
#include "core/output.h"
#include "core/parser.h"
#include "core/result.h"
#include "input/keys.h"
#include "platform/platform.h"
#include "system/calls.h"

namespace vok {

namespace {

constexpr uint8_t printerFaults = 0x29;  // time-out, I/O error, out of paper
constexpr uint8_t printerReady = 0x90;   // not busy, selected
constexpr uint16_t printScreenSegment = 0x50;
constexpr uint16_t biosData = 0x40;
constexpr uint16_t resetFlag = 0x72;
constexpr uint16_t warmStart = 0x1234;

}  // namespace

uint8_t printerCommand() {
    showPrompt();
    newLineDos();
    // 02h reads the status, 01h initialises the port and then reads it.
    uint8_t status = systemCall(0x17, context.extendedMode != 0 ? 0x0100 : 0x0200).ah();
    uint16_t test = plainArgNumber();
    uint16_t value;
    if (test != 0) {
        value = static_cast<uint16_t>((test & 0xFF00) | (status & test & 0xFF));
    } else {
        value = (status & printerFaults) == 0 && (status & printerReady) != 0;
        if (context.extendedMode != 0)
            platform::pokeByte(printScreenSegment, 0, context.hasLocal(localFlag::x) || value == 0);
    }
    setResultNumber(value);
    return static_cast<uint8_t>(value);
}

uint8_t restartCommand() {
    if (context.quotedArg.present) {
        singleKeyInput();
    } else if (context.plainArg.present) {  // even one of length 0: W /H reports
        uint8_t warm = platform::peekWord(biosData, resetFlag) == warmStart;
        setResultNumber(warm);
        return warm;
    }
    systemCall(0x21, 0x0D00);  // DOS's disk buffers written out first
    platform::pokeWord(biosData, resetFlag, context.extendedMode != 0 ? 0 : warmStart);
    platform::restart();
}

}  // namespace vok
