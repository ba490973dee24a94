// Start-up, dispatch and the exit path of a run.
#include "vok/main.h"

#include "core/context.h"
#include "core/dos.h"
#include "core/environment.h"
#include "core/key_reader.h"
#include "core/output.h"
#include "core/parser.h"
#include "core/result.h"
#include "core/run.h"
#include "platform/data_areas.h"
#include "platform/platform.h"
#include "vok/commands.h"

namespace vok {

namespace {

constexpr uint8_t counterName[] = {'v', '$', '$', '='};
constexpr uint8_t firstBannerCounter = 64;  // "0" raised 16 times

// The banner shows on the first run in an environment and then on every 16th: the counter
// "v$$" is raised by one each run and stored anew as "0" when the banner is due.
void runCounterAndBanner() {
    int16_t code = incrementVariableOrExit(counterName, sizeof counterName);
    if (code < 0 || code >= firstBannerCounter || code == 0) {
        printBanner();
        setResultCharacter('0');
        storeResultVariableOrExit({counterName, sizeof counterName, false}, StoreMode::withoutTraceCheck);
    }
    clearResult();
}

// The result into the target variable ("/V-": none), unless the word's row says otherwise
// with the message when it does not fit; then the trace and the end.
[[noreturn]] void exitPath(uint8_t exitCode, uint8_t wordFlags) {
    bool noVariable = context.varNameLength == 2 && context.varName[0] == '-';
    if (!noVariable) {
        if (context.hasOutput(outputFlag::returnCode)) setResultNumber(exitCode);
        bool plain = (wordFlags & wordFlag::plainStore) != 0;
        const StoreTarget target{context.varName, context.varNameLength,
                                 context.hasLocal(localFlag::m) && !result.parentBlock};
        bool stored = storeResultVariableOrExit(target, plain ? StoreMode::withoutTraceCheck : StoreMode::normal);
        if (!stored && !plain) {
            writeMessage(outOfEnvironmentMessage);
            exitCode = 0;
        }
    }
    endRun(exitCode);
}

}  // namespace

}  // namespace vok

extern "C" void vokMain() {
    using namespace vok;
    if (!bannerIntact()) invalidCommandExit();
    runCounterAndBanner();
    if (majorOf(reportedDosVersion()) == 0) {
        // DOS 1 has no handles: the message goes to the console.
        for (uint8_t i = 0; i < invalidCommandMessage.length; ++i)
            writeCharacter(static_cast<uint8_t>(invalidCommandMessage.text[i]));
        platform::terminatePlain();
    }
    const uint8_t* fcbName = platform::ownPsp() + platform::psp::firstFcbName;
    const Dispatch command = findCommand(fcbName[0], fcbName[1]);
    parseOwnCommand(command.flags);
    if (context.hasLocal(localFlag::flush)) flushKeyboard();
    exitPath(command.handler(), command.flags);
}
