#include "batch_writer.h"

#include <utime.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <optional>

#include "scenario_file.h"

namespace scenarios {

using namespace dos_session;

std::string helperFile(const Scenario& s) { return s.file + "H"; }

std::string fileAfterCopy(const Scenario& s, size_t index) { return s.file + ".F" + std::to_string(index + 1); }

std::string batchEscape(const std::string& text) {
    std::string out;
    for (char c : text) {
        out += c;
        if (c == '%') out += '%';
    }
    return out;
}

namespace {

constexpr size_t maxCaptureTail = 126;

// CAPTURE's -k with these keys, or nothing.
std::string keysOption(const std::vector<unsigned>& keys) {
    std::string option;
    for (size_t i = 0; i < keys.size(); ++i) {
        char word[8];
        std::snprintf(word, sizeof word, "%s%04X", i == 0 ? " -k" : ",", keys[i] & 0xFFFF);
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
    line += s.file + keysOption(s.keys);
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
    if (s.hangTicks) line += " -w" + std::to_string(*s.hangTicks) + " -u";
    if (s.keepKeys || !s.keysAhead.empty()) line += " -n";
    if (s.blankFcbs) line += " -b";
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

// A batch scenario between its SET listings: one CAPTURE queues the keys, sets the date and
// clears the screen (its NAME.RES goes, so that only the second one's can be read), CALL runs
// the batch file, a second CAPTURE reports ERRORLEVEL (with exit:), saves the screen and
// counts the keys left; after the listing each file asked about is copied to NAME.F1,
// NAME.F2 ... when it is there.
std::string batchLines(const Scenario& s) {
    std::string counter = s.counterReset ? rawVariableOption("v$$=0") : "";
    std::string before = "CAPTURE " + s.file + " -n -c07" + keysOption(s.keys) + counter;
    if (!s.date.empty()) before += " -d" + s.date;
    if (s.hangTicks) before += " -w" + std::to_string(*s.hangTicks);
    std::string after = "CAPTURE " + s.file + counter;
    if (s.hangTicks) after += " -u";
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
    std::string ahead =
        s.keysAhead.empty() ? "" : "CAPTURE " + s.file + " -n" + keysOption(s.keysAhead) + "\r\n";
    std::string run = "SET > " + s.file + ".ENV\r\n" +
                      (s.batch.empty() ? ahead + captureLine(s) + "\r\n" + listingAfter(s) : batchLines(s));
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

}  // namespace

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

}  // namespace scenarios
