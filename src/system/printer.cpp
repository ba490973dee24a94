#include "system/printer.h"

#include "core/context.h"
#include "core/dos.h"
#include "core/output.h"
#include "core/parser.h"
#include "core/result.h"
#include "platform/data_areas.h"
#include "platform/platform.h"

namespace vok {

namespace {

constexpr uint8_t printerFaults = 0x29;  // time-out, I/O error, out of paper
constexpr uint8_t printerReady = 0x90;   // not busy, selected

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
            platform::pokeByte(platform::bios::printScreenSegment, 0,
                               context.hasLocal(localFlag::x) || value == 0);
    }
    setResultNumber(value);
    return static_cast<uint8_t>(value);
}

}  // namespace vok
