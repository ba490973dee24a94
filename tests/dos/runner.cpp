// dos_runner: the real VOK.EXE in headless DOSBox, under DOSBox's own DOS or under FreeDOS
// booted from a diskette image.
//
//   dos_runner --dosbox PATH --dos-dir DIR [--freedos IMAGE] --scenarios FILE [--scenarios ...]
//              [--examples DIR] [--work DIR] [--keep] [--timeout S]
//       Boots once for every scenario of the FILEs, in order (format: see scenarios.txt), that
//       is for this DOS, then prints PASS or FAIL with the differences for each, and "N passed,
//       M failed". A scenario's batch: names a batch file of DIR. Exits 77 (skipped) when the
//       FreeDOS image is missing.
//   dos_runner --dosbox PATH --dos-dir DIR [--freedos IMAGE] [--set NAME=value]... [--screen]
//              --run "VOK R 5 /Vx" [--run ...]... | --batch FILE.BAT [ARG...] [--type TEXT]
//       Runs command lines one after the other in one session (the word VOK may be left
//       out) and shows their output, exit code and the variables they changed; or runs a batch
//       file (stored with CR LF line ends) with its arguments, the keys of TEXT (with escapes:
//       \r is Enter, \x1B Esc) queued, and shows the screen, ERRORLEVEL and the variables
//       afterwards.
//
// Each command line runs through CAPTURE.COM, which records standard output and error, the
// exit code, the text screen and the parent's environment room; "SET > NAME.ENV" before and
// "SET >> NAME.ENV" after, with a line between them, show the environment as the batch file
// sees it (one file, not two: every file takes 512 bytes at least on the FreeDOS diskette).
//
// Under DOSBox's DOS the work directory is drive C:. Under FreeDOS a copy of the image is
// booted: the work directory's DOS files go into its \T (the root holds only 224 entries) with
// mtools, an AUTOEXEC.BAT of ours runs RUN.BAT there, and the results come back the same way
// once RUN.BAT's last file shows on the image.
#include <utime.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "dos_session.h"

using namespace dos_session;

namespace {

const std::string bannerText = "\rVOK Version 2.7 - the batch file's helper for DOS\r\n";
constexpr int bannerInterval = 16;
constexpr size_t maxCaptureTail = 126;
constexpr int skippedExitCode = 77;
constexpr size_t maxBatchKeys = 8;  // what CAPTURE -n passes on
const std::string errorLevelBatch = "LEVEL$.BAT";  // see errorLevelLines
const std::string listingsMark = "--after--";       // between the SET listings in NAME.ENV

struct Options : SessionOptions {
    std::vector<fs::path> scenarios;
    std::optional<fs::path> examples;
    std::vector<std::string> runs;
    std::vector<std::string> sets;
    std::optional<fs::path> batch;
    std::vector<std::string> batchArgs;
    std::string typed;
    bool screen = false;
};

// --- Text helpers ---------------------------------------------------------------------------

// Bytes as a readable quoted string: \r \n \a \t \\ and \xHH for the rest of the controls.
std::string show(const std::string& bytes) {
    std::string out = "\"";
    for (unsigned char c : bytes) {
        switch (c) {
            case '\r': out += "\\r"; break;
            case '\n': out += "\\n"; break;
            case '\a': out += "\\a"; break;
            case '\b': out += "\\b"; break;
            case '\t': out += "\\t"; break;
            case '\\': out += "\\\\"; break;
            case '"': out += "\\\""; break;
            default:
                if (c >= 0x20 && c < 0x7F) {
                    out += static_cast<char>(c);
                } else {
                    char hex[8];
                    std::snprintf(hex, sizeof hex, "\\x%02X", c);
                    out += hex;
                }
        }
    }
    return out + "\"";
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string unescape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (++i >= text.size()) throw FileError{"a backslash ends the value"};
        switch (text[i]) {
            case 'r': out += '\r'; break;
            case 'n': out += '\n'; break;
            case 'a': out += '\a'; break;
            case 'b': out += '\b'; break;
            case 't': out += '\t'; break;
            case '\\': out += '\\'; break;
            case 'x': {
                int high = i + 1 < text.size() ? hexDigit(text[i + 1]) : -1;
                int low = i + 2 < text.size() ? hexDigit(text[i + 2]) : -1;
                if (high < 0 || low < 0) throw FileError{"\\x needs two hex digits"};
                out += static_cast<char>(high * 16 + low);
                i += 2;
                break;
            }
            default: throw FileError{std::string("unknown escape \\") + text[i]};
        }
    }
    return out;
}

long parseNumber(const std::string& text, const std::string& what, int base = 10) {
    size_t used = 0;
    long value = 0;
    try {
        value = std::stol(text, &used, base);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used == 0 || used != text.size()) throw FileError{what + " is not a number: " + text};
    return value;
}

// --- Placeholders ------------------------------------------------------------------------------

struct Measured {
    long envsize = 0;
    long envfree = 0;
    long time = 0;     // HHMM
    long memfree = 0;  // KB from the program's PSP to the end of base memory, less 1
};

// {envsize}, {envfree}, {hour} and {minute} (DOS's clock just before the run; {hh} and {mm}
// with two digits), {memfree} (base memory in KB less what lies below the program's PSP, and
// 1), with + - / and a number applied left to right ({envfree/10}, {envfree+8}),
// {min255:EXPR}, and {hex:EXPR} in upper-case hexadecimal.
long evaluate(const std::string& expression, const Measured& measured) {
    std::string text = expression;
    bool cap = false;
    if (text.rfind("min255:", 0) == 0) {
        cap = true;
        text = text.substr(7);
    }
    size_t at = text.find_first_of("+-/");
    std::string base = text.substr(0, at);
    long value;
    if (base == "memfree") {
        value = measured.memfree;
    } else if (base == "envsize") {
        value = measured.envsize;
    } else if (base == "envfree") {
        value = measured.envfree;
    } else if (base == "hour" || base == "hh") {
        value = measured.time / 100;
    } else if (base == "minute" || base == "mm") {
        value = measured.time % 100;
    } else {
        throw FileError{"unknown placeholder {" + expression + "}"};
    }
    while (at != std::string::npos) {
        char op = text[at];
        size_t next = text.find_first_of("+-/", at + 1);
        long operand = parseNumber(text.substr(at + 1, next == std::string::npos ? next : next - at - 1),
                                   "placeholder operand");
        if (op == '+') value += operand;
        if (op == '-') value -= operand;
        if (op == '/') {
            if (operand == 0) throw FileError{"division by zero in {" + expression + "}"};
            value /= operand;
        }
        at = next;
    }
    return cap ? std::min(value, 255L) : value;
}

// {vokbanner} stays as it is, for compare() to fill in.
const std::string vokBannerMark = "{vokbanner}";

std::string expand(const std::string& text, const Measured& measured) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '{') {
            out += text[i];
            continue;
        }
        size_t close = text.find('}', i);
        if (close == std::string::npos) throw FileError{"{ without }"};
        std::string expression = text.substr(i + 1, close - i - 1);
        i = close;
        if ("{" + expression + "}" == vokBannerMark) {
            out += vokBannerMark;
            continue;
        }
        std::string number;
        if (expression.rfind("hex:", 0) == 0) {
            char digits[16];
            std::snprintf(digits, sizeof digits, "%lX", evaluate(expression.substr(4), measured));
            number = digits;
        } else {
            number = std::to_string(evaluate(expression, measured));
        }
        if ((expression == "hh" || expression == "mm") && number.size() < 2) number = "0" + number;
        out += number;
    }
    return out;
}

