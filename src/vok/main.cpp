// Start-up, dispatch and the exit path of a run.
#include "vok/main.h"

#include "core/context.h"
#include "core/environment.h"
#include "core/output.h"
#include "core/parser.h"
#include "core/result.h"
#include "core/run.h"
#include "platform/platform.h"
#include "vok/commands.h"

namespace vok {

CommandContext context;

namespace {

constexpr uint8_t counterName[] = {'v', '$', '$', '='};
constexpr uint8_t defaultVarName[] = {'V', 'O', 'K', '='};
constexpr uint8_t noVariableName[] = {'-', '='};
constexpr uint8_t firstBannerCounter = 64;  // "0" raised 16 times

// The banner shows on the first run in an environment and then on every 16th: the counter
// "v$$" is raised by one each run and stored anew as "0" when the banner is due.
void runCounterAndBanner() {
    context.varName = counterName;
    context.varNameLength = sizeof counterName;
    int16_t code = incrementResultVariable();
    if (code < 0 || code >= firstBannerCounter || code == 0) {
        printBanner();
        setResultNumber(0);
        storeResultVariable(StoreMode::withoutTraceCheck);
    }
    clearResult();
}

bool isDos1() {
    platform::Registers regs;
    regs.ax = 0x3000;
    platform::interrupt(0x21, regs);
    return regs.al() == 0;
}

[[noreturn]] void exitPath(uint8_t exitCode, uint8_t wordFlags) {
    bool noVariable = context.varNameLength == sizeof noVariableName && context.varName[0] == '-';
    if (!noVariable) {
        if (context.hasOutput(outputFlag::returnCode)) setResultNumber(exitCode);
        bool plain = (wordFlags & wordFlag::plainStore) != 0;
        bool stored = storeResultVariable(plain ? StoreMode::withoutTraceCheck : StoreMode::normal);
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
    context = CommandContext{};
    result = ResultBuffer{};
    if (!bannerIntact()) invalidCommandExit();
    runCounterAndBanner();
    context.varName = defaultVarName;
    context.varNameLength = sizeof defaultVarName;
    if (isDos1()) {
        // DOS 1 has no handles: the message goes to the console.
        for (uint8_t i = 0; i < invalidCommandMessage.length; ++i)
            writeCharacter(static_cast<uint8_t>(invalidCommandMessage.text[i]));
        platform::terminatePlain();
    }
    const uint8_t* fcbName = platform::ownPsp() + 0x5D;
    context.commandLetter = fcbName[0];
    context.secondLetter = fcbName[1];
    const Dispatch command = findCommand(fcbName[0], fcbName[1]);
    parseCommandTail(command.flags);
    exitPath(command.handler(), command.flags);
}
