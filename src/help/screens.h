// The help's three screens and the form they take in the program file: not in the load image
// but behind it, packed, where the pager reads them when the help is shown. The build's packer
// (tools/packhelp.cpp) writes the same bytes that the pager expects, from these definitions.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace vok::help {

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

// Packed: a run of 2 to 63 blanks is one byte 80h + n, a run of 3 to 63 dashes one byte C0h + n;
// everything else stands as it is (the texts are plain ASCII), and 0 ends a screen.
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

// Packs text into out (when not null) and gives the packed size, the closing 0 included.
constexpr size_t pack(const char* text, uint8_t* out) {
    size_t size = 0, n = 0;
    for (size_t at = 0; text[at] != '\0'; ++size) {
        uint8_t byte = static_cast<uint8_t>(text[at]);
        if (startsRun(text, at, n)) {
            byte = static_cast<uint8_t>((text[at] == ' ' ? blankRun : dashRun) + n);
            at += n;
        } else {
            ++at;
        }
        if (out != nullptr) out[size] = byte;
    }
    if (out != nullptr) out[size] = 0;
    return size + 1;
}

constexpr const char* screens[] = {screen1Text, screen2Text, screen3Text};
constexpr uint8_t screenCount = 3;

// The file ends with one record a screen: the two marker bytes "H1" (and so on), then the
// packed screen. The pager finds a record by its distance from the end of the file and knows
// it by its marker, so that it reads no other file's bytes for the help.
constexpr uint8_t markerSize = 2;
constexpr char marker = 'H';

constexpr size_t recordSize(uint8_t screen) { return markerSize + pack(screens[screen], nullptr); }

// The bytes from the start of a screen's record to the end of the file.
constexpr uint16_t distanceFromEnd(uint8_t screen) {
    size_t distance = 0;
    for (uint8_t i = screen; i < screenCount; ++i) distance += recordSize(i);
    return static_cast<uint16_t>(distance);
}

constexpr size_t trailerSize = distanceFromEnd(0);

// The trailer into out, trailerSize bytes.
constexpr void writeTrailer(uint8_t* out) {
    for (uint8_t i = 0; i < screenCount; ++i) {
        out[0] = marker;
        out[1] = static_cast<uint8_t>('1' + i);
        pack(screens[i], out + markerSize);
        out += recordSize(i);
    }
}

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

}  // namespace vok::help