// --- Scenarios ---------------------------------------------------------------------------------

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
    std::string rawVariable;   // NAME=value written into the environment by CAPTURE
    std::optional<int> padTo;  // the command tail padded to this many characters
    std::optional<int> cls;    // the attribute to clear the screen with
    bool saveScreen = false;   // CAPTURE writes the screen file: a screen or attribute is checked
    int screenRows = 25;       // the rows it writes, down to the last one checked
    bool probeLoad = false;    // CAPTURE finds the program's PSP first: {memfree} is expected
    bool keepKeys = false;     // the keyboard buffer passes from the run before to the next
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

// The DOS file a program word names: VOK is VOK.EXE, a name without extension is looked up
// as .EXE, then .COM.
std::string programFile(const std::string& word, const fs::path& dosDir) {
    std::string name = upper(word);
    if (name.find('.') != std::string::npos) return name;
    for (const char* extension : {".EXE", ".COM"}) {
        if (fs::exists(dosDir / (name + extension))) return name + extension;
    }
    throw FileError{"no program " + name + ".EXE or .COM in " + dosDir.string()};
}

void setCommandLine(Scenario& s, const std::string& commandLine, const fs::path& dosDir) {
    std::string text = trim(commandLine);
    if (text.empty()) throw FileError{"empty command line"};
    if (text.find_first_of("<>|") != std::string::npos)
        throw FileError{"< > | in a command line would be redirections of the batch file"};
    size_t blank = text.find_first_of(" \t");
    s.run = text;
    s.program = programFile(text.substr(0, blank), dosDir);
    s.args = blank == std::string::npos ? "" : trim(text.substr(blank));
    s.isVok = s.program == "VOK.EXE";
    s.vokUnderKiv = s.program == "KIV.COM" && upper(s.args.substr(0, s.args.find_first_of(" \t"))) == "VOK.EXE";
}

// A batch file's bytes, which must keep CR LF line ends: FreeCOM loses its way in a batch file
// with bare line feeds (a GOTO never returns).
std::string batchFileText(const fs::path& path) {
    bool found = false;
    std::string text = readFile(path, &found);
    if (!found) throw FileError{"cannot read " + path.string()};
    for (size_t i = 0; i < text.size(); ++i) {
        bool lineEnd = text[i] == '\n' ? i > 0 && text[i - 1] == '\r' : text[i] != '\r' || (i + 1 < text.size() && text[i + 1] == '\n');
        if (!lineEnd) throw FileError{path.string() + ": a line that does not end with CR LF at byte " + std::to_string(i)};
    }
    if (text.size() < 2 || text.compare(text.size() - 2, 2, "\r\n") != 0)
        throw FileError{path.string() + ": the last line does not end with CR LF"};
    return text;
}

// batch: NAME.BAT args, NAME.BAT from the examples' directory.
void setBatch(Scenario& s, const std::string& value, const std::optional<fs::path>& examples) {
    if (!examples) throw FileError{"batch: needs --examples DIR"};
    std::string text = trim(value);
    size_t blank = text.find_first_of(" \t");
    std::string name = text.substr(0, blank);
    if (!isDosFileName(name) || name.size() < 5 || name.compare(name.size() - 4, 4, ".BAT") != 0 ||
        name == "RUN.BAT" || name == errorLevelBatch || name.rfind("S0", 0) == 0 || name.rfind("R0", 0) == 0)
        throw FileError{"batch: an upper-case 8.3 NAME.BAT that is not one of the run's own: " + name};
    std::string args = blank == std::string::npos ? "" : trim(text.substr(blank));
    if (args.find_first_of("<>|") != std::string::npos)
        throw FileError{"< > | in batch: would be redirections of RUN.BAT"};
    s.batch = name;
    s.args = args;
    s.run = "CALL " + text;
    s.batchText = batchFileText(*examples / name);
}

void checkSetValue(const std::string& assignment) {
    size_t equals = assignment.find('=');
    if (equals == std::string::npos || equals == 0) throw FileError{"set needs NAME=value"};
    if (assignment.find_first_of("<>|") != std::string::npos)
        throw FileError{"< > | in a SET line would be redirections of the batch file"};
}

std::pair<std::string, std::string> splitAssignment(const std::string& text) {
    size_t equals = text.find('=');
    return {text.substr(0, equals), text.substr(equals + 1)};
}

