// The banner, the fixed messages and the ways a run ends.
#include "core/run.h"

#include "core/environment.h"
#include "core/output.h"
#include "core/result.h"
#include "core/sound.h"
#include "platform/platform.h"

namespace vok {

namespace {

constexpr char errorLevelLabel[] = "\rErrorLevel: ";

constexpr char bannerText[] = "\rVOK Version 2.7 - the batch file's helper for DOS\r\n$";

constexpr uint16_t checksum(const char* text) {
    uint16_t sum = 0;
    for (; *text != '\0'; ++text)
        sum = static_cast<uint16_t>(((sum << 3) | (sum >> 13)) + uint8_t(*text));
    return sum;
}

}  // namespace

// A writable copy with external linkage, so that the integrity test reads what is really in
// memory and the compiler cannot fold it.
char banner[sizeof bannerText] = "\rVOK Version 2.7 - the batch file's helper for DOS\r\n$";
static_assert(sizeof banner == sizeof bannerText);

bool bannerIntact() { return checksum(banner) == checksum(bannerText); }

const Message invalidCommandMessage = {"Invalid command\a\r\n", 18};
const Message outOfEnvironmentMessage = {"Out of environment space\a\r\n", 27};

void writeMessage(const Message& message) { writeStdErr(message.text, message.length); }

void printBanner() { printString(banner); }

void invalidCommandExit() {
    writeMessage(invalidCommandMessage);
    platform::terminate(0);
}

void outOfEnvironmentExit() {
    writeMessage(outOfEnvironmentMessage);
    endRun(0);
}

void noBufferExit() {
    playSound();
    platform::terminate(0);
}

bool traceEnabled;

void endRun(uint8_t exitCode) {
    if (traceEnabled) {
        clearResult();
        appendResultDecimal(exitCode);
        writeTraceLine(errorLevelLabel, sizeof errorLevelLabel - 1);
    }
    platform::terminate(exitCode);
}

}  // namespace vok
