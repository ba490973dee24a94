// System identity: what the machine and the software on it say about themselves. The equipment
// word and memory size (INT 11h, 12h), the ROM's model byte and release date, the processor, and
// the installation checks of DESQview (INT 21h 2B01h), 4DOS (INT 2Fh D44Dh), Windows (INT 2Fh
// 4680h, 1600h and the broadcasts 1605h and 1606h) and ANSI.SYS (its cursor position report).
#pragma once

#include <optional>
#include <vector>

#include "platform/sim/device.h"
#include "platform/sim/keyboard.h"
#include "platform/sim/machine.h"
#include "platform/sim/memory.h"

namespace sim {

class Identity : public Device {
public:
    // Set-date calls that are not DESQview's check go on to the calendar.
    Identity(Memory& memory, Keyboard& keyboard, Device& calendar);

    void interrupt(uint8_t number, platform::Registers& regs, void* buffer) override;

    void setProcessor(Processor processor) { processor_ = processor; }
    Processor processor() const { return processor_; }
    void setDesqview(std::optional<Version> version) { desqview_ = version; }
    void setFourDos(std::optional<Version> version) { fourDos_ = version; }
    void setWindows(const WindowsChecks& checks) { windows_ = checks; }
    const std::vector<platform::Registers>& broadcasts() const { return broadcasts_; }
    void setAnsiLoaded(bool loaded) { ansiLoaded_ = loaded; }
    // Each character DOS writes to the console: ANSI.SYS answers ESC [ 6 n with the cursor
    // position report ESC [ row ; column R, queued as console input.
    void consoleOutput(uint8_t c);

private:
    Memory& memory_;
    Keyboard& keyboard_;
    Device& calendar_;
    Processor processor_ = Processor::i80386;
    std::optional<Version> desqview_, fourDos_;
    WindowsChecks windows_;
    std::vector<platform::Registers> broadcasts_;
    bool ansiLoaded_ = false;
    size_t ansiMatched_ = 0;  // characters of the status request seen so far
};

}  // namespace sim
