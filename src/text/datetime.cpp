#include "text/datetime.h"

#include "core/context.h"
#include "core/key_reader.h"
#include "core/parser.h"
#include "core/result.h"

namespace vok {

namespace {

// As the C command with that time limit and every key: the prompt, the /K countdown, the echo
// in the number form and the line break. The key itself is dropped. Out of line, so that its
// prompt record costs the report without a wait nothing.
__attribute__((noinline)) void waitForAnyKey(uint16_t seconds) {
    KeyPrompt prompt = commandPrompt();
    prompt.wait = seconds;
    prompt.keys = {nullptr, 0};
    readKeyPrompt(prompt);
}

// The wait before the report: /W seconds, or with /X until the time of day hhmm. The quoted
// argument is its prompt, so it is no prefix afterwards.
void waitBeforeReport() {
    uint16_t seconds = context.waitValue;
    if (context.hasLocal(localFlag::x)) {
        DateTime now;
        readTime(now);
        seconds = secondsUntil(context.waitValue, now);
    }
    if (seconds != 0) waitForAnyKey(seconds);
}

}  // namespace

uint16_t secondsUntil(uint16_t hhmm, const DateTime& now) {
    uint16_t target = static_cast<uint16_t>(static_cast<uint8_t>(hhmm / 100) * 60 + hhmm % 100);
    const uint16_t current = static_cast<uint16_t>(now.hour * 60 + now.minute);
    if (target < current) target = static_cast<uint16_t>(target + 1440);
    const uint16_t minutes = static_cast<uint16_t>(target - current);
    if (minutes == 0) return 0;        // the time has come
    if (minutes > 1092) return 64800;  // beyond 65535 seconds: 18 hours
    return static_cast<uint16_t>(minutes * 60 - now.second);
}

uint8_t dateTimeCommand() {
    const bool waits = context.waitValue != 0;
    if (waits) waitBeforeReport();
    const uint16_t code = plainArgNumber();
    DateTime when;
    readDate(when);
    if (!context.hasLocal(localFlag::breakAllowed)) {  // /C: the packed DOS date
        setResultNumber(static_cast<uint16_t>((when.year - 1980) * 512 + when.month * 32 + when.day));
        return when.day;
    }
    return formatDateTime(code, when, DateTimeEntry::clock, !waits);
}

}  // namespace vok
