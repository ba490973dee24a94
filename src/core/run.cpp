#include "core/run.h"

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

// The banner in memory: a writable copy of bannerText with external linkage, so that the
// integrity test reads what is really there and the compiler cannot fold it.
struct Banner {
    char text[sizeof bannerText];
};

namespace {

constexpr Banner builtBanner() {
    Banner built{};
    for (size_t i = 0; i < sizeof bannerText; ++i)
        built.text[i] = bannerText[i];
    return built;
}

}  // namespace

Banner banner = builtBanner();

bool bannerIntact() {
    constexpr uint16_t built = checksum(bannerText);
    return checksum(banner.text) == built;
}

const Message invalidCommandMessage = {"Invalid command\a\r\n", 18};
const Message outOfEnvironmentMessage = {"Out of environment space\a\r\n", 27};

void writeMessage(const Message& message) { writeStdErr(message.text, message.length); }

void printBanner() { printString(banner.text); }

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
