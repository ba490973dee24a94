/*
 * Turns a scenario text file into Scenario records and works out which of them run under a given
 * DOS and which should show the banner. readScenarios looks each "key: value" line up in a table
 * whose readers write into the scenario last begun, then makes a second pass that checks and
 * derives what depends on several keys together. Trouble is raised as a FileError, to which
 * readScenarios adds the path and line. Expected texts are tried out while reading but stored
 * unexpanded. scenariosFor then filters the records, and modelBanner walks a list in run order to
 * fill in expectBanner.
 */
#include "scenario_file.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "placeholders.h"
#include "scenario_text.h"

namespace scenarios {

using namespace dos_session;

namespace {

constexpr int bannerInterval = 16;

// The DOS file a program word names: VOK is VOK.EXE, a name without extension is looked up
// as .EXE, then .COM.
std::string programFile(const std::string& word, const fs::path& dosDir) {
    std::string name = upper(word);
    // A word that already has a dot is taken as it stands, without a look at the disk; only a bare
    // name is searched for in dosDir.
    if (name.find('.') != std::string::npos) return name;
    for (const char* extension : {".EXE", ".COM"}) {
        if (fs::exists(dosDir / (name + extension))) return name + extension;
    }
    throw FileError{"no program " + name + ".EXE or .COM in " + dosDir.string()};
}

// A batch file's bytes, which must keep CR LF line ends: FreeCOM loses its way in a batch file
// with bare line feeds (a GOTO never returns).
std::string batchFileText(const fs::path& path) {
    bool found = false;
    std::string text = readFile(path, &found);
    if (!found) throw FileError{"cannot read " + path.string()};
    for (size_t i = 0; i < text.size(); ++i) {
        // Each half of a pair vouches for the other: a line feed needs a carriage return before
        // it, a carriage return needs a line feed after it, and other bytes pass. In "A\nB" the
        // fault is reported at byte 1, and in "A\r\r\n" also at byte 1, as the first carriage
        // return is followed by another.
        bool lineEnd = text[i] == '\n' ? i > 0 && text[i - 1] == '\r' : text[i] != '\r' || (i + 1 < text.size() && text[i + 1] == '\n');
        if (!lineEnd) throw FileError{path.string() + ": a line that does not end with CR LF at byte " + std::to_string(i)};
    }
    // The loop finds nothing wrong with a last line that has no line end at all, or with an empty
    // file, so the end is checked apart. The size test comes first because size() - 2 would wrap
    // around for a shorter text.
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
    // The length test must stay ahead of the compare: for a name under four characters size() - 4
    // would wrap around and compare would throw out_of_range instead of a FileError. Names that
    // start with S0 are kept for the run itself, whose scenarios are numbered from S001.
    if (!isDosFileName(name) || name.size() < 5 || name.compare(name.size() - 4, 4, ".BAT") != 0 ||
        name == "RUN.BAT" || name == errorLevelBatch || name.rfind("S0", 0) == 0 || name.rfind("R0", 0) == 0)
        throw FileError{"batch: an upper-case 8.3 NAME.BAT that is not one of the run's own: " + name};
    std::string args = blank == std::string::npos ? "" : trim(text.substr(blank));
    if (args.find_first_of("<>|") != std::string::npos)
        throw FileError{"< > | in batch: would be redirections of RUN.BAT"};
    // s.program stays empty here; finishScenario tells a batch scenario from a run scenario by
    // which of the two names is filled.
    s.batch = name;
    s.args = args;
    s.run = "CALL " + text;
    // The bytes are read while the scenario file is being parsed, so an unreadable batch file or a
    // bad line end is reported at the batch: line.
    s.batchText = batchFileText(*examples / name);
}

}  // namespace

// Splits a command line at its first blank into program and arguments, and marks the two forms
// that count as a VOK run for modelBanner. Throws FileError when the line is empty, holds a
// redirection character or names a program that cannot be found.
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
    // VOK must be written with its extension here, as the argument is not looked up the way the
    // program is. With KIV.COM but no KIV.EXE in dosDir, "kiv vok.exe /x" gives program KIV.COM,
    // arguments "vok.exe /x" and true, while "kiv vok" gives false.
    s.vokUnderKiv = s.program == "KIV.COM" && upper(s.args.substr(0, s.args.find_first_of(" \t"))) == "VOK.EXE";
}

