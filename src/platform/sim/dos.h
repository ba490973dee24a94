// DOS services: INT 20h and the INT 21h functions the programs call (console and handle
// output, console and standard input, vectors, FCB parsing, version, memory resize, EXEC,
// termination, PSP).
#pragma once

#include <functional>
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
    // Standard input redirected from a file with this text; without it, input comes from the
    // keyboard.
    void setStandardInput(const std::string& text) {
        standardInput_ = text;
        inputRead_ = 0;
    }
    // Every handle read of standard input fails with this DOS error code; standard input
    // stays redirected (an empty file unless set).
    void failStandardInputReads(uint16_t dosError) {
        if (!standardInput_) setStandardInput("");
        inputReadError_ = dosError;
    }
    // As PSP word 40h and function 30h give it: minor << 8 | major.
    uint16_t versionWord() const { return platform::pair(minor_, major_); }
    // What function 3306h gives instead (DOS 5 on), and 3305h's boot drive (1 = A:).
    void setTrueVersion(uint8_t major, uint8_t minor) { trueVersion_ = platform::pair(minor, major); }
    void setBootDrive(uint8_t drive) { bootDrive_ = drive; }
    // Ctrl-Break checking (BREAK ON/OFF, INT 21h 3300h and 3301h); off at start.
    bool breakChecking() const { return breakChecking_ != 0; }
    void setBreakChecking(bool on) { breakChecking_ = on ? 1 : 0; }
    // Hears each character DOS writes to the console (standard output).
    void onConsoleOutput(std::function<void(uint8_t)> listener) { consoleListener_ = std::move(listener); }
    // INT 21h 3Fh on a handle other than standard input: true when the files served it.
    void onFileRead(std::function<bool(platform::Registers&, void*)> reader) { fileRead_ = std::move(reader); }

    // platform::execProgram: AX=4B00h with the name as a host string.
    void exec(const std::string& name, const platform::ExecParameterBlock& block, platform::Registers& regs);

private:
    void int21(platform::Registers& regs, void* buffer);
    void resizeBlock(platform::Registers& regs);
    // A byte of the caller's data at DS:DX: the host buffer when there is one.
    uint8_t dataByte(const platform::Registers& regs, const void* buffer, size_t i) const;
    void output(uint8_t c);
    // Console input: an extended key comes as 0 and then its scan code.
    uint8_t readCharacter();
    // Function 0Ah: a line into the buffer at DS:DX (maximum, count, characters, CR).
    void bufferedInput(const platform::Registers& regs, void* buffer);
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
    std::optional<uint16_t> trueVersion_;
    uint8_t bootDrive_ = 3;
    uint8_t breakChecking_ = 0;
    std::function<void(uint8_t)> consoleListener_;
    std::function<bool(platform::Registers&, void*)> fileRead_;
    unsigned idleStatusCalls_ = 0;  // input status calls in a row with no key to come
    std::optional<uint8_t> pendingScanCode_;  // the second byte of an extended key
    std::optional<std::string> standardInput_;
    size_t inputRead_ = 0;
    uint16_t inputReadError_ = 0;  // 0: reads succeed
};

}  // namespace sim
