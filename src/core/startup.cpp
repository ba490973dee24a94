// Start-up, dispatch and the exit path of a run.
#include "core/commands.h"
#include "core/context.h"
#include "core/environment.h"
#include "core/help.h"
#include "core/output.h"
#include "core/parser.h"
#include "core/result.h"
#include "core/run.h"
#include "core/sound.h"
#include "platform/platform.h"

namespace vok {

CommandContext context;

namespace {

constexpr uint8_t counterName[] = {'v', '$', '$', '='};
constexpr uint8_t defaultVarName[] = {'V', 'O', 'K', '='};
constexpr uint8_t noVariableName[] = {'-', '='};
constexpr char errorLevelLabel[] = "\rErrorLevel: ";
constexpr uint8_t firstBannerCounter = 64;  // "0" raised 16 times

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

namespace {

bool bannerIntact() { return checksum(banner) == checksum(bannerText); }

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

// Where the argument scan starts, after the one blank and the command word.
uint16_t scanStart(bool& echo) {
    uint8_t letter = context.commandLetter;
    uint8_t second = context.secondLetter;
    echo = false;
    if (letter == 'E' && second == 'C') {
        echo = true;
        return 3;
    }
    if (letter == blank) {
        echo = true;
        return 0;
    }
    if ((letter == 'B' && second == 'R') || (letter == 'F' && second == 'P')) return 3;
    if (second == 'E') {
        context.extendedMode = 1;
        return 3;
    }
    return 2;
}

[[noreturn]] void echoCommand() {
    if (!context.quotedArg.present) {
        if (context.soundLevel < 2) helpPager();
        playSound();
        platform::terminate(0);
    }
    showPrompt();
    newLineDos();
    if (context.soundLevel >= 2) playSound();
    platform::terminate(0);
}

[[noreturn]] void exitPath(uint8_t exitCode) {
    bool noVariable = context.varNameLength == sizeof noVariableName && context.varName[0] == '-';
    if (!noVariable) {
        if (context.hasOutput(outputFlag::returnCode)) setResultNumber(exitCode);
        bool isEnvironmentCommand = context.commandLetter == 'E';
        bool stored =
            storeResultVariable(isEnvironmentCommand ? StoreMode::withoutTraceCheck : StoreMode::normal);
        if (!stored && !isEnvironmentCommand) {
            writeMessage(outOfEnvironmentMessage);
            exitCode = 0;
        }
    }
    endRun(exitCode);
}

}  // namespace

const Message invalidCommandMessage = {"Invalid command\a\r\n", 18};
const Message outOfEnvironmentMessage = {"Out of environment space\a\r\n", 27};

void writeMessage(const Message& message) { writeStdErr(message.text, message.length); }

void printBanner() { printString(banner); }

void invalidCommandExit() {
    writeMessage(invalidCommandMessage);
    platform::terminate(0);
}

void endRun(uint8_t exitCode) {
    if (context.traceEnabled) {
        context.outputFlags &= ~outputFlag::hex;
        setResultNumber(exitCode);
        writeTraceLine(errorLevelLabel, sizeof errorLevelLabel - 1);
    }
    platform::terminate(exitCode);
}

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
    bool echo;
    parseCommandTail(scanStart(echo));
    if (echo) echoCommand();
    CommandHandler handler = findHandler(context.commandLetter);
    if (handler == nullptr) helpPager();
    exitPath(handler());
}