// Reads one scenario file's scenarios onto the end of `scenarios`.
void readScenarios(const fs::path& path, const fs::path& dosDir, const std::optional<fs::path>& examples,
                   std::vector<Scenario>& scenarios) {
    bool found = false;
    std::istringstream in(readFile(path, &found));
    if (!found) throw FileError{"cannot read " + path.string()};
    const size_t first = scenarios.size();
    std::string rawLine;
    int lineNumber = 0;
    const Measured probe{1000, 500};
    auto fail = [&](const std::string& message) {
        throw FileError{path.string() + ":" + std::to_string(lineNumber) + ": " + message};
    };
    while (std::getline(in, rawLine)) {
        ++lineNumber;
        std::string line = trim(rawLine);
        if (line.empty() || line[0] == '#') continue;
        size_t colon = line.find(':');
        if (colon == std::string::npos) fail("expected key: value");
        std::string key = trim(line.substr(0, colon));
        std::string value = trim(line.substr(colon + 1));
        try {
            if (key == "scenario") {
                if (value.empty()) fail("a scenario needs a name");
                for (const Scenario& other : scenarios)
                    if (other.name == value) fail("scenario " + value + " appears twice");
                Scenario s;
                s.name = value;
                s.line = lineNumber;
                char file[8];
                std::snprintf(file, sizeof file, "S%03zu", scenarios.size() + 1);
                s.file = file;
                scenarios.push_back(s);
                continue;
            }
            if (scenarios.empty()) fail("'" + key + "' before the first scenario:");
            Scenario& s = scenarios.back();
            if (key == "set") {
                checkSetValue(value);
                s.sets.push_back(splitAssignment(value));
            } else if (key == "fill") {
                s.fill = static_cast<int>(parseNumber(value, "fill"));
            } else if (key == "keys") {
                std::istringstream words(value);
                std::string word;
                while (std::getline(words, word, ','))
                    s.keys.push_back(static_cast<unsigned>(parseNumber(trim(word), "key", 16)));
            } else if (key == "later") {
                std::istringstream words(value);
                std::string ticks, word;
                words >> ticks >> word;
                s.laterKeys.push_back({static_cast<int>(parseNumber(ticks, "later ticks")),
                                       static_cast<unsigned>(parseNumber(word, "later key", 16))});
                if (s.laterKeys.back().first < 1) fail("later: at least one tick");
                if (s.laterKeys.size() > 1 && s.laterKeys.back().first <= s.laterKeys[s.laterKeys.size() - 2].first)
                    fail("later: keys in the order of their ticks");
                if (s.laterKeys.size() > 9) fail("later: at most 9 keys");
            } else if (key == "ticks") {
                size_t dash = value.find('-');
                if (dash == std::string::npos) fail("ticks: MIN-MAX");
                s.tickRange = {parseNumber(trim(value.substr(0, dash)), "ticks"),
                               parseNumber(trim(value.substr(dash + 1)), "ticks")};
            } else if (key == "stderrstart") {
                unescape(value);
                s.stderrStart = value;
            } else if (key == "stderrruns") {
                unescape(value);
                s.stderrRuns = value;
            } else if (key == "rawvar") {
                s.rawVariable = unescape(value);
                if (s.rawVariable.find('=') == std::string::npos || s.rawVariable[0] == '=')
                    fail("rawvar needs NAME=value");
                if (s.rawVariable.size() > 64) fail("rawvar: at most 64 bytes");
            } else if (key == "tail") {
                s.padTo = static_cast<int>(parseNumber(value, "tail"));
                if (*s.padTo < 1 || *s.padTo > 127) fail("tail: 1 to 127 characters");
            } else if (key == "file") {
                std::string name;
                std::optional<std::string> contents;
                size_t equals = value.find('=');
                size_t blank = value.find(' ');
                if (equals != std::string::npos) {
                    name = value.substr(0, equals);
                    contents = unescape(value.substr(equals + 1));
                } else if (blank != std::string::npos) {
                    name = value.substr(0, blank);
                    contents = std::string(static_cast<size_t>(parseNumber(trim(value.substr(blank + 1)), "file size")), 'x');
                } else if (!value.empty() && value.back() == '\\') {
                    name = value.substr(0, value.size() - 1);
                } else {
                    fail("file: NAME=text, NAME N or NAME\\");
                }
                if (!isDosFileName(name) || name.rfind("S0", 0) == 0 || name.rfind("R0", 0) == 0)
                    fail("file: an upper-case 8.3 name that is not one of the run's own: " + name);
                s.files.push_back({name, contents});
            } else if (key == "maychange") {
                std::vector<std::string> names;
                std::istringstream words(value);
                std::string word;
                while (std::getline(words, word, ','))
                    if (trim(word) != "-") names.push_back(trim(word));
                s.mayChange = names;
            } else if (key == "wellformed") {
                if (value != "yes") fail("wellformed: yes");
                s.wellFormed = true;
            } else if (key == "cls") {
                if (value == "yes") {
                    s.cls = 0x07;
                } else if (value != "no") {
                    s.cls = static_cast<int>(parseNumber(value, "cls attribute", 16));
                }
            } else if (key == "stdin") {
                s.standardInput = unescape(value);
            } else if (key == "date") {
                if (value.size() != 10 || value[4] != '-' || value[7] != '-') fail("date: YYYY-MM-DD");
                s.date = value.substr(0, 4) + value.substr(5, 2) + value.substr(8, 2);
                parseNumber(s.date, "date");
            } else if (key == "run") {
                setCommandLine(s, value, dosDir);
            } else if (key == "batch") {
                setBatch(s, value, examples);
            } else if (key == "fileafter" || key == "nofileafter") {
                size_t equals = value.find('=');
                std::string name = key == "fileafter" ? value.substr(0, equals) : value;
                if (key == "fileafter" && equals == std::string::npos) fail("fileafter needs NAME=text");
                if (name.empty() || name.find_first_of(" \t<>|%\"") != std::string::npos || name != upper(name))
                    fail(key + ": an upper-case DOS path without blanks: " + name);
                std::optional<std::string> contents;
                if (key == "fileafter") contents = unescape(value.substr(equals + 1));
                s.filesAfter.push_back({name, contents});
                if (s.filesAfter.size() > 9) fail("at most 9 fileafter and nofileafter");
            } else if (key == "exit") {
                if (value != "any") parseNumber(expand(value, probe), "exit");
                s.exitCode = value;
                s.exitGiven = true;
            } else if (key == "dos") {
                if (value != "dosbox" && value != "freedos") fail("dos: dosbox or freedos");
                s.onlyOn = value == "freedos" ? Dos::freedos : Dos::dosbox;
            } else if (key == "shell") {
                if (value != "secondary") fail("shell: secondary");
                s.secondary = true;
            } else if (key == "helper") {
                if (value != "yes" && value != "no") fail("helper: yes or no");
                s.helper = value == "yes";
            } else if (key == "var" || key == "primaryvar") {
                if (value.find('=') == std::string::npos) fail(key + " needs NAME=value");
                auto assignment = splitAssignment(value);
                unescape(expand(assignment.second, probe));
                (key == "var" ? s.vars : s.primaryVars).push_back(assignment);
            } else if (key == "novar" || key == "primarynovar") {
                (key == "novar" ? s.novars : s.primaryNovars).push_back(value);
            } else if (key == "stdout" || key == "stderr") {
                unescape(expand(value, probe));
                (key == "stdout" ? s.stdoutText : s.stderrText) = value;
            } else if (key == "screen") {
                size_t blank = value.find(' ');
                ScreenCheck check{static_cast<int>(parseNumber(value.substr(0, blank), "row")),
                                  blank == std::string::npos ? "" : value.substr(blank + 1)};
                if (check.row < 0 || check.row > 24) fail("row out of 0..24");
                unescape(expand(check.text, probe));
                s.screens.push_back(check);
            } else if (key == "attr") {
                std::istringstream words(value);
                std::string row, column, attribute;
                words >> row >> column >> attribute;
                AttrCheck check{static_cast<int>(parseNumber(row, "row")),
                                static_cast<int>(parseNumber(column, "column")),
                                static_cast<int>(parseNumber(attribute, "attribute", 16))};
                if (check.row < 0 || check.row > 24 || check.column < 0 || check.column > 79)
                    fail("cell out of the 80x25 screen");
                s.attrs.push_back(check);
            } else if (key == "banner") {
                if (value != "yes" && value != "no") fail("banner: yes or no");
                s.banner = value == "yes";
            } else if (key == "keepkeys") {
                if (value != "yes") fail("keepkeys: yes");
                s.keepKeys = true;
            } else if (key == "keysleft") {
                s.keysLeft = static_cast<int>(parseNumber(value, "keysleft"));
            } else if (key == "keywords") {
                s.keyWords = value;
            } else {
                fail("unknown key '" + key + "'");
            }
        } catch (const FileError& error) {
            if (error.message.rfind(path.string() + ":", 0) == 0) throw;
            fail(error.message);
        }
    }
    for (size_t i = first; i < scenarios.size(); ++i) {
        Scenario& s = scenarios[i];
        lineNumber = s.line;
        if (s.program.empty() == s.batch.empty()) fail("scenario " + s.name + " needs one run: or one batch:");
        if (!s.batch.empty()) {
            bool unsupported = !s.laterKeys.empty() || !s.rawVariable.empty() || s.padTo || s.fill ||
                               s.standardInput || s.secondary || s.helper || s.keepKeys || s.tickRange || s.cls ||
                               s.banner || !s.stdoutText.empty() || !s.stderrText.empty() || s.stderrRuns ||
                               s.stderrStart;
            if (unsupported)
                fail("scenario " + s.name +
                     ": batch: goes with set, keys, date, file, dos, exit, var, novar, " +
                     "screen, attr, keysleft, keywords, maychange, wellformed, fileafter and nofileafter " +
                     "only");
            if (s.keys.size() > maxBatchKeys) fail("scenario " + s.name + ": batch: takes at most 8 keys");
            s.counterReset = true;
        } else if (!s.filesAfter.empty()) {
            fail("scenario " + s.name + ": fileafter and nofileafter go with batch:");
        }
        s.saveScreen = !s.screens.empty() || !s.attrs.empty();
        s.screenRows = 0;
        for (const ScreenCheck& check : s.screens)
            s.screenRows = std::max(s.screenRows, check.row + 1);
        for (const AttrCheck& check : s.attrs)
            s.screenRows = std::max(s.screenRows, check.row + 1);
        auto mentionsMemfree = [](const std::string& text) { return text.find("memfree") != std::string::npos; };
        s.probeLoad = mentionsMemfree(s.exitCode) || mentionsMemfree(s.stdoutText);
        for (const auto& var : s.vars)
            s.probeLoad = s.probeLoad || mentionsMemfree(var.second);
        if (!s.secondary && (!s.primaryVars.empty() || !s.primaryNovars.empty()))
            fail("scenario " + s.name + ": primaryvar and primarynovar need shell: secondary");
    }
}

