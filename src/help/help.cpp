// The paged help: three screens, each ended by a prompt read as the C command reads a key.
#include "help/help.h"

#include <stddef.h>

#include "core/context.h"
#include "core/dos.h"
#include "core/key_reader.h"
#include "core/output.h"
#include "core/run.h"
#include "core/screen.h"
#include "core/sound.h"
#include "help/screen_file.h"
#include "help/screens.h"
#include "platform/platform.h"

namespace vok {

namespace {

using namespace help;

// The program file the screens are read from, for the whole run of the pager.
uint16_t programFile;

// Reads a screen from the program file, unpacks it and writes it with DOS print string, one
// line at a time.
void showScreen(uint8_t screen) {
    char line[lineBufferSize];
    uint8_t length = 0;
    ScreenReader reader;
    openScreen(reader, programFile, screen);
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
}

constexpr char promptA[] = "Press Esc to exit, P to Pause - CR, or space bar for --More-- ";
constexpr char promptB[] = "Press PgUp to repeat the first screen - Esc, CR, or space bar to exit: ";
constexpr uint8_t pageUp = 0xAD;
// The keys a prompt takes: space bar, Enter, Esc and PgUp.
constexpr uint8_t promptKeys[] = {altBlank, returnSurrogate, escapeSurrogate, pageUp};

// The attribute the screen is cleared in: /A's (FFh: the colours under the cursor exchanged),
// else the one under the cursor; once chosen it stays for the run.
uint8_t screenAttribute;

// A prompt in attribute 31, the type-ahead thrown away first: one of its keys within 15
// seconds (the countdown on standard error), or an extended key, under the Ctrl-Break guard,
// with the other switches of the command line; a refused key sounds and waits for the next.
// The prompt is blanked afterwards from where a CR leaves the cursor (on screen the whole
// line; with standard output redirected the prompt stays). The key's code, 0 when the time ran
// out.
uint8_t helpPrompt(const char* text, uint8_t length) {
    flushKeyboard();
    KeyPrompt prompt = commandPrompt();
    prompt.text = reinterpret_cast<const uint8_t*>(text);
    prompt.textLength = length;
    prompt.attribute = 31;
    prompt.wait = 15;
    prompt.keys = {promptKeys, sizeof promptKeys};
    prompt.localFlags =
        static_cast<uint8_t>((prompt.localFlags | localFlag::n | localFlag::x | localFlag::k) & ~localFlag::breakAllowed);
    uint8_t key = readKeyPrompt(prompt);
    writeCharacter(carriageReturn);
    blankWindow(systemCall(0x10, 0x0300).dx, screenAttribute);
    return key;
}

// The screen cleared as B without an argument clears it.
void clearHelpScreen() {
    uint8_t old = loadFont(context.waitValue);
    if (screenAttribute == 0xFF) {
        screenAttribute = exchangedColours(old);
    } else if (screenAttribute == 0) {
        screenAttribute = old;
    }
    clearScreen(screenAttribute);
}

}  // namespace

uint8_t helpPager() {
    screenAttribute = context.attributeValue;
    programFile = openProgramFile();
    for (;;) {
        clearHelpScreen();
        printBanner();
        showScreen(0);
        if (helpPrompt(promptA, sizeof promptA - 1) == escapeSurrogate) break;
        showScreen(1);
        uint8_t key = helpPrompt(promptA, sizeof promptA - 1);
        if (key == escapeSurrogate) break;
        if (key == pageUp) continue;
        showScreen(2);
        key = helpPrompt(promptB, sizeof promptB - 1);
        if (key == pageUp) continue;
        if (key == returnSurrogate) clearHelpScreen();
        break;
    }
    closeProgramFile(programFile);
    platform::terminate(0);
}

uint8_t echoCommand() {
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

}  // namespace vok
