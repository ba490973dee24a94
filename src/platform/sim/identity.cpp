// System identity: INT 11h and 12h from the BIOS data area, the installation checks, the
// Windows broadcasts (recorded) and ANSI.SYS's answer to the device status request.
#include "platform/sim/identity.h"

#include <cstdio>
#include <string>

namespace sim {

using platform::pair;
using platform::Registers;

namespace {
// Answers programs that ask which machine and system they run on. interrupt settles INT 11h, 12h
// and the date call by number and the remaining checks by AX. consoleOutput works apart from it:
// it watches the output for the ANSI status request and queues the reply as keystrokes.
constexpr uint8_t statusRequest[] = {0x1B, '[', '6', 'n'};
}

Identity::Identity(Memory& memory, Keyboard& keyboard, Device& calendar)
    : memory_(memory), keyboard_(keyboard), calendar_(calendar) {
    const char date[] = "06/10/92";
    // The eight characters go in without a closing zero and end at FFFCh, clear of the model byte
    // at FFFEh.
    memory_.copyIn(biosCode, 0xFFF5, reinterpret_cast<const uint8_t*>(date), 8);
    memory_.at(biosCode, 0xFFFE) = 0xFC;
}

void Identity::interrupt(uint8_t number, Registers& regs, void* buffer) {
    switch (number) {
        case 0x11: regs.ax = memory_.word(biosData, bda::equipment); return;
        case 0x12: regs.ax = memory_.word(biosData, bda::memoryKilobytes); return;
        case 0x21:  // AH=2Bh, set date: DESQview takes the impossible date CX=4445h DX=5351h
            if (desqview_ && regs.cx == 0x4445 && regs.dx == 0x5351) {
                regs.bx = pair(desqview_->major, desqview_->minor);
                setLow(regs.ax, 0);
            } else {
                calendar_.interrupt(number, regs, buffer);
            }
            return;
        default: break;
    }
    switch (regs.ax) {
        case 0xD44D:
            if (fourDos_ && regs.bx == 0) {
                regs.ax = 0x44DD;
                regs.bx = pair(fourDos_->minor, fourDos_->major);
            }
            break;
        case 0x4680:
            if (windows_.realOrStandardMode) regs.ax = 0;
            break;
        case 0x1600: setLow(regs.ax, windows_.enhancedModeAl); break;
        case 0x1605:
            broadcasts_.push_back(regs);
            regs.cx = windows_.startupCx;
            regs.dx = 0;  // the programs that answer may leave any register but CX changed
            break;
        case 0x1606: broadcasts_.push_back(regs); break;
        default: notImplemented(number, regs);
    }
}

void Identity::consoleOutput(uint8_t c) {
    if (!ansiLoaded_) return;
    // A mismatching ESC counts as a new start, so ESC ESC [ 6 n still matches.
    ansiMatched_ = c == statusRequest[ansiMatched_] ? ansiMatched_ + 1 : c == statusRequest[0] ? 1 : 0;
    if (ansiMatched_ < sizeof statusRequest) return;
    // Reset before the next character, which would otherwise index past the table.
    ansiMatched_ = 0;
    const uint16_t cursor = memory_.word(biosData, bda::cursor);
    char report[16];
    // The BIOS keeps row and column from 0 and ANSI counts from 1: 0A05h is reported as 11;06.
    std::snprintf(report, sizeof report, "\x1b[%02u;%02uR\r", (cursor >> 8) + 1u, (cursor & 0xFF) + 1u);
    std::vector<Key> keys;
    for (const char* p = report; *p != '\0'; ++p)
        keys.push_back({static_cast<uint8_t>(*p), 0});
    keyboard_.queue(keys);
}

}  // namespace sim