// The scenarios that run under this DOS, in file order.
std::vector<Scenario> scenariosFor(const std::vector<Scenario>& all, Dos dos) {
    std::vector<Scenario> chosen;
    for (const Scenario& s : all)
        if (!s.onlyOn || *s.onlyOn == dos) chosen.push_back(s);
    return chosen;
}

// Whether VOK in a secondary shell finds that shell, and so counts its run in the shell's own
// copy of the run counter. DOSBox's nested shell leaves INT 23h alone: VOK finds the outer
// shell there and counts in the primary's counter.
bool secondaryShellFound(Dos dos) { return dos == Dos::freedos; }

// The banner shows on the first VOK run of the boot and whenever 16 runs have passed since
// the last one; banner: yes/no overrides the model for one run, and yes restarts it there.
// A run that counts in a secondary shell's copy of the counter sees the primary's count and
// leaves the primary's counter where it was. A batch scenario leaves the counter at 0, as
// a banner run does.
void modelBanner(std::vector<Scenario>& scenarios, Dos dos) {
    int run = 0;
    int lastBanner = -bannerInterval;  // none yet
    for (Scenario& s : scenarios) {
        if (s.counterReset) lastBanner = run;
        if (!s.isVok && !s.vokUnderKiv) continue;
        int thisRun = run + 1;
        bool due = thisRun - lastBanner >= bannerInterval;
        s.expectBanner = s.banner.value_or(due);
        if (s.secondary && secondaryShellFound(dos)) continue;
        run = thisRun;
        if (s.expectBanner) lastBanner = run;
    }
}

// --- The batch files -------------------------------------------------------------------------------

std::string batchEscape(const std::string& text) {
    std::string out;
    for (char c : text) {
        out += c;
        if (c == '%') out += '%';
    }
    return out;
}

// The files a helper CAPTURE writes for itself: NAME.* of the scenario with an H after it.
std::string helperFile(const Scenario& s) { return s.file + "H"; }

// CAPTURE's -k with the scenario's keys, or nothing.
std::string keysOption(const Scenario& s) {
    std::string option;
    for (size_t i = 0; i < s.keys.size(); ++i) {
        char word[8];
        std::snprintf(word, sizeof word, "%s%04X", i == 0 ? " -k" : ",", s.keys[i] & 0xFFFF);
        option += word;
    }
    return option;
}

// CAPTURE's -v with NAME=value in hexadecimal.
std::string rawVariableOption(const std::string& assignment) {
    std::string option = " -v";
    for (unsigned char c : assignment) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X", c);
        option += hex;
    }
    return option;
}

std::string captureLine(const Scenario& s) {
    std::string line = "CAPTURE ";
    if (s.helper) line += helperFile(s) + " CAPTURE.COM ";
    line += s.file + keysOption(s);
    for (size_t i = 0; i < s.laterKeys.size(); ++i) {
        char option[20];
        std::snprintf(option, sizeof option, "%s%d,%04X", i == 0 ? " -t" : ",", s.laterKeys[i].first,
                      s.laterKeys[i].second & 0xFFFF);
        line += option;
    }
    if (!s.rawVariable.empty()) line += rawVariableOption(s.rawVariable);
    if (s.fill) line += " -f" + std::to_string(*s.fill);
    if (s.padTo) line += " -l" + std::to_string(*s.padTo);
    if (s.standardInput) line += " -i";
    if (!s.date.empty()) line += " -d" + s.date;
    if (s.saveScreen) line += " -s" + std::to_string(s.screenRows);
    if (s.probeLoad) line += " -p";
    if (s.keepKeys) line += " -n";
    if (s.cls) {
        char option[8];
        std::snprintf(option, sizeof option, " -c%02X", *s.cls & 0xFF);
        line += option;
    }
    line += " " + s.program;
    if (!s.args.empty()) line += " " + s.args;
    if (line.size() - 7 > maxCaptureTail)
        throw FileError{"scenario " + s.name + ": the CAPTURE command line is longer than DOS allows"};
    return batchEscape(line);
}

// LEVEL$.BAT, which a batch scenario CALLs to put ERRORLEVEL into LEVEL$: IF ERRORLEVEL n for
// every n from 1 to 255, the last that holds wins (DOSBox's shell has no FOR, and both shells
// take n modulo 256). Three digits each, so that once the first SET fits, every later one
// does. CAPTURE cannot ask DOS for the code: FreeCOM has read it (INT 21h 4Dh gives it once)
// before.
std::string errorLevelLines() {
    std::string lines = "@ECHO OFF\r\nSET LEVEL$=000\r\n";
    for (int level = 1; level <= 255; ++level) {
        char line[48];
        std::snprintf(line, sizeof line, "IF ERRORLEVEL %d SET LEVEL$=%03d\r\n", level, level);
        lines += line;
    }
    return lines;
}

// The SET listing after the run, behind the one before it in NAME.ENV.
std::string listingAfter(const Scenario& s) {
    return "ECHO " + listingsMark + ">> " + s.file + ".ENV\r\nSET >> " + s.file + ".ENV\r\n";
}

std::string fileAfterCopy(const Scenario& s, size_t index) { return s.file + ".F" + std::to_string(index + 1); }

// A batch scenario between its SET listings: one CAPTURE queues the keys, sets the date and
// clears the screen (its NAME.RES goes, so that only the second one's can be read), CALL runs
// the batch file, a second CAPTURE reports ERRORLEVEL (with exit:), saves the screen and
// counts the keys left; after the listing each file asked about is copied to NAME.F1,
// NAME.F2 ... when it is there.
std::string batchLines(const Scenario& s) {
    std::string counter = s.counterReset ? rawVariableOption("v$$=0") : "";
    std::string before = "CAPTURE " + s.file + " -n -c07" + keysOption(s) + counter;
    if (!s.date.empty()) before += " -d" + s.date;
    std::string after = "CAPTURE " + s.file + counter;
    if (s.saveScreen) after += " -s" + std::to_string(s.screenRows);
    if (!s.date.empty()) after += " -r";
    if (s.exitGiven) after += " -e%LEVEL$%\r\nSET LEVEL$=";
    std::string call = "CALL " + s.batch + (s.args.empty() ? "" : " " + s.args);
    std::string lines = before + "\r\nDEL " + s.file + ".RES\r\n" + batchEscape(call) + "\r\n";
    if (s.exitGiven) lines += "CALL " + errorLevelBatch + "\r\n";
    lines += after + "\r\n" + listingAfter(s);
    for (size_t i = 0; i < s.filesAfter.size(); ++i) {
        const std::string& name = s.filesAfter[i].first;
        lines += "IF EXIST " + name + " COPY " + name + " " + fileAfterCopy(s, i) + " > NUL\r\n";
    }
    return lines;
}

