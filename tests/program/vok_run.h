// Runs VOK on a simulated PC, as a batch file would with "VOK <arguments>".
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "golden.h"
#include "platform/data_areas.h"
#include "platform/sim/machine.h"
#include "vok/main.h"

namespace test {

inline const std::string banner = golden::text("banner");
inline const std::string invalidCommand = "Invalid command\a\r\n";
inline const std::string outOfEnvironment = "Out of environment space\a\r\n";

// A machine whose run counter is set so that the next run shows no banner.
struct Pc : sim::Machine {
    Pc() { setEnvironment({"COMSPEC=C:\\COMMAND.COM", "v$$=0"}); }
    sim::RunResult vok(const std::string& arguments) { return run(vokMain, " " + arguments); }
};

using Keys = std::vector<uint16_t>;  // BIOS key words: scan code << 8 | character

// DOS's date and the time of day a run starts at: Sunday 7 May 1995, 10:05:03.42 unless given.
struct Clock {
    uint16_t year = 1995;
    uint8_t month = 5, day = 7;
    uint8_t hour = 10, minute = 5, second = 3, hundredths = 42;
};

// How a run ends: through INT 21h 4Ch or INT 20h, by DOS on a Ctrl-C or Ctrl-Break (exit code
// 0, nothing stored), or in a jump to the reset entry.
enum class Ending { terminated, byCtrlC, restarted };

// One run of VOK on a fresh Pc: what the machine starts with, and what the run must give.
// Standard output and error must be exactly as given (nothing, when left out; unchecked with
// std::nullopt, for a row's check to look at), VOK's value too (absent, when left out), and
// the keys left waiting (none); the screen rows given must start with their text. Every run
// leaves INT 1Bh as it found it, and the BIOS's break bit clear unless DOS ended it on a
// Ctrl-C (INT 23h DOS itself puts back from the PSP). A row's own set-up and checks, where the fields do not
// say it, come as functions (the check's RunResult gives the tick the run started at).
struct RunCase {
    std::string arguments = {};
    std::string name = {};  // in the messages, where the arguments do not tell the rows apart
    // Set-up
    std::optional<std::vector<std::string>> environment = {};  // the parent's variables
    uint16_t environmentSize = 512;                            // their block's bytes
    Keys keys = {};                                            // key words, queued at the start
    std::vector<sim::Key> timedKeys = {};                      // then these, each from its tick on
    std::optional<Clock> clock = {};
    std::optional<sim::Country> country = {};
    std::optional<std::string> standardInput = {};                // redirected from a file with this text
    uint16_t standardInputError = 0;                              // its handle reads fail with this DOS error
    std::vector<std::pair<std::string, std::string>> files = {};  // full path, contents
    std::optional<double> startTick = {};  // the tick the run starts at; the timed keys' count from it
    double pollStep = 0;                   // how far the clock moves on each poll, when not 0
    std::function<void(Pc&)> setUp = {};   // last, before the run
    // Expected
    Ending ending = Ending::terminated;
    uint8_t exitCode = 0;
    std::optional<std::string> value = {};
    std::optional<std::vector<std::string>> environmentAfter = {};  // the parent's variables, all
    std::optional<std::string> output = std::string{};
    std::optional<std::string> errors = std::string{};
    size_t keysLeft = 0;                                         // in the BIOS ring and still to come
    std::vector<std::pair<int, std::string>> screen = {};        // row, text
    std::function<void(Pc&, const sim::RunResult&)> check = {};  // after the checks above
};

// What a table's rows share, on each row's fresh machine before the row's own set-up.
using SetUp = std::function<void(Pc&)>;

// A table's set-up for commands that may remove VOK: VOK=old before each run, so that a value
// left out shows that the run removed it.
inline void oldValue(Pc& pc) { pc.setEnvironment({"v$$=0", "VOK=old"}); }

// Plain characters as key words (the scan code 0).
inline Keys keysOf(const std::string& text) {
    Keys keys;
    for (char c : text)
        keys.push_back(static_cast<uint8_t>(c));
    return keys;
}

inline Keys operator+(Keys a, const Keys& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// An interrupt vector: offset, segment.
inline std::pair<uint16_t, uint16_t> vectorOf(Pc& pc, uint8_t number) {
    return {pc.wordAt(0, static_cast<uint16_t>(number * 4)),
            pc.wordAt(0, static_cast<uint16_t>(number * 4 + 2))};
}

// Sets `pc` up as the case says, runs VOK and checks what the case expects; the machine stays
// as the run left it, for the test's own checks.
inline void runOn(Pc& pc, const RunCase& c) {
    SCOPED_TRACE("VOK " + c.arguments + (c.name.empty() ? "" : " (" + c.name + ")"));
    if (c.environment) pc.setEnvironment(*c.environment, c.environmentSize);
    std::vector<sim::Key> keys;
    for (uint16_t key : c.keys)
        keys.push_back({key});
    for (sim::Key key : c.timedKeys) {
        key.arrivalTick += c.startTick.value_or(0);
        keys.push_back(key);
    }
    pc.queueKeys(keys);
    if (c.clock) {
        pc.setDate(c.clock->year, c.clock->month, c.clock->day);
        pc.setTime(c.clock->hour, c.clock->minute, c.clock->second, c.clock->hundredths);
    }
    if (c.country) pc.setCountry(*c.country);
    if (c.standardInput) pc.setStandardInput(*c.standardInput);
    if (c.standardInputError != 0) pc.failStandardInputReads(c.standardInputError);
    for (const auto& [path, contents] : c.files)
        pc.addTextFile(path, contents);
    if (c.pollStep != 0) pc.setPollStep(c.pollStep);
    if (c.startTick) pc.setTicks(*c.startTick);
    if (c.setUp) c.setUp(pc);
    const std::pair<uint16_t, uint16_t> breakVector = vectorOf(pc, 0x1B);
    sim::RunResult r = pc.vok(c.arguments);
    EXPECT_EQ(vectorOf(pc, 0x1B), breakVector) << "INT 1Bh as it was";
    if (c.ending != Ending::byCtrlC) {
        EXPECT_EQ(pc.byteAt(platform::bios::dataSegment, platform::bios::breakFlag) & 0x80, 0) << "break bit";
    }
    EXPECT_EQ(r.terminated, c.ending != Ending::restarted);
    EXPECT_EQ(r.byCtrlC, c.ending == Ending::byCtrlC);
    EXPECT_EQ(r.restarted, c.ending == Ending::restarted);
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_EQ(pc.variable("VOK"), c.value);
    if (c.environmentAfter) {
        EXPECT_EQ(pc.environment(), *c.environmentAfter);
    }
    if (c.output) {
        EXPECT_EQ(pc.standardOutput, *c.output);
    }
    if (c.errors) {
        EXPECT_EQ(pc.standardError, *c.errors);
    }
    EXPECT_EQ(pc.keysWaiting(), c.keysLeft) << "keys left waiting";
    for (const auto& [row, text] : c.screen)
        EXPECT_EQ(pc.screenRow(row).substr(0, text.size()), text) << "screen row " << row;
    if (c.check) c.check(pc, r);
}

// The case on a fresh Pc, after the set-up its table shares.
inline void expectRun(const RunCase& c, const SetUp& setUp = nullptr) {
    Pc pc;
    if (setUp) setUp(pc);
    runOn(pc, c);
}

inline void expectRuns(const std::vector<RunCase>& cases, const SetUp& setUp = nullptr) {
    for (const RunCase& c : cases)
        expectRun(c, setUp);
}

}  // namespace test
