// INT 28h and INT 2Fh: a program that idles gives the clock a poll.
#include "platform/sim/multiplex.h"

namespace sim {

void Multiplex::interrupt(uint8_t number, platform::Registers& regs, void*) {
    if (number == 0x28) {
        clock_.poll();
        return;
    }
    switch (regs.ax) {
        case 0x1680:
            clock_.poll();
            setLow(regs.ax, 0);
            break;
        default: notImplemented(number, regs);
    }
}

}  // namespace sim