// Both DOSBox's SET and FreeCOM's find a name in any case, so lower-case names clear too;
// the run counter stays.
bool clearableBySet(const std::string& name) { return !name.empty() && upper(name) != "V$$"; }

// One scenario's share of RUN.BAT. A run in a secondary shell goes into a batch file of its
// own, NAME.BAT, which COMSPEC /C runs; NAME.PRI then lists the primary's environment.
struct ScenarioBatch {
    std::string lines;
    std::string secondaryBatch;  // empty without shell: secondary
};

ScenarioBatch scenarioBatch(const Scenario& s, bool undo) {
    std::string title = s.name;
    std::replace_if(
        title.begin(), title.end(), [](char c) { return c == '<' || c == '>' || c == '|'; }, '_');
    ScenarioBatch batch;
    batch.lines = "REM " + s.file + " " + batchEscape(title) + "\r\n";
    for (const auto& [name, value] : s.sets)
        batch.lines += "SET " + batchEscape(name + "=" + value) + "\r\n";
    std::string run = "SET > " + s.file + ".ENV\r\n" +
                      (s.batch.empty() ? captureLine(s) + "\r\n" + listingAfter(s) : batchLines(s));
    if (s.secondary) {
        batch.secondaryBatch = "@ECHO OFF\r\n" + run;
        batch.lines += "%COMSPEC% /C " + s.file + ".BAT\r\nSET > " + s.file + ".PRI\r\n";
    } else {
        batch.lines += run;
    }
    if (!undo) return batch;
    std::vector<std::string> names{"VOK"};
    for (const auto& set : s.sets)
        names.push_back(upper(set.first));
    for (const auto& var : s.vars)
        names.push_back(var.first);
    for (const auto& var : s.primaryVars)
        names.push_back(var.first);
    if (s.fill) names.push_back("FILL");
    if (!s.rawVariable.empty()) names.push_back(upper(splitAssignment(s.rawVariable).first));
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    for (const std::string& name : names)
        if (clearableBySet(name)) batch.lines += "SET " + batchEscape(upper(name)) + "=\r\n";
    return batch;
}

// RUN.BAT and the secondary shells' batch files in the work directory. DONE.TXT follows the
// last result; END.TXT follows DONE.TXT, so that on a diskette image DONE.TXT is surely
// written out once END.TXT shows.
void writeBatchFiles(const fs::path& work, const std::string& prologue, const std::vector<Scenario>& runs,
                     bool undo) {
    std::string batch = "@ECHO OFF\r\n" + prologue;
    for (const Scenario& s : runs) {
        ScenarioBatch part = scenarioBatch(s, undo);
        batch += part.lines;
        if (s.standardInput) writeFile(work / (s.file + ".IN"), *s.standardInput);
        if (!part.secondaryBatch.empty()) writeFile(work / (s.file + ".BAT"), part.secondaryBatch);
        if (!s.batch.empty()) writeFile(work / s.batch, s.batchText);
    }
    batch += "ECHO done> DONE.TXT\r\nECHO end> END.TXT\r\n";
    writeFile(work / "RUN.BAT", batch);
    writeFile(work / errorLevelBatch, errorLevelLines());
}

// The files and directories the scenarios ask for, in the work directory, all dated
// 15 June 1995, 14:30:58 (local time, as both DOSes show a host's or mtools' file time).
void prepareFiles(const fs::path& work, const std::vector<Scenario>& scenarios) {
    std::map<std::string, std::optional<std::string>> made;
    for (const Scenario& s : scenarios) {
        for (const auto& [name, contents] : s.files) {
            auto it = made.find(name);
            if (it != made.end() && it->second != contents)
                throw FileError{"file " + name + " is asked for twice with different contents"};
            made[name] = contents;
        }
    }
    std::tm when{};
    when.tm_year = 95;
    when.tm_mon = 5;
    when.tm_mday = 15;
    when.tm_hour = 14;
    when.tm_min = 30;
    when.tm_sec = 58;
    when.tm_isdst = -1;
    const std::time_t stamp = std::mktime(&when);
    for (const auto& [name, contents] : made) {
        fs::path path = work / name;
        if (contents) {
            writeFile(path, *contents);
        } else {
            fs::create_directories(path);
        }
        struct utimbuf times{stamp, stamp};
        if (utime(path.c_str(), &times) != 0) throw FileError{"cannot date " + path.string()};
    }
}

// --- One run's outcome ------------------------------------------------------------------------------

struct Outcome {
    bool present = false;  // NAME.RES was written
    std::optional<long> errorLevel;                      // after a batch file, when asked for
    std::vector<std::optional<std::string>> filesAfter;  // NAME.F1 ..., when there
    std::map<std::string, std::string> res;
    std::string out, err, screen;
    std::vector<std::pair<std::string, std::string>> before, after;  // SET listings
    std::string afterListing;                                        // the second, as SET wrote it
    std::vector<std::pair<std::string, std::string>> primary;        // NAME.PRI
    std::vector<std::string> missing;                                // files that should be there
};

// The entries of a SET listing, one a line, without their CR.
std::vector<std::string> setListingLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

std::vector<std::pair<std::string, std::string>> parseSetListing(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> variables;
    for (const std::string& line : setListingLines(text)) {
        size_t equals = line.find('=');
        if (equals == std::string::npos) {
            variables.push_back({line, ""});
        } else {
            variables.push_back({line.substr(0, equals), line.substr(equals + 1)});
        }
    }
    return variables;
}

// What one CAPTURE run left in NAME.*; with primaryListing also NAME.PRI, with screen also
// NAME.SCR. A file that is missing is noted, so that an empty listing or output is never taken
// for one that was read.
Outcome readOutcome(const fs::path& work, const std::string& file, bool primaryListing = false,
                    bool screen = false) {
    Outcome outcome;
    std::string res = readFile(work / (file + ".RES"), &outcome.present);
    std::istringstream fields(res);
    std::string field;
    while (fields >> field) {
        size_t equals = field.find('=');
        if (equals != std::string::npos) outcome.res[field.substr(0, equals)] = field.substr(equals + 1);
    }
    auto read = [&](const std::string& extension) {
        bool found = false;
        std::string text = readFile(work / (file + "." + extension), &found);
        if (!found) outcome.missing.push_back(file + "." + extension);
        return text;
    };
    if (screen) outcome.screen = read("SCR");
    std::string listings = read("ENV");
    size_t mark = listings.find("\n" + listingsMark + "\r\n");
    if (mark == std::string::npos) mark = listings.rfind(listingsMark + "\r\n", 0) == 0 ? 0 : std::string::npos;
    if (mark == std::string::npos) {
        if (outcome.missing.empty() || outcome.missing.back() != file + ".ENV")
            outcome.missing.push_back(file + ".ENV's listing after the run");
        outcome.before = parseSetListing(listings);
    } else {
        outcome.before = parseSetListing(listings.substr(0, mark));
        outcome.afterListing = listings.substr(listings.find('\n', mark + 1) + 1);
        outcome.after = parseSetListing(outcome.afterListing);
    }
    if (primaryListing) outcome.primary = parseSetListing(read("PRI"));
    bool ran = outcome.res.count("exec") == 0 || outcome.res["exec"] != "none";
    if (ran) {
        outcome.out = read("OUT");
        outcome.err = read("ERR");
    }
    return outcome;
}

