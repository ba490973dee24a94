// INT 13h for the diskette drives: AH=00h reset, 01h last status, 03h write (sector 0 only),
// 04h verify. Each answers with the status in AH and the carry flag set on failure.
#include "platform/sim/diskettes.h"

namespace sim {

using platform::carryFlag;
using platform::Registers;

void Diskettes::interrupt(uint8_t, Registers& regs, void*) {
    Drive* drive = regs.dl() < 2 ? files_.drive(regs.dl()) : nullptr;
    const uint8_t function = regs.ah();
    uint8_t status = 0;
    switch (function) {
        case 0x00:
            ++files_.calls.resets;
            if (drive == nullptr) status = 0x01;
            break;
        case 0x01: status = lastStatus_; break;
        case 0x03:
            if (regs.cl() != 0) notImplemented(0x13, regs);
            ++files_.calls.writes;
            status = drive == nullptr                        ? 0x01
                     : !drive->ready()                        ? drive->diskette->status
                     : drive->diskette->writeProtected ? 0x03
                                                              : 0x04;  // no sector 0
            break;
        case 0x04:
            ++files_.calls.verifies;
            if (drive == nullptr) {
                status = 0x01;
            } else if (Diskette& diskette = *drive->diskette; diskette.status != 0 && diskette.failingVerifies != 0) {
                status = diskette.status;
                if (diskette.failingVerifies > 0) --diskette.failingVerifies;
            }
            break;
        default: notImplemented(0x13, regs);
    }
    lastStatus_ = status;
    setHigh(regs.ax, status);
    if (function != 0x00 && status != 0) setLow(regs.ax, 0);
    setFlag(regs, carryFlag, status != 0);
}

}  // namespace sim