// An empty value passes, as in "X=", but an empty name does not. Call it before splitAssignment,
// which relies on the equals sign being there.
void checkSetValue(const std::string& assignment) {
    size_t equals = assignment.find('=');
    if (equals == std::string::npos || equals == 0) throw FileError{"set needs NAME=value"};
    if (assignment.find_first_of("<>|") != std::string::npos)
        throw FileError{"< > | in a SET line would be redirections of the batch file"};
}

// Cuts at the first equals sign, so "A=B=C" becomes A and "B=C". The text must contain one:
// without it, find returns npos, npos + 1 wraps to 0, and both halves would be the whole text.
std::pair<std::string, std::string> splitAssignment(const std::string& text) {
    size_t equals = text.find('=');
    return {text.substr(0, equals), text.substr(equals + 1)};
}

namespace {

// A few values are checked by expanding them once with made-up measurements.
const Measured probe{1000, 500};

// What a scenario file's key reads into the scenario; an error is a FileError, which the
// reader puts the file's name and line number before.
struct Place {
    // Both members are references to readScenarios' own parameters, so a Place must not be kept
    // beyond that call.
    const fs::path& dosDir;
    const std::optional<fs::path>& examples;
};
using KeyReader = void (*)(Scenario& s, const std::string& value, const Place& place);

// Tested in finishScenario and not when the key is read, so a scenario may list its keys in any
// order, even before its run: or batch:.
enum class Use { any, runOnly, batchOnly };  // with run:, with batch:, or either

struct Key {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture; what they need beyond
    // the scenario and the value has to come through Place.
    KeyReader read;
    Use use;
};

// key=value lists: "a,b , c" as its trimmed words.
std::vector<std::string> commaWords(const std::string& value) {
    std::vector<std::string> words;
    std::istringstream in(value);
    std::string word;
    // An empty value gives no words, and a comma at the end adds none, but "a,,b" gives an empty
    // word in the middle.
    while (std::getline(in, word, ','))
        words.push_back(trim(word));
    return words;
}

// Shared by fileafter and nofileafter. The contents stay unset for nofileafter, which is how a
// file that must be absent differs from one that must be there but empty.
std::optional<std::string> expectedFileAfter(Scenario& s, const std::string& key, const std::string& value) {
    size_t equals = value.find('=');
    std::string name = key == "fileafter" ? value.substr(0, equals) : value;
    if (key == "fileafter" && equals == std::string::npos) throw FileError{"fileafter needs NAME=text"};
    if (name.empty() || name.find_first_of(" \t<>|%\"") != std::string::npos || name != upper(name))
        throw FileError{key + ": an upper-case DOS path without blanks: " + name};
    std::optional<std::string> contents;
    if (key == "fileafter") contents = unescape(value.substr(equals + 1));
    s.filesAfter.push_back({name, contents});
    // The limit counts both keys together. It is tested after the push, which does no harm because
    // the exception ends the reading.
    if (s.filesAfter.size() > 9) throw FileError{"at most 9 fileafter and nofileafter"};
    return contents;
}

void readVar(std::vector<std::pair<std::string, std::string>>& vars, const std::string& key, const std::string& value) {
    if (value.find('=') == std::string::npos) throw FileError{key + " needs NAME=value"};
    auto assignment = splitAssignment(value);
    // A trial only, with the result thrown away: a bad escape or placeholder is then reported at
    // its own line instead of after the run. The pair is stored as written, since the real
    // measurements are not known yet.
    unescape(expand(assignment.second, probe));
    vars.push_back(assignment);
}

// An expected text as written, once its escapes (and placeholders) are known to be good.
std::string checked(const std::string& value, bool placeholders = true) {
    // stderrstart and stderrruns pass false, so for them only the escapes are tried and no
    // placeholder is expanded.
    unescape(placeholders ? expand(value, probe) : value);
    return value;
}

// For switches that are off unless named: "no" is refused, and leaving the key out is the way to
// say it.
bool onlyYes(const std::string& key, const std::string& value) {
    if (value != "yes") throw FileError{key + ": yes"};
    return true;
}

bool yesOrNo(const std::string& key, const std::string& value) {
    if (value != "yes" && value != "no") throw FileError{key + ": yes or no"};
    return value == "yes";
}

// Every key but "scenario", in the order the help lists them.
const Key keys[] = {
    // The run and what it starts with
    {"run", [](Scenario& s, const std::string& value, const Place& place) { setCommandLine(s, value, place.dosDir); },
     Use::any},
    {"batch", [](Scenario& s, const std::string& value, const Place& place) { setBatch(s, value, place.examples); },
     Use::any},
    {"set",
     [](Scenario& s, const std::string& value, const Place&) {
         checkSetValue(value);
         s.sets.push_back(splitAssignment(value));
     },
     Use::any},
    {"keys",
     [](Scenario& s, const std::string& value, const Place&) {
         // The words are hexadecimal and are appended, so several keys: lines in one scenario add
         // up in file order.
         for (const std::string& word : commaWords(value))
             s.keys.push_back(static_cast<unsigned>(parseNumber(word, "key", 16)));
     },
     Use::any},
    {"date",
     [](Scenario& s, const std::string& value, const Place&) {
         if (value.size() != 10 || value[4] != '-' || value[7] != '-') throw FileError{"date: YYYY-MM-DD"};
         s.date = value.substr(0, 4) + value.substr(5, 2) + value.substr(8, 2);
         // Called for its error alone, to refuse parts that are not numeric; the date itself is
         // kept as text. No range is given, so the month and day are not checked against the
         // calendar here.
         parseNumber(s.date, "date");
     },
     Use::any},
    {"file",
     [](Scenario& s, const std::string& value, const Place&) {
         std::string name;
         std::optional<std::string> contents;
         size_t equals = value.find('=');
         size_t blank = value.find(' ');
         // The order of these tests decides the meaning. The equals sign goes first so that the
         // text after it may hold blanks: "A.TXT=x y" is a file containing "x y", "A.TXT 3" a file
         // of "xxx", and "SUB\" a directory, recorded by leaving the contents unset.
         if (equals != std::string::npos) {
             name = value.substr(0, equals);
             contents = unescape(value.substr(equals + 1));
         } else if (blank != std::string::npos) {
             name = value.substr(0, blank);
             contents =
                 std::string(static_cast<size_t>(parseNumber(trim(value.substr(blank + 1)), "file size")), 'x');
         } else if (!value.empty() && value.back() == '\\') {
             name = value.substr(0, value.size() - 1);
         } else {
             throw FileError{"file: NAME=text, NAME N or NAME\\"};
         }
         if (!isDosFileName(name) || name.rfind("S0", 0) == 0 || name.rfind("R0", 0) == 0)
             throw FileError{"file: an upper-case 8.3 name that is not one of the run's own: " + name};
         s.files.push_back({name, contents});
     },
     Use::any},
    {"dos",
     [](Scenario& s, const std::string& value, const Place&) {
         s.onlyOn = dosNamed(value);
         if (!s.onlyOn) throw FileError{"dos: " + dosNames()};
     },
     Use::any},
    {"type",
     [](Scenario& s, const std::string& value, const Place&) {
         std::istringstream words(value);
         std::string milliseconds, name;
         words >> milliseconds;
         int at = static_cast<int>(parseNumber(milliseconds, "type milliseconds"));
         size_t before = s.typed.size();
         // All keys on the line share its one time: "500 a b" stores a at 500 and b at 500.
         // Comparing the size before and after catches a line that has a time but no key.
         while (words >> name)
             s.typed.push_back({at, name});
         if (s.typed.size() == before) throw FileError{"type: MILLISECONDS KEY..."};
     },
     Use::runOnly},
    {"machine", [](Scenario& s, const std::string& value, const Place&) { s.machine = value; }, Use::runOnly},
    {"restart",
     [](Scenario& s, const std::string& value, const Place&) { s.restart = onlyYes("restart", value); },
     Use::runOnly},
    {"bootflag",
     [](Scenario& s, const std::string& value, const Place&) {
         // The number is not kept, only tried. The flag stays a string of four upper-case digits,
         // so leading zeros must be written.
         parseNumber(value, "bootflag", 16);
         if (value.size() != 4) throw FileError{"bootflag: four hexadecimal digits"};
         s.bootFlag = upper(value);
     },
     Use::runOnly},
    {"fill", [](Scenario& s, const std::string& value, const Place&) {
         s.fill = static_cast<int>(parseNumber(value, "fill"));
     },
     Use::runOnly},
    {"later",
     [](Scenario& s, const std::string& value, const Place&) {
         std::istringstream words(value);
         std::string ticks, word;
         words >> ticks >> word;
         s.laterKeys.push_back({static_cast<int>(parseNumber(ticks, "later ticks")),
                                static_cast<unsigned>(parseNumber(word, "later key", 16))});
         // The entry is already in the list, so back() is the new one and size() - 2 the one
         // before it. Ticks must rise strictly: 5 then 9 is accepted, 5 then 5 is not.
         if (s.laterKeys.back().first < 1) throw FileError{"later: at least one tick"};
         if (s.laterKeys.size() > 1 && s.laterKeys.back().first <= s.laterKeys[s.laterKeys.size() - 2].first)
             throw FileError{"later: keys in the order of their ticks"};
         if (s.laterKeys.size() > maxLaterKeys)
             throw FileError{"later: at most " + std::to_string(maxLaterKeys) + " keys"};
     },
     Use::runOnly},
    {"rawvar",
     [](Scenario& s, const std::string& value, const Place&) {
         // Unescaped first, so the checks below see the final bytes and the limit of 64 counts an
         // escape as what it stands for. The value does not pass through checkSetValue, so unlike
         // set: it may contain redirection characters.
         s.rawVariable = unescape(value);
         if (s.rawVariable.find('=') == std::string::npos || s.rawVariable[0] == '=')
             throw FileError{"rawvar needs NAME=value"};
         if (s.rawVariable.size() > 64) throw FileError{"rawvar: at most 64 bytes"};
     },
     Use::runOnly},
    {"tail",
     [](Scenario& s, const std::string& value, const Place&) {
         s.padTo = static_cast<int>(parseNumber(value, "tail"));
         if (*s.padTo < 1 || *s.padTo > 127) throw FileError{"tail: 1 to 127 characters"};
     },
     Use::runOnly},
    {"cls",
     [](Scenario& s, const std::string& value, const Place&) {
         if (value == "yes") {
             // 07h is the usual light grey on black. "no" leaves the attribute unset, just as if
             // the key were missing, and other values are read as a hexadecimal attribute.
             s.cls = 0x07;
         } else if (value != "no") {
             s.cls = static_cast<int>(parseNumber(value, "cls attribute", 16));
         }
     },
     Use::runOnly},
    {"stdin", [](Scenario& s, const std::string& value, const Place&) { s.standardInput = unescape(value); },
     Use::runOnly},
    {"shell",
     [](Scenario& s, const std::string& value, const Place&) {
         if (value != "secondary") throw FileError{"shell: secondary"};
         s.secondary = true;
     },
     Use::runOnly},
    {"helper", [](Scenario& s, const std::string& value, const Place&) { s.helper = yesOrNo("helper", value); },
     Use::runOnly},
    {"keepkeys",
     [](Scenario& s, const std::string& value, const Place&) { s.keepKeys = onlyYes("keepkeys", value); },
     Use::runOnly},
    {"fcbs",
     [](Scenario& s, const std::string& value, const Place&) {
         if (value != "blank") throw FileError{"fcbs: blank"};
         s.blankFcbs = true;
     },
     Use::runOnly},
    // What the run must show
    {"exit",
     [](Scenario& s, const std::string& value, const Place&) {
         // "any" is let through as a word. Anything else must become a number once its
         // placeholders are expanded, but is stored unexpanded.
         if (value != "any") parseNumber(expand(value, probe), "exit");
         s.exitCode = value;
         // The exit code is "0" by default, so this flag is what separates an exit: 0 that was
         // written from one that was not.
         s.exitGiven = true;
     },
     Use::any},
    {"termination",
     [](Scenario& s, const std::string& value, const Place&) {
         s.termination = static_cast<int>(parseNumber(value, "termination"));
     },
     Use::runOnly},
    {"dosmayend",
     [](Scenario& s, const std::string& value, const Place&) { s.dosMayEnd = onlyYes("dosmayend", value); },
     Use::runOnly},
    {"var", [](Scenario& s, const std::string& value, const Place&) { readVar(s.vars, "var", value); }, Use::any},
    {"novar", [](Scenario& s, const std::string& value, const Place&) { s.novars.push_back(value); }, Use::any},
    {"screen",
     [](Scenario& s, const std::string& value, const Place&) {
         size_t blank = value.find(' ');
         // Only the first blank separates row and text, so further blanks belong to the text: "3
         // x" expects "  x" on row 3. A row with no blank after it gets an empty text.
         ScreenCheck check{static_cast<int>(parseNumber(value.substr(0, blank), "row")),
                           blank == std::string::npos ? "" : value.substr(blank + 1)};
         if (check.row < 0 || check.row > 24) throw FileError{"row out of 0..24"};
         unescape(expand(check.text, probe));
         s.screens.push_back(check);
     },
     Use::any},
    {"attr",
     [](Scenario& s, const std::string& value, const Place&) {
         std::istringstream words(value);
         std::string row, column, attribute;
         words >> row >> column >> attribute;
         AttrCheck check{static_cast<int>(parseNumber(row, "row")), static_cast<int>(parseNumber(column, "column")),
                         static_cast<int>(parseNumber(attribute, "attribute", 16))};
         if (check.row < 0 || check.row > 24 || check.column < 0 || check.column > 79)
             throw FileError{"cell out of the 80x25 screen"};
         s.attrs.push_back(check);
     },
     Use::any},
    {"keysleft",
     [](Scenario& s, const std::string& value, const Place&) {
         s.keysLeft = static_cast<int>(parseNumber(value, "keysleft"));
     },
     Use::any},
    {"keywords", [](Scenario& s, const std::string& value, const Place&) { s.keyWords = value; }, Use::any},
    {"maychange",
     [](Scenario& s, const std::string& value, const Place&) {
         std::vector<std::string> names;
         for (const std::string& word : commaWords(value))
             if (word != "-") names.push_back(word);
         s.mayChange = names;
     },
     Use::any},
    {"wellformed",
     [](Scenario& s, const std::string& value, const Place&) { s.wellFormed = onlyYes("wellformed", value); },
     Use::any},
    {"fileafter",
     [](Scenario& s, const std::string& value, const Place&) { expectedFileAfter(s, "fileafter", value); },
     Use::batchOnly},
    {"nofileafter",
     [](Scenario& s, const std::string& value, const Place&) { expectedFileAfter(s, "nofileafter", value); },
     Use::batchOnly},
    {"primaryvar",
     [](Scenario& s, const std::string& value, const Place&) { readVar(s.primaryVars, "primaryvar", value); },
     Use::runOnly},
    {"primarynovar", [](Scenario& s, const std::string& value, const Place&) { s.primaryNovars.push_back(value); },
     Use::runOnly},
    {"stdout", [](Scenario& s, const std::string& value, const Place&) { s.stdoutText = checked(value); },
     Use::runOnly},
    {"stderr", [](Scenario& s, const std::string& value, const Place&) { s.stderrText = checked(value); },
     Use::runOnly},
    {"stderrstart",
     [](Scenario& s, const std::string& value, const Place&) { s.stderrStart = checked(value, false); },
     Use::runOnly},
    {"stderrruns",
     [](Scenario& s, const std::string& value, const Place&) { s.stderrRuns = checked(value, false); },
     Use::runOnly},
    {"ticks",
     [](Scenario& s, const std::string& value, const Place&) {
         size_t dash = value.find('-');
         if (dash == std::string::npos) throw FileError{"ticks: MIN-MAX"};
         s.tickRange = {parseNumber(trim(value.substr(0, dash)), "ticks"),
                        parseNumber(trim(value.substr(dash + 1)), "ticks")};
     },
     Use::runOnly},
    {"banner", [](Scenario& s, const std::string& value, const Place&) { s.banner = yesOrNo("banner", value); },
     Use::runOnly},
};

// The pointer leads into the static table, so readScenarios can store it for finishScenario. Names
// are compared exactly, with case; an unknown one gives nullptr.
const Key* keyNamed(const std::string& name) {
    for (const Key& key : keys)
        if (name == key.name) return &key;
    return nullptr;
}

// The names of the keys that pass `wanted`, as "a, b and c".
template <typename Wanted>
std::string keyNames(Wanted wanted) {
    std::vector<std::string> names;
    for (const Key& key : keys)
        if (wanted(key)) names.push_back(key.name);
    std::string text;
    // The last name is joined with "and", the others with commas; the two batch-only keys come out
    // as "fileafter and nofileafter".
    for (size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    return text;
}

// What a scenario's keys say together, once the scenario has all of them.
void finishScenario(Scenario& s, const std::vector<const Key*>& used) {
    // The two tests are equal when both names are empty or both are filled, so this refuses a
    // scenario with neither as well as one with both. From here on exactly one is set.
    if (s.program.empty() == s.batch.empty()) throw FileError{"scenario " + s.name + " needs one run: or one batch:"};
    const Use refused = s.batch.empty() ? Use::batchOnly : Use::runOnly;
    if (std::any_of(used.begin(), used.end(), [&](const Key* key) { return key->use == refused; })) {
        if (s.batch.empty())
            throw FileError{"scenario " + s.name + ": " +
                            keyNames([](const Key& key) { return key.use == Use::batchOnly; }) + " go with batch:"};
        auto withBatch = [](const Key& key) {
            return key.use != Use::runOnly && std::string(key.name) != "run" && std::string(key.name) != "batch";
        };
        throw FileError{"scenario " + s.name + ": batch: goes with " + keyNames(withBatch) + " only"};
    }
    if (!s.batch.empty()) {
        // Checked here because keys: may stand before batch:, when its reader could not yet know
        // that the limit applies.
        if (s.keys.size() > maxQueuedKeys)
            throw FileError{"scenario " + s.name + ": batch: takes at most " + std::to_string(maxQueuedKeys) +
                            " keys"};
        s.counterReset = true;
    }
    s.saveScreen = !s.screens.empty() || !s.attrs.empty();
    // Replaces the default of 25 by the lowest checked row plus one. A screen: on row 3 and an
    // attr: on row 10 give 11 rows; with neither, it is 0 and saveScreen is false.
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
        throw FileError{"scenario " + s.name + ": primaryvar and primarynovar need shell: secondary"};
    // Typed keys, a restart and a machine's options are QEMU's alone.
    if (s.bootFlag && !s.restart) throw FileError{"scenario " + s.name + ": bootflag goes with restart: yes"};
    if (s.dosMayEnd && (s.typed.empty() || s.termination != 0))
        throw FileError{"scenario " + s.name + ": dosmayend goes with typed keys and a run that DOS does not end"};
    // machine: dosbox is left out because it keeps a scenario off QEMU, whereas another machine
    // string is an option for QEMU's boot.
    if (!s.typed.empty() || s.restart || (!s.machine.empty() && s.machine != dosboxMachine)) {
        if (s.onlyOn == Dos::dosbox) throw FileError{"scenario " + s.name + ": type, restart and machine are QEMU's"};
        // Overwrites whatever dos: said, apart from dosbox, refused just above; dos: freedos is
        // thereby narrowed to QEMU.
        s.onlyOn = Dos::qemu;
    }
}

}  // namespace

// Appends to the caller's list, so it can be called for several files in turn: names must be
// unique over the whole list and the S numbers run on. If it throws, scenarios already begun stay
// in the list.
void readScenarios(const fs::path& path, const fs::path& dosDir, const std::optional<fs::path>& examples,
                   std::vector<Scenario>& scenarios) {
    bool found = false;
    std::istringstream in(readFile(path, &found));
    if (!found) throw FileError{"cannot read " + path.string()};
    // Marks where this file's scenarios begin and turns a list index into one for used. With 12
    // scenarios already there, the first new one is S013, at index 12, and its keys are in
    // used[0].
    const size_t first = scenarios.size();
    const Place place{dosDir, examples};
    std::vector<std::vector<const Key*>> used;  // each scenario's keys
    std::string rawLine;
    int lineNumber = 0;
    auto where = [&](int line) { return path.string() + ":" + std::to_string(line) + ": "; };
    bool section = false;
    while (std::getline(in, rawLine)) {
        ++lineNumber;
        std::string line = trim(rawLine);
        // Has to come before the comment test, which would skip the line. The mark then waits for
        // the next scenario: line, however many lines later.
        if (line.rfind("# ---", 0) == 0) section = true;
        if (line.empty() || line[0] == '#') continue;
        try {
            // The first colon ends the key, so a value may contain colons itself.
            size_t colon = line.find(':');
            if (colon == std::string::npos) throw FileError{"expected key: value"};
            std::string key = trim(line.substr(0, colon));
            std::string value = trim(line.substr(colon + 1));
            if (key == "scenario") {
                if (value.empty()) throw FileError{"a scenario needs a name"};
                for (const Scenario& other : scenarios)
                    if (other.name == value) throw FileError{"scenario " + value + " appears twice"};
                Scenario s;
                s.name = value;
                s.line = lineNumber;
                s.sectionStart = section;
                section = false;
                char file[8];
                // The buffer holds S, up to six digits and the final zero byte; snprintf would cut
                // anything longer.
                std::snprintf(file, sizeof file, "S%03zu", scenarios.size() + 1);
                s.file = file;
                scenarios.push_back(s);
                used.emplace_back();
                continue;
            }
            // Without this a stray key would change the last scenario of the file read before, or
            // call back() on an empty list.
            if (scenarios.size() == first) throw FileError{"'" + key + "' before the first scenario:"};
            const Key* reader = keyNamed(key);
            if (reader == nullptr) throw FileError{"unknown key '" + key + "'"};
            reader->read(scenarios.back(), value, place);
            used.back().push_back(reader);
        } catch (const FileError& error) {
            throw FileError{where(lineNumber) + error.message};
        }
    }
    // A second pass, because a scenario is complete only when the next one or the end of the file
    // is reached. Errors here concern the scenario as a whole and so carry the line of its
    // scenario: key.
    for (size_t i = first; i < scenarios.size(); ++i) {
        try {
            finishScenario(scenarios[i], used[i - first]);
        } catch (const FileError& error) {
            throw FileError{where(scenarios[i].line) + error.message};
        }
    }
}

// The scenarios that run under this DOS, in file order. dos: freedos is for FreeDOS on either
// machine, DOSBox's or QEMU's; machine: dosbox keeps a scenario off QEMU.
std::vector<Scenario> scenariosFor(const std::vector<Scenario>& all, Dos dos) {
    std::vector<Scenario> chosen;
    for (const Scenario& s : all) {
        // The freedos rule works one way only: dos: freedos is chosen for QEMU as well, but a
        // scenario tied to QEMU, as typed keys make it, is not chosen for Dos::freedos.
        bool dosFits = !s.onlyOn || *s.onlyOn == dos || (*s.onlyOn == Dos::freedos && dos == Dos::qemu);
        bool machineFits = s.machine != dosboxMachine || dos != Dos::qemu;
        if (dosFits && machineFits) chosen.push_back(s);
    }
    return chosen;
}

// The banner shows on the first VOK run of the boot and whenever 16 runs have passed since
// the last one; banner: yes/no overrides the model for one run, and yes restarts it there.
// A run that counts in a secondary shell's copy of the counter sees the primary's count and
// leaves the primary's counter where it was. A batch scenario leaves the counter at 0, as
// a banner run does.
void modelBanner(std::vector<Scenario>& scenarios, Dos dos) {
    // Counts the list exactly as given, so it must hold the scenarios that will really run, in
    // that order; a skipped VOK run left in it would shift the later banners.
    int run = 0;
    // Makes the first run due: 1 - (-16) is 17, at least 16. Run 2 then gives 2 - 1 = 1 and no
    // banner, and the next is due at run 17.
    int lastBanner = -bannerInterval;  // none yet
    for (Scenario& s : scenarios) {
        // Comes before the skip below, since a batch scenario is not marked as a VOK run and would
        // never get here otherwise. After 5 runs and a batch, run 6 gives 6 - 5 = 1, and the next
        // banner is due at run 21.
        if (s.counterReset) lastBanner = run;
        if (!s.isVok && !s.vokUnderKiv) continue;
        int thisRun = run + 1;
        bool due = thisRun - lastBanner >= bannerInterval;
        s.expectBanner = s.banner.value_or(due);
        // The expectation is already set; only the count is left alone, so the next scenario gets
        // the same run number as this one.
        if (s.secondary && secondaryShellOwnsBreak(dos)) continue;
        run = thisRun;
        if (s.expectBanner) lastBanner = run;
        // Must follow the line above, whose result it replaces: the next run then computes 17 and
        // is due, even if this run showed the banner itself.
        if (s.restart) lastBanner = run - bannerInterval;  // the environment starts afresh
    }
}

}  // namespace scenarios
