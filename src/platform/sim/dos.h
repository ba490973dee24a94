// DOS services: INT 20h and the INT 21h functions the programs call (console and handle
// output, console input, vectors, FCB parsing, time, version, EXEC, termination, PSP).
#pragma once

#include <optional>
#include <string>

#include "platform/sim/breaks.h"
#include "platform/sim/children.h"
#include "platform/sim/clock.h"
#include "platform/sim/device.h"
#include "platform/sim/keyboard.h"
#include "platform/sim/memory.h"

namespace sim {

class Machine;

class Dos : public Device {
public:
    Dos(Machine& machine, Memory& memory, Clock& clock, Keyboard& keyboard, Breaks& breaks,
        ChildPrograms& children)
        : machine_(machine),
          memory_(memory),
          clock_(clock),
          keyboard_(keyboard),
          breaks_(breaks),
          children_(children) {}

    void interrupt(uint8_t number, platform::Registers& regs, void* buffer) override;

    void setVersion(uint8_t major, uint8_t minor) {
        major_ = major;
        minor_ = minor;
    }
    // As PSP word 40h and function 30h give it: minor << 8 | major.
    uint16_t versionWord() const { return platform::pair(minor_, major_); }

    // platform::execProgram: AX=4B00h with the name as a host string.
    void exec(const std::string& name, const platform::ExecParameterBlock& block, platform::Registers& regs);

private:
    void int21(platform::Registers& regs, void* buffer);
    // A byte of the caller's data at DS:DX: the host buffer when there is one.
    uint8_t dataByte(const platform::Registers& regs, const void* buffer, size_t i) const;
    void output(uint8_t c);
    // Console input: an extended key comes as 0 and then its scan code.
    uint8_t readCharacter();
    // The Ctrl-C check of console calls: a Ctrl-C waiting or a Ctrl-Break that DOS's INT 1Bh
    // handler noted is taken, "^C" shown and INT 23h called; the program ends unless the
    // handler lets DOS go on.
    void checkBreak();
    // The end of the process: INT 22h-24h come back from the PSP, as DOS restores them.
    [[noreturn]] void endProgram(uint8_t exitCode, bool plain, bool byCtrlC = false);

    Machine& machine_;
    Memory& memory_;
    Clock& clock_;
    Keyboard& keyboard_;
    Breaks& breaks_;
    ChildPrograms& children_;
    uint8_t major_ = 6, minor_ = 22;
    std::optional<uint8_t> pendingScanCode_;  // the second byte of an extended key
};

}  // namespace sim
