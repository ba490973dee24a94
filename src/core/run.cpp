#include "core/run.h"

#include "core/output.h"
#include "core/result.h"
#include "core/sound.h"
#include "platform/platform.h"

namespace vok {

namespace {

constexpr char errorLevelLabel[] = "\rErrorLevel: ";

constexpr char bannerText[] = "\rVOK Version 2.7 - the batch file's helper for DOS\r\n$";

// The sum of the running sums of the bytes: the last byte counts once, the one before it twice,
// and so on. A changed byte of a text shorter than 257 bytes changes it (by less than 257 times
// 255, which is not a multiple of 10000h), and so do two different neighbours swapped. Two
// additions a byte and no shifts: the 8086 build has no rotate by three in one instruction. The
// loop counts the text's bytes down rather than looking for its zero: a byte less to test each
// time round.
constexpr uint16_t checksum(const char* text) {
    uint16_t sum = 0, weighted = 0;
    for (uint16_t left = sizeof bannerText - 1; left != 0; --left, ++text) {
        sum = static_cast<uint16_t>(sum + uint8_t(*text));
        weighted = static_cast<uint16_t>(weighted + sum);
    }
    return weighted;
}

}  // namespace

// The banner in memory: a writable copy of bannerText with external linkage, so that the
// integrity test reads what is really there and the compiler cannot fold it.
struct Banner {
    char text[sizeof bannerText];
};
static_assert(sizeof bannerText < 257, "checksum tells every changed byte apart");

namespace {

constexpr Banner builtBanner() {
    Banner built{};
    for (size_t i = 0; i < sizeof bannerText; ++i)
        built.text[i] = bannerText[i];
    return built;
}

// The text's sum is a constant of the build, computed by the compiler (clang does not fold the
// call where it stands).
constexpr uint16_t bannerTextSum = checksum(bannerText);

}  // namespace

Banner banner = builtBanner();

bool bannerIntact() { return checksum(banner.text) == bannerTextSum; }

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
