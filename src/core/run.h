// The banner, the fixed messages and the ways a run ends.
#pragma once

#include <stdint.h>

namespace vok {

struct Message {
    const char* text;
    uint8_t length;
};

extern const Message invalidCommandMessage;    // "Invalid command" BEL CR LF
extern const Message outOfEnvironmentMessage;  // "Out of environment space" BEL CR LF

void writeMessage(const Message& message);  // on standard error
void printBanner();                         // on standard output
// The banner as the program was built: a changed one makes every run an invalid command.
bool bannerIntact();

// Set by a "VOK?=ON" in the block the result goes to: the stored value and the exit code are
// shown on standard error.
extern bool traceEnabled;

// The ways a run ends. A function that may end the run says so in its name: Exit at its end
// when it always does, OrExit when one of its outcomes does. Only the handlers and the run
// frame end a run without a name that shows it (a handler's contract allows it).

// "Invalid command" and exit code 0; no variable, no trace.
[[noreturn]] void invalidCommandExit();
// "Out of environment space" and exit code 0, with the trace line when the trace is on; no
// variable.
[[noreturn]] void outOfEnvironmentExit();
// No DOS block for a command's buffer: the sound of /S and exit code 0, writing nothing.
[[noreturn]] void noBufferExit();
// The trace line when the trace is on, then the end of the process with this exit code.
[[noreturn]] void endRun(uint8_t exitCode);

}  // namespace vok
