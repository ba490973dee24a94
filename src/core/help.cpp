// The paged help: three screens, each ended by a prompt that the C command shows and reads.
#include "core/help.h"

#include <stddef.h>

#include "core/context.h"
#include "core/output.h"
#include "core/parser.h"
#include "core/result.h"
#include "core/run.h"
#include "help/screen_file.h"
#include "help/screens.h"
#include "input/keys.h"
#include "platform/platform.h"
#include "text/screen.h"

namespace vok {

namespace {

using namespace help;

// Reads a screen from the program file, unpacks it and writes it with DOS print string, one
// line at a time.
void showScreen(uint8_t screen) {
    char line[lineBufferSize];
    uint8_t length = 0;
    ScreenReader reader;
    openScreen(reader, screen);
    // The file's bytes fill the line only as far as it holds, whatever they are.
    auto put = [&](char c) {
        if (length < lineBufferSize - 3) line[length++] = c;
    };
    for (uint8_t c; (c = nextByte(reader)) != 0;) {
        if (c >= blankRun) {
            char fill = c >= dashRun ? '-' : ' ';
            for (uint8_t n = c & runMask; n != 0; --n) put(fill);
        } else if (c == '\n') {
            line[length++] = carriageReturn;
            line[length++] = lineFeed;
            line[length] = '$';
            printString(line);
            length = 0;
        } else {
            put(static_cast<char>(c));
        }
    }
    closeScreen(reader);
}

constexpr char promptA[] = "Press Esc to exit, P to Pause - CR, or space bar for --More-- ";
constexpr char promptB[] = "Press PgUp to repeat the first screen - Esc, CR, or space bar to exit: ";
// The prompt's end, the accepted keys (space bar, Enter, Esc, PgUp) and the prompt's switches.
constexpr char promptSwitches[] = "\" \xFF}~\xAD/A31/W15/NXV-=/B/C/K";
constexpr uint8_t pageUp = 0xAD;

// " C "prompt" keys/switches" and CR into the command tail, with its length byte.
void writePromptLine(const char* prompt) {
    uint8_t* tail = commandTail();
    uint8_t* end = tail;
    const char* const parts[] = {" C \"", prompt, promptSwitches};
    for (const char* part : parts)
        while (*part != '\0') *end++ = static_cast<uint8_t>(*part++);
    *end = carriageReturn;
    tail[-1] = static_cast<uint8_t>(end - tail);
}

// The C command on the prompt line in the command tail, its switches for the prompt only;
// the prompt is blanked afterwards from where a CR leaves the cursor (on screen the whole
// line; with standard output redirected the prompt stays). The key's code, 0 when the time
// ran out.
uint8_t helpPrompt() {
    uint8_t attribute = context.attributeValue;
    uint16_t wait = context.waitValue;
    context.commandLetter = 'C';  // the prompt line's command, which its parse and the C handler see
    parseCommandTail(2);
    uint8_t key = singleKeyInput();
    context.attributeValue = attribute;
    context.waitValue = wait;
    writeCharacter(carriageReturn);
    platform::Registers regs;
    regs.ax = 0x0300;
    platform::interrupt(0x10, regs);
    blankWindow(regs.dx, context.attributeValue);
    return key;
}

// The screen cleared as B without an argument clears it.
void clearScreen() {
    context.plainArg.length = 0;
    clearResult();
    blankScreen();
}

}  // namespace

void helpPager() {
    for (;;) {
        clearScreen();
        printBanner();
        showScreen(0);
        writePromptLine(promptA);
        if (helpPrompt() == escapeSurrogate) break;
        showScreen(1);
        uint8_t key = helpPrompt();
        if (key == escapeSurrogate) break;
        if (key == pageUp) continue;
        showScreen(2);
        writePromptLine(promptB);
        key = helpPrompt();
        if (key == pageUp) continue;
        if (key == returnSurrogate) clearScreen();
        break;
    }
    platform::terminate(0);
}

}  // namespace vok