// Each run of the same two-byte write shown once: "2\b2\b1\b" as "2\b1\b" (the countdown).
std::string collapsedPairs(const std::string& text) {
    std::string out;
    for (size_t i = 0; i + 1 < text.size(); i += 2) {
        std::string pair = text.substr(i, 2);
        if (out.size() < 2 || out.compare(out.size() - 2, 2, pair) != 0) out += pair;
    }
    if (text.size() % 2 != 0) out += text.back();
    return out;
}

std::string field(const Outcome& outcome, const std::string& key) {
    auto it = outcome.res.find(key);
    return it == outcome.res.end() ? "" : it->second;
}

long resNumber(const Outcome& outcome, const std::string& key) {
    auto it = outcome.res.find(key);
    if (it == outcome.res.end()) return -1;
    try {
        return std::stol(it->second);
    } catch (const std::exception&) {
        return -1;
    }
}

std::vector<std::string> valuesOf(const std::vector<std::pair<std::string, std::string>>& variables,
                                  const std::string& name) {
    std::vector<std::string> values;
    for (const auto& [n, v] : variables)
        if (n == name) values.push_back(v);
    return values;
}

// The variables that the run added, changed or removed, FILL left out.
std::vector<std::string> environmentChanges(const Outcome& outcome) {
    std::vector<std::string> changes;
    std::vector<std::string> seen;
    for (const auto& [name, value] : outcome.after) {
        if (name == "FILL" || std::find(seen.begin(), seen.end(), name) != seen.end()) continue;
        seen.push_back(name);
        auto before = valuesOf(outcome.before, name);
        auto after = valuesOf(outcome.after, name);
        if (after.size() > 1) {
            changes.push_back(name + " " + std::to_string(after.size()) + " times");
        } else if (before.size() != 1 || before[0] != value) {
            changes.push_back(name + "=" + value);
        }
    }
    for (const auto& [name, value] : outcome.before) {
        if (name != "FILL" && valuesOf(outcome.after, name).empty()) changes.push_back(name + " removed");
    }
    return changes;
}

std::string screenRow(const Outcome& outcome, int row) {
    std::string text;
    for (int column = 0; column < 80; ++column) {
        size_t at = static_cast<size_t>(row * 160 + column * 2);
        text += at < outcome.screen.size() ? outcome.screen[at] : ' ';
    }
    return text;
}

// The entries of a SET listing that are not NAME=value, and the names that stand twice.
std::vector<std::string> malformedEntries(const std::string& listing) {
    std::vector<std::string> problems, names;
    for (const std::string& line : setListingLines(listing)) {
        size_t equals = line.find('=');
        std::string name = line.substr(0, equals);
        if (equals == std::string::npos || equals == 0) {
            problems.push_back("an entry that is not NAME=value: " + show(line));
        } else if (std::find(names.begin(), names.end(), name) != names.end()) {
            problems.push_back("the name " + show(name) + " stands twice");
        }
        names.push_back(name);
    }
    return problems;
}

// The expected variables (value or absence) against one SET listing.
void checkVariables(const std::string& where, const std::vector<std::pair<std::string, std::string>>& listing,
                    const std::vector<std::pair<std::string, std::string>>& vars,
                    const std::vector<std::string>& novars, const Measured& measured,
                    std::vector<std::string>& problems) {
    for (const auto& [name, value] : vars) {
        std::string expected = unescape(expand(value, measured));
        auto values = valuesOf(listing, name);
        if (values.empty()) {
            problems.push_back(where + name + ": expected " + show(expected) + ", absent");
        } else if (values.size() > 1) {
            problems.push_back(where + name + ": appears " + std::to_string(values.size()) + " times");
        } else if (values[0] != expected) {
            problems.push_back(where + name + ": expected " + show(expected) + ", got " + show(values[0]));
        }
    }
    for (const std::string& name : novars) {
        auto values = valuesOf(listing, name);
        if (!values.empty()) problems.push_back(where + name + ": expected absent, got " + show(values[0]));
    }
}

// What a batch scenario left: ERRORLEVEL and the copies of the files asked about.
Outcome readBatchOutcome(const fs::path& work, const Scenario& s) {
    Outcome outcome = readOutcome(work, s.file, false, s.saveScreen);
    if (outcome.res.count("errorlevel") != 0) outcome.errorLevel = resNumber(outcome, "errorlevel");
    for (size_t i = 0; i < s.filesAfter.size(); ++i) {
        bool found = false;
        std::string text = readFile(work / fileAfterCopy(s, i), &found);
        outcome.filesAfter.push_back(found ? std::optional<std::string>(text) : std::nullopt);
    }
    return outcome;
}

