// The paged help: three screens, each ended by a prompt read as the C command reads a key.
#include "help/help.h"

#include <stddef.h>

#include "core/context.h"
#include "core/dos.h"
#include "core/output.h"
#include "core/run.h"
#include "core/screen.h"
#include "core/sound.h"
#include "input/keys.h"
#include "platform/platform.h"

namespace vok {

namespace {

// The screens as they are shown, "\n" standing for CR LF.
constexpr char screen1Text[] =
    "  Syntax:  VOK command argument(s) /switches       More Instructions: VOK.DOC\n"
    "Purpose          Command Argument(s) Switches Environment ErrorLevel Extended\n"
    "---------        ------- ----------- ---[/]-- --(VOK=)--- --(Exit)-- --[E]---\n"
    "          --------- String Handling and Screen I/O Commands --------\n"
    "Echo             EC   \"prompt\"            ANS  --         --          --\n"
    "Get character    C[E][\"prompt\"][chars]    All  ASCII Char ASCII code No Echo\n"
    "aNswer yes or no N[E][\"prompt\"][seconds]  All  ASCII Char ASCII code No Echo\n"
    "Get string       S[E][\"prompt\"][pattern]  All  String     Length     Echo .\n"
    "Put string (Zap) Z   [\"string/&var\"][skip]AWX  String     Length     --\n"
    "Standard Input   ZE  [\"prompt\"] [skip]    AWX  String     Length     --\n"
    "In String        #[E] \"string\" ['arg']    WX   Position in string    Extract\n"
    "Moving Text      T[E] \"filespec\" [chars]  EX   ASCII Char ASCII code No Echo\n"
    "Key waiting      I[E][\"prompt\"]           AEX  --Character Waiting-- Get Char\n"
    "Keyboard bUffer  U[E][\"chars\"][num][/Wnum]W    [E]Locks   Length     Caps/Num\n"
    "             For UE: 16=Scroll Lock, 32=Num Lock, 64=Caps Lock\n"
    "'Rithmetic       R [\"+-*/!=&#^~\"] num [/Wnum] AW Result   Result\n"
    "Blank Screen     B[E] [New attribute]     AWX  --Old attribute--     HexAttr\n"
    "Video mode/bordr V[E] [New mode/color]         --Old mode/color--    Border\n"
    "Date and Time    H[E] [\"prompt\"] code    ACSWX Value      Value      Strng/Ctry\n"
    " Code:1=DoW 2=DoM 4=Mon 8=Yr 16=Hr 32=Min 64=Sec 128=odd/even 256=100ths 512=yy\n";

constexpr char screen2Text[] =
    "\r          --------- Disk and File Commands --------\n"
    "File size        F[E] filespec[/Wdiv/X/A] AEWX Bytes/Hex  Kilobytes  Kb/10\n"
    "File date        F[E] filespec /E/Wcode   ACES Value      Value      Strng/Ctry\n"
    "  /E required, /W codes: 2, 4, 8, 16, 32, 64, 512 as for VOK H[E]\n"
    "Full Path        FP   filespec                 Fullpath   Length     --\n"
    "Disk free space  K[E] [drive] [/Wdiv]     AWX  Kilobytes  Kb/10      Kb/100\n"
    "Disk capacity    Q[E] [drive] [/Wdiv]     AWX  Kilobytes  Kb/10      Kb/100\n"
    "Volume label     L[E] [\"label\"][drive]    AX   Label      1=yes,0=no Match\n"
    "EXEC      X[E] \"d:\\path\\program.ext\" 'args'    Exit[Path] Exit[Drive] Path\n"
    "Current dir      Y    [drive]                  Directory  Level:Root=0\n"
    "Current drive    YE          (boot drive /X)   Drive      Drive:A=0\n"
    "          --------- Memory and System Commands --------\n"
    "Environment left E[E]         (full size /X)   Bytes      Bytes      Bytes/10\n"
    "Memory free      M[E]                          Kilobytes  Kilobytes  Kb/10\n"
    "Break Flag       BR [New flag 1=on, 0=off]         Old flag           --\n"
    "Printer(PRN)     P[E] [\"prompt\"] [test]   X    1=yes,0=no 1=yes,0=no Init\n"
    "DOS Version      D[E]                          Major Vers MajorMinor MinorEnv\n"
    "DESQview Version DV                            Major Vers MajorMinor  --\n"
    "4DOS Version     4                             Major Vers MajorMinor  --\n"
    "Windows          4E                            1=yes,0=no 1=yes,0=no  --\n"
    "Coprocessor/CPU  7[E]                          1=yes,0=no 1=yes,0=no CPU Type\n"
    "ANSI.SYS/Model   A[E]                          1=yes,0=no 1=yes,0=no PC Model\n"
    "Warm/Cold Boot   W[E] [\"prompt\"][arg]          If arg:1=warm, 0=cold ColdBoot\n";

constexpr char screen3Text[] =
    "\r Surrogates: }=Carriage Return, ~=Escape, Alt-255=Space/Blank.\n"
    " GLOBAL SWITCHES: (apply to most commands if appropriate)\n"
    "  /H Hex output, /M Master Env, /R Return Code in Environment, /U /L case\n"
    "  /B flush key Buffer, /TL/TR/T Trim Left/Right/Both, /V[&]var=, /V- No var\n"
    " LOCAL SWITCHES: (action depends on the command)\n"
    "  /A[num] Attribute [\"prompt\"], All bytes [F], ASCII [R] /N No CR\n"
    "  /K 10 second timeout Kountdown, /S[n] Sound control/Date format\n"
    "  /C suppress Ctrl-Break during input [C,S,N], Compressed date [H,F/E]\n"
    "  /E /X EXtended keys/EXtra feature, /W[num] Wait or numerical value\n"
    " See VOK.DOC for additional features and BATch programming instructions.\n";
// Packed for the program file: a run of 2 to 63 blanks is one byte 80h + n, a run of 3 to 63
// dashes one byte C0h + n; everything else stands as it is. The texts are plain ASCII.
constexpr uint8_t blankRun = 0x80, dashRun = 0xC0, runMask = 0x3F;

constexpr size_t runLength(const char* text, size_t at) {
    size_t n = 0;
    while (text[at + n] == text[at] && n < runMask) ++n;
    return n;
}

constexpr bool startsRun(const char* text, size_t at, size_t& n) {
    n = runLength(text, at);
    return (text[at] == ' ' && n >= 2) || (text[at] == '-' && n >= 3);
}

constexpr size_t packedSize(const char* text) {
    size_t size = 1, n = 0;
    for (size_t at = 0; text[at] != '\0'; at += startsRun(text, at, n) ? n : 1) ++size;
    return size;
}

template <size_t N>
struct PackedText {
    uint8_t bytes[N];
};

template <size_t N>
constexpr PackedText<N> pack(const char* text) {
    PackedText<N> packed{};
    size_t out = 0, n = 0;
    for (size_t at = 0; text[at] != '\0'; ++out) {
        if (startsRun(text, at, n)) {
            packed.bytes[out] = static_cast<uint8_t>((text[at] == ' ' ? blankRun : dashRun) + n);
            at += n;
        } else {
            packed.bytes[out] = static_cast<uint8_t>(text[at++]);
        }
    }
    return packed;
}

constexpr auto screen1 = pack<packedSize(screen1Text)>(screen1Text);
constexpr auto screen2 = pack<packedSize(screen2Text)>(screen2Text);
constexpr auto screen3 = pack<packedSize(screen3Text)>(screen3Text);

// The longest line with its CR LF and the "$" of DOS print string.
constexpr size_t lineBufferSize = 84;
constexpr bool linesFit(const char* text) {
    size_t length = 0;
    for (; *text != '\0'; ++text) {
        length = *text == '\n' ? 0 : length + 1;
        if (length + 3 > lineBufferSize) return false;
    }
    return true;
}
static_assert(linesFit(screen1Text) && linesFit(screen2Text) && linesFit(screen3Text));

// Unpacks a screen and writes it with DOS print string, one line at a time.
void showScreen(const uint8_t* packed) {
    char line[lineBufferSize];
    uint8_t length = 0;
    for (uint8_t c; (c = *packed++) != 0;) {
        if (c >= blankRun) {
            char fill = c >= dashRun ? '-' : ' ';
            for (uint8_t n = c & runMask; n != 0; --n) line[length++] = fill;
        } else if (c == '\n') {
            line[length++] = carriageReturn;
            line[length++] = lineFeed;
            line[length] = '$';
            printString(line);
            length = 0;
        } else {
            line[length++] = static_cast<char>(c);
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
    KeyPrompt& prompt = commandPrompt();
    prompt.text = reinterpret_cast<const uint8_t*>(text);
    prompt.textLength = length;
    prompt.attribute = 31;
    prompt.wait = 15;
    prompt.keys = {promptKeys, sizeof promptKeys};
    prompt.localFlags =
        static_cast<uint8_t>((prompt.localFlags | localFlag::n | localFlag::x | localFlag::k) & ~localFlag::breakAllowed);
    uint8_t key = readKeyPrompt();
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
    for (;;) {
        clearHelpScreen();
        printBanner();
        showScreen(screen1.bytes);
        if (helpPrompt(promptA, sizeof promptA - 1) == escapeSurrogate) break;
        showScreen(screen2.bytes);
        uint8_t key = helpPrompt(promptA, sizeof promptA - 1);
        if (key == escapeSurrogate) break;
        if (key == pageUp) continue;
        showScreen(screen3.bytes);
        key = helpPrompt(promptB, sizeof promptB - 1);
        if (key == pageUp) continue;
        if (key == returnSurrogate) clearHelpScreen();
        break;
    }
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
