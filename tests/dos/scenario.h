// A scenario: one run of a DOS program (or one CALL of a batch file) under CAPTURE, and what
// it must show. Read from a scenario file (scenario_file.h), written into RUN.BAT
// (batch_writer.h), its outcome read back (outcome.h) and compared (comparison.h).
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dos_session.h"

namespace scenarios {

using dos_session::Dos;

constexpr size_t maxQueuedKeys = 15;  // what the BIOS keyboard buffer holds, and CAPTURE -n passes on
constexpr size_t maxLaterKeys = 9;    // what CAPTURE -t types during a run
inline const std::string errorLevelBatch = "LEVEL$.BAT";  // see batch_writer.cpp
inline const std::string dosboxMachine = "dosbox";      // machine: dosbox, DOSBox's PC only

struct ScreenCheck {
    int row;
    std::string text;  // escaped, placeholders unexpanded
};

struct AttrCheck {
    int row, column, value;
};

struct Scenario {
    std::string name;
    int line = 0;
    std::string file;  // S001
    std::optional<Dos> onlyOn;
    bool secondary = false;  // runs in a secondary shell: %COMSPEC% /C NAME.BAT
    bool helper = false;     // CAPTURE starts a second CAPTURE, which runs the command line
    std::vector<std::pair<std::string, std::string>> sets;
    std::optional<int> fill;
    std::vector<unsigned> keys;
    std::vector<std::pair<int, unsigned>> laterKeys;  // ticks after the start, key word
    std::vector<std::pair<int, std::string>> typed;    // on QEMU: milliseconds after the start, key
    std::string machine;                               // QEMU's machine options for its boot
    bool restart = false;       // the run restarts the machine: RUN.BAT goes on after it once rebooted
    std::optional<std::string> bootFlag;  // the word at 40:72h as the restart found it, HHHH
    bool marked = false;        // on QEMU: names itself on COM1 as it starts, for the typed keys
    bool sectionStart = false;  // the first after a "# ---" line of its file
    std::vector<unsigned> keysAhead;  // queued by a CAPTURE of their own before the run, which keeps them
    std::optional<int> hangTicks;     // the hang watch writes NAME.HNG, the screen, from this many ticks on
    std::string rawVariable;   // NAME=value written into the environment by CAPTURE
    std::optional<int> padTo;  // the command tail padded to this many characters
    std::optional<int> cls;    // the attribute to clear the screen with
    bool saveScreen = false;   // CAPTURE writes the screen file: a screen or attribute is checked
    int screenRows = 25;       // the rows it writes, down to the last one checked
    bool probeLoad = false;    // CAPTURE finds the program's PSP first: {memfree} is expected
    bool keepKeys = false;     // the keyboard buffer passes from the run before to the next
    bool blankFcbs = false;    // CAPTURE passes the program blank FCBs
    std::optional<std::string> standardInput;  // the text of NAME.IN, the program's standard input
    std::string date;                          // YYYYMMDD: DOS's date for the run
    std::string run;           // as written
    std::string program;       // the DOS file name
    // batch: NAME.BAT args instead of run: the batch file is CALLed from RUN.BAT, the keys
    // queued and DOS's date set before it, the outcome read from the screen, the variables,
    // ERRORLEVEL (when exit: is given) and the files it left.
    std::string batch;          // NAME.BAT
    std::string batchText;      // its bytes
    bool counterReset = false;  // v$$ set to 0 before and after it: no banner within 15 VOK runs
    bool exitGiven = false;
    std::vector<std::pair<std::string, std::optional<std::string>>> filesAfter;  // DOS path, contents; none: absent
    std::string args;
    bool isVok = false;
    bool vokUnderKiv = false;  // KIV VOK.EXE ...: VOK runs, its banner follows KIV's
    // Expected; placeholders and escapes still in.
    std::string exitCode = "0";
    int termination = 0;  // the termination type CAPTURE reports: 1 when DOS ended it on Ctrl-C
    bool dosMayEnd = false;  // or DOS ends it on a typed Ctrl-C it saw first, the environment kept
    std::vector<std::pair<std::string, std::string>> vars;
    std::vector<std::string> novars;
    std::vector<std::pair<std::string, std::string>> primaryVars;  // after the secondary shell ended
    std::vector<std::string> primaryNovars;
    std::string stdoutText, stderrText;
    std::optional<std::string> stderrRuns;            // stderr with repeated two-byte writes once
    std::optional<std::string> stderrStart;           // what stderr begins with (its length varies)
    std::optional<std::pair<long, long>> tickRange;  // how long the run may take
    std::vector<ScreenCheck> screens;
    std::vector<AttrCheck> attrs;
    std::optional<bool> banner;
    std::optional<int> keysLeft;
    std::optional<std::string> keyWords;  // the first 8 left, in hexadecimal
    std::vector<std::pair<std::string, std::optional<std::string>>> files;  // name, contents; none: a directory
    std::optional<std::vector<std::string>> mayChange;  // the only variables that may change
    bool wellFormed = false;                            // every entry after the run NAME=value, once
    bool expectBanner = false;                          // from the run counter model
};

}  // namespace scenarios