// Every difference between a scenario's expectation and its outcome, one line each.
std::vector<std::string> compare(const Scenario& s, const Outcome& outcome, const Outcome& helper) {
    std::vector<std::string> problems;
    if (s.helper && (!helper.present || field(helper, "exec") != "ok" || resNumber(helper, "exit") != 0))
        problems.push_back("the helper CAPTURE " + helperFile(s) + " did not run the inner one: " +
                           (helper.present
                                ? "exec=" + field(helper, "exec") + " exit=" + field(helper, "exit")
                                : "no " + helperFile(s) + ".RES"));
    if (!outcome.present) {
        problems.push_back("no " + s.file + ".RES: CAPTURE did not finish");
        return problems;
    }
    bool isBatch = !s.batch.empty();
    if (field(outcome, "exec") != (isBatch ? "none" : "ok")) {
        problems.push_back((isBatch ? "CAPTURE after the batch file ran a program" : "EXEC of " + s.program + " failed") +
                           std::string(": exec=") + field(outcome, "exec"));
        return problems;
    }
    for (const std::string& file : outcome.missing)
        problems.push_back("no " + file + " came back");
    if (!isBatch && resNumber(outcome, "type") != 0)
        problems.push_back("termination type " + field(outcome, "type") + ", expected 0 (normal)");

    Measured measured{resNumber(outcome, "envsize"), resNumber(outcome, "envfree"), resNumber(outcome, "time"),
                      resNumber(outcome, "base") - resNumber(outcome, "psp") / 64 - 1};
    if (s.fill && measured.envfree != *s.fill)
        problems.push_back("fill: wanted " + std::to_string(*s.fill) + " bytes free, CAPTURE left " +
                           std::to_string(measured.envfree));

    long exitCode = isBatch ? outcome.errorLevel.value_or(-1) : resNumber(outcome, "exit");
    long expectedExit = s.exitCode == "any" ? exitCode : parseNumber(trim(expand(s.exitCode, measured)), "exit");
    if ((!isBatch || s.exitGiven) && exitCode != expectedExit)
        problems.push_back(std::string(isBatch ? "ERRORLEVEL" : "exit") + ": expected " + std::to_string(expectedExit) +
                           ", got " + (exitCode < 0 ? "none" : std::to_string(exitCode)));
    for (size_t i = 0; i < s.filesAfter.size() && i < outcome.filesAfter.size(); ++i) {
        const auto& [name, expected] = s.filesAfter[i];
        const std::optional<std::string>& actual = outcome.filesAfter[i];
        if (!expected && actual) {
            problems.push_back(name + ": expected absent, it is there");
        } else if (expected && !actual) {
            problems.push_back(name + ": expected " + show(*expected) + ", absent");
        } else if (expected && *expected != *actual) {
            problems.push_back(name + ": expected " + show(*expected) + ", got " + show(*actual));
        }
    }

    auto compareText = [&](const std::string& what, const std::string& expected, const std::string& actual) {
        if (expected == actual) return;
        problems.push_back(what + ": expected " + show(expected));
        problems.push_back(std::string(what.size(), ' ') + "       got " + show(actual));
    };
    std::string expectedOut = unescape(expand(s.stdoutText, measured));
    size_t mark = expectedOut.find(vokBannerMark);
    if (mark != std::string::npos) {
        expectedOut.replace(mark, vokBannerMark.size(), s.expectBanner ? bannerText : "");
    } else if (s.expectBanner) {
        expectedOut = bannerText + expectedOut;
    }
    compareText("stdout", expectedOut, outcome.out);
    if (s.stderrStart) {
        std::string start = unescape(*s.stderrStart);
        compareText("the start of stderr", start, outcome.err.substr(0, start.size()));
    } else if (s.stderrRuns) {
        compareText("stderr, each run once", unescape(*s.stderrRuns), collapsedPairs(outcome.err));
    } else {
        compareText("stderr", unescape(expand(s.stderrText, measured)), outcome.err);
    }
    if (s.tickRange) {
        long ticks = resNumber(outcome, "ticks");
        if (ticks < s.tickRange->first || ticks > s.tickRange->second)
            problems.push_back("the run took " + std::to_string(ticks) + " ticks, expected " +
                               std::to_string(s.tickRange->first) + " to " + std::to_string(s.tickRange->second));
    }
    if (field(outcome, "int1b") != "same")
        problems.push_back("INT 1Bh after the run is not the vector before it: int1b=" + field(outcome, "int1b"));

    checkVariables("", outcome.after, s.vars, s.novars, measured, problems);
    checkVariables("in the primary shell ", outcome.primary, s.primaryVars, s.primaryNovars, measured,
                   problems);

    for (const ScreenCheck& check : s.screens) {
        std::string expected = unescape(expand(check.text, measured));
        std::string actual = screenRow(outcome, check.row).substr(0, std::min<size_t>(expected.size(), 80));
        if (actual != expected)
            problems.push_back("screen row " + std::to_string(check.row) + ": expected " + show(expected) +
                               ", got " + show(trim(screenRow(outcome, check.row))));
    }
    for (const AttrCheck& check : s.attrs) {
        size_t at = static_cast<size_t>(check.row * 160 + check.column * 2 + 1);
        int actual = at < outcome.screen.size() ? static_cast<unsigned char>(outcome.screen[at]) : -1;
        if (actual != check.value) {
            char line[80];
            std::snprintf(line, sizeof line, "attribute at %d,%d: expected %02X, got %02X", check.row,
                          check.column, check.value, actual);
            problems.push_back(line);
        }
    }
    if (s.keyWords && field(outcome, "keywords") != *s.keyWords)
        problems.push_back("key words left in the buffer: expected " + *s.keyWords + ", got " +
                           field(outcome, "keywords"));
    if (s.keysLeft && resNumber(outcome, "keysleft") != *s.keysLeft)
        problems.push_back("keys left in the buffer: expected " + std::to_string(*s.keysLeft) + ", got " +
                           field(outcome, "keysleft"));
    if (s.wellFormed) {
        for (const std::string& problem : malformedEntries(outcome.afterListing))
            problems.push_back("after the run, " + problem);
    }
    if (s.mayChange) {
        auto mayChange = [&](const std::string& name) {
            return name == "v$$" || name == "FILL" ||
                   std::find(s.mayChange->begin(), s.mayChange->end(), name) != s.mayChange->end();
        };
        for (const std::string& change : environmentChanges(outcome)) {
            if (!mayChange(change.substr(0, change.find_first_of("= "))))
                problems.push_back("changed, and may not: " + show(change));
        }
        // The others that are there before and after keep their order.
        auto others = [&](const std::vector<std::pair<std::string, std::string>>& listing) {
            std::vector<std::string> names;
            for (const auto& [name, value] : listing)
                if (!mayChange(name) && !valuesOf(outcome.before, name).empty() &&
                    !valuesOf(outcome.after, name).empty())
                    names.push_back(name);
            return names;
        };
        if (others(outcome.before) != others(outcome.after))
            problems.push_back("variables moved out of their order");
    }

    if (!problems.empty()) {
        auto counter = valuesOf(outcome.after, "v$$");
        std::string changes;
        for (const std::string& change : environmentChanges(outcome))
            changes += " " + show(change);
        problems.push_back("(" + std::string(isBatch ? "" : "run: ") + s.run + "; banner " +
                           (isBatch ? "hidden" : s.expectBanner ? "expected" : "not expected") +
                           ", v$$ after: " + (counter.empty() ? "absent" : show(counter[0])) + "; changed:" +
                           (changes.empty() ? " nothing" : changes) + "; files " + s.file + ".*)");
    }
    return problems;
}

// --- Modes ---------------------------------------------------------------------------------------------

int runScenarios(const Options& options) {
    Dos dos = dosOf(options);
    std::vector<Scenario> all;
    for (const fs::path& file : options.scenarios)
        readScenarios(file, options.dosDir, options.examples, all);
    std::vector<Scenario> scenarios = scenariosFor(all, dos);
    modelBanner(scenarios, dos);
    Readiness readiness = checkTools(options);
    if (readiness == Readiness::missingImage) return skippedExitCode;
    if (readiness != Readiness::ready) return 2;
    fs::path work = prepareWork(options.work, options.dosDir);
    copyPrograms(options.dosDir, work);
    prepareFiles(work, scenarios);
    writeBatchFiles(work, "", scenarios, true);

    SessionResult session = runSession(options, work);
    if (!session.started) {
        std::cout << "cannot start DOSBox\n";
        return 2;
    }
    std::string problem = sessionProblem(options, session, work);
    if (session.status == 127) {
        std::cout << problem;
        return 2;
    }

    int passed = 0;
    int failed = 0;
    for (const Scenario& s : scenarios) {
        Outcome helper = s.helper ? readOutcome(work, helperFile(s)) : Outcome{};
        Outcome outcome =
            s.batch.empty() ? readOutcome(work, s.file, s.secondary, s.saveScreen) : readBatchOutcome(work, s);
        std::vector<std::string> problems = compare(s, outcome, helper);
        if (problems.empty()) {
            std::cout << "PASS " << s.name << "\n";
            ++passed;
        } else {
            std::cout << "FAIL " << s.name << "\n";
            for (const std::string& problem : problems)
                std::cout << "    " << problem << "\n";
            ++failed;
        }
    }
    std::cout << problem;
    std::printf("%s: boot and %zu scenarios in %.2f s (%zu are for the other DOS only)\n", dosLabel(dos),
                scenarios.size(), session.seconds, all.size() - scenarios.size());
    std::cout << passed << " passed, " << failed << " failed\n";
    bool success = problem.empty() && failed == 0;
    finishWork(work, options, success);
    return success ? 0 : 1;
}

// A host text file's lone line feeds as CR LF: FreeCOM loses its way in a batch file with
// bare line feeds (a GOTO never returns).
std::string withDosLineEnds(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
        out += text[i];
    }
    return out;
}

std::string withProgram(const std::string& commandLine) {
    std::string text = trim(commandLine);
    std::string first = upper(text.substr(0, text.find_first_of(" \t")));
    if (first == "VOK" || first == "VOK.EXE" || first.find('.') != std::string::npos) return text;
    return "VOK " + text;
}

void printScreen(const Outcome& outcome) {
    int last = 24;
    while (last >= 0 && trim(screenRow(outcome, last)).empty())
        --last;
    for (int row = 0; row <= last; ++row) {
        std::string text = screenRow(outcome, row);
        text.erase(text.find_last_not_of(' ') + 1);
        std::printf("  %2d|%s\n", row, text.c_str());
    }
}

// Command lines one after the other in one session, with what a batch file would see.
int runInteractive(const Options& options) {
    if (checkTools(options) != Readiness::ready) return 2;
    fs::path work = prepareWork(options.work, options.dosDir);
    copyPrograms(options.dosDir, work);
    std::string prologue;
    for (const std::string& assignment : options.sets) {
        checkSetValue(assignment);
        prologue += "SET " + batchEscape(assignment) + "\r\n";
    }
    std::vector<Scenario> runs;
    if (options.batch) {
        Scenario s;
        s.file = "B001";
        s.batch = upper(options.batch->filename().string());
        if (!isDosFileName(s.batch) || s.batch == "RUN.BAT" || s.batch == errorLevelBatch) s.batch = "USER.BAT";
        bool found = false;
        std::string text = readFile(*options.batch, &found);
        if (!found) throw FileError{"cannot read " + options.batch->string()};
        s.batchText = withDosLineEnds(text);
        for (const std::string& arg : options.batchArgs)
            s.args += (s.args.empty() ? "" : " ") + arg;
        if (s.args.find_first_of("<>|") != std::string::npos)
            throw FileError{"< > | in the batch file's arguments would be redirections"};
        for (unsigned char c : unescape(options.typed))
            s.keys.push_back(c);
        if (s.keys.size() > maxBatchKeys) throw FileError{"--type: at most 8 keys"};
        s.saveScreen = true;
        s.exitGiven = true;
        runs.push_back(s);
    }
    for (const std::string& commandLine : options.runs) {
        Scenario s;
        char file[8];
        std::snprintf(file, sizeof file, "R%03zu", runs.size() + 1);
        s.file = file;
        s.name = commandLine;
        setCommandLine(s, withProgram(commandLine), options.dosDir);
        if (options.screen) {
            s.cls = 0x07;
            s.saveScreen = true;
        }
        runs.push_back(s);
    }
    writeBatchFiles(work, prologue, runs, false);

    SessionResult session = runSession(options, work);
    if (!session.started) return 2;
    std::string problem = sessionProblem(options, session, work);
    bool completed = problem.empty();
    std::cout << problem;
    auto printChanges = [](const Outcome& outcome) {
        auto changes = environmentChanges(outcome);
        std::cout << "  variables:";
        if (changes.empty()) std::cout << " none changed";
        for (const std::string& change : changes)
            std::cout << " " << show(change);
        std::cout << "\n";
    };
    for (const Scenario& s : runs) {
        if (!s.batch.empty()) {
            Outcome outcome = readBatchOutcome(work, s);
            std::cout << "CALL " << options.batch->filename().string() << (s.args.empty() ? "" : " " + s.args)
                      << "\n";
            if (outcome.present) {
                printScreen(outcome);
                std::cout << "  ERRORLEVEL "
                          << (outcome.errorLevel ? std::to_string(*outcome.errorLevel) : "unknown") << "\n";
                printChanges(outcome);
            }
            continue;
        }
        Outcome outcome = readOutcome(work, s.file, false, s.saveScreen);
        std::cout << s.run << "\n";
        if (!outcome.present) {
            std::cout << "  (no result)\n";
            continue;
        }
        if (field(outcome, "exec") != "ok") {
            std::cout << "  EXEC failed: " << field(outcome, "exec") << "\n";
            continue;
        }
        std::cout << "  stdout: " << show(outcome.out) << "\n";
        std::cout << "  stderr: " << show(outcome.err) << "\n";
        std::cout << "  exit code (ERRORLEVEL): " << field(outcome, "exit") << "\n";
        printChanges(outcome);
        std::cout << "  environment before the run: " << field(outcome, "envsize") << " bytes, "
                  << field(outcome, "envfree") << " free\n";
        if (options.screen) printScreen(outcome);
    }
    std::printf("%s: %.2f s\n", dosLabel(dosOf(options)), session.seconds);
    finishWork(work, options, completed);
    return completed ? 0 : 1;
}

void usage() {
    std::cerr << "usage: dos_runner --dosbox PATH --dos-dir DIR (--scenarios FILE)... [--examples DIR]\n"
                 "                  [--work DIR] [--keep]\n"
                 "       dos_runner --dosbox PATH --dos-dir DIR [--set NAME=value]... [--screen]\n"
                 "                  [--work DIR] [--keep] (--run \"VOK args\")... |\n"
                 "                  --batch FILE.BAT [ARG...] [--type TEXT]\n"
                 "       --freedos IMAGE    boot this FreeDOS diskette instead of DOSBox's own DOS\n"
                 "       --timeout SECONDS  stop DOSBox after this long (default 120)\n";
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    Arguments args(argc, argv, usage);
    for (std::string arg; args.next(arg);) {
        if (args.sessionOption(arg, options)) continue;
        if (arg == "--scenarios") {
            options.scenarios.push_back(args.value());
        } else if (arg == "--examples") {
            options.examples = args.value();
        } else if (arg == "--type") {
            options.typed = args.value();
        } else if (arg == "--run") {
            if (args.nextIs("--batch")) continue;  // "--run --batch FILE"
            options.runs.push_back(args.value());
        } else if (arg == "--batch") {
            options.batch = args.value();
            while (args.nextIsPlainWord()) options.batchArgs.push_back(args.value());
        } else if (arg == "--set") {
            options.sets.push_back(args.value());
        } else if (arg == "--screen") {
            options.screen = true;
        } else {
            args.fail();
        }
    }
    bool interactive = !options.runs.empty() || options.batch;
    if (options.dosDir.empty() || interactive == !options.scenarios.empty()) {
        usage();
        return 2;
    }
    try {
        return interactive ? runInteractive(options) : runScenarios(options);
    } catch (const FileError& error) {
        std::cout << "dos_runner: " << error.message << "\n";
        return 2;
    } catch (const fs::filesystem_error& error) {
        std::cout << "dos_runner: " << error.what() << "\n";
        return 2;
    }
}
