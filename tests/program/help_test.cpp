// The help pager: its three screens, the prompts that the C command shows, and every way
// through its states.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "help/screens.h"
#include "vok_run.h"

namespace {

// The program file as the build makes it: a header and image, then the packed screens.
std::string programFile() {
    std::string trailer(vok::help::trailerSize, '\0');
    vok::help::writeTrailer(reinterpret_cast<uint8_t*>(trailer.data()));
    return "MZ" + std::string(510, 'x') + trailer;
}

// A machine whose C:\VOK.EXE, the program's path, carries the screens.
struct Pc : test::Pc {
    Pc() { addTextFile("C:\\VOK.EXE", programFile()); }
};

const std::string screen1 = golden::text("help1");
const std::string screen2 = golden::text("help2");
const std::string screen3 = golden::text("help3");
const std::string promptA = "Press Esc to exit, P to Pause - CR, or space bar for --More-- ";
const std::string promptB = "Press PgUp to repeat the first screen - Esc, CR, or space bar to exit: ";

constexpr uint16_t esc = 0x011B, enter = 0x1C0D, space = 0x3920, pageUp = 0x4900, keyP = 0x1970;
constexpr uint16_t ctrlBreak = 0x0000;
constexpr double second = 18.2;

// Keys typed one second apart: each prompt flushes the keyboard buffer first (/B).
std::vector<sim::Key> typed(const std::vector<uint16_t>& codes) {
    std::vector<sim::Key> keys;
    for (uint16_t code : codes)
        keys.push_back({code, static_cast<double>(keys.size() + 1) * second});
    return keys;
}

// Standard output of one pass: the banner and screen 1, then screens 2 and 3 as far as shown;
// each prompt leaves a CR.
std::string pass(int screens) {
    std::string text = test::banner + screen1 + "\r";
    if (screens >= 2) text += screen2 + "\r";
    if (screens >= 3) text += screen3 + "\r";
    return text;
}

// A run of the pager (the command word J has no command) on a machine with the program file,
// keys typed one second apart from the start.
test::RunCase pager(std::vector<uint16_t> keys, std::string output) {
    return {.arguments = "J",
            .timedKeys = typed(keys),
            .files = {{"C:\\VOK.EXE", programFile()}},
            .output = output,
            .errors = std::nullopt};
}

TEST(HelpPager, EveryWayThroughItsStates) {
    // The variable stays, and the screen keeps the colours of the cursor's cell, unless Enter
    // at the last prompt clears it.
    auto way = [](const char* name, std::vector<uint16_t> keys, std::string output, bool clearedAtEnd) {
        test::RunCase c = pager(keys, output);
        c.name = name;
        c.environment = {{"COMSPEC=C:\\COMMAND.COM", "v$$=0", "VOK=old"}};
        c.value = "old";
        c.setUp = [](test::Pc& pc) {
            pc.setScreenCell(0, 0, 'x', 0x1E);  // the cursor's cell: the screen's colours
            pc.setCursor(0, 0);
        };
        c.check = [=](test::Pc& pc, const sim::RunResult& r) {
            EXPECT_EQ(pc.screenAttribute(24, 79), 0x1E);
            if (clearedAtEnd) {
                EXPECT_EQ(pc.screenRow(0), std::string(80, ' '));
            }
            if (keys.empty()) {
                double seconds = (pc.ticks() - r.startTick) / second;
                EXPECT_GE(seconds, 3 * 14);
                EXPECT_LE(seconds, 3 * 15.5);
            } else if (keys[0] == ctrlBreak) {
                EXPECT_LT(pc.ticks() - r.startTick, 3 * second);
            }
        };
        return c;
    };
    test::expectRuns({
        way("Esc after screen 1", {esc}, pass(1), false),
        way("Enter, then Esc after screen 2", {enter, esc}, pass(2), false),
        way("PgUp after screen 1 moves on", {pageUp, esc}, pass(2), false),
        way("PgUp after screen 2 starts again", {space, pageUp, esc}, pass(2) + pass(1), false),
        way("PgUp after screen 3 starts again", {space, space, pageUp, esc}, pass(3) + pass(1), false),
        way("Enter after screen 3 clears", {enter, enter, enter}, pass(3), true),
        way("space bar after screen 3 leaves it", {space, space, space}, pass(3), false),
        way("Esc after screen 3 leaves it", {space, space, esc}, pass(3), false),
        way("nothing pressed: 15 seconds a screen", {}, pass(3), false),
        way("Ctrl-Break ends this prompt and every later one", {ctrlBreak}, pass(3), false),
    });
}

TEST(HelpPager, PromptInWhiteOnBlue) {
    // Standard output does not reach the simulated screen: the prompt stays where the CR left
    // the cursor, at its end.
    Pc pc;
    pc.setScreenCell(0, 0, 'x', 0x1E);
    pc.queueKeys(typed({esc}));
    test::runOn(pc, {.arguments = "J",
                     .output = pass(1),
                     .errors = "*\b",
                     .screen = {{0, promptA + std::string(80 - promptA.size(), ' ')}}});
    EXPECT_EQ(pc.screenAttribute(0, 0), 0x1F);
    EXPECT_EQ(pc.screenAttribute(0, static_cast<int>(promptA.size()) - 1), 0x1F);
    EXPECT_EQ(pc.screenAttribute(0, static_cast<int>(promptA.size())), 0x1E);
}

TEST(HelpPager, RefusedKeyBeepsAndStopsTheTimeLimit) {
    // Still at the first prompt after 40 seconds; the refusal's signal is a BEL at /S1.
    test::RunCase c = pager({}, test::banner + screen1 + "\a\r");
    c.timedKeys = {{keyP, second}, {esc, 40 * second}};
    test::expectRun(c);
}

TEST(HelpPager, ReachedByEveryWayIn) {
    for (const char* arguments : {"", "EC", "G /H", "EC /A", "JR", "ECHO \"x\""}) {
        SCOPED_TRACE(arguments);
        Pc pc;
        pc.queueKeys(typed({esc}));
        // the countdown before its last 10 seconds on standard error
        test::runOn(pc, {.arguments = arguments, .output = pass(1), .errors = "*\b"});
    }
    test::expectRun({.arguments = "EC /S2"});  // /S2 without a string: the sound only, no help
}

TEST(HelpPager, ClearsAsBDoesEveryTime) {
    // The run's /A and /W act on each clear; the prompts' /A31 and /W15 do not.
    test::RunCase c = pager({space, pageUp, enter, enter, enter}, pass(2) + pass(3));
    c.arguments = "J /A /W43";
    c.setUp = [](test::Pc& pc) { pc.setScreenCell(0, 0, ' ', 0x1E); };
    c.check = [](test::Pc& pc, const sim::RunResult&) {
        EXPECT_EQ(pc.screenRowCount(), 50);
        for (int row : {0, 30, 49}) {
            EXPECT_EQ(pc.screenRow(row), std::string(80, ' '));
            EXPECT_EQ(pc.screenAttribute(row, 79), 0x61);
        }
    };
    test::expectRun(c);
}

TEST(HelpPager, ReadsTheScreensFromTheProgramFile) {
    // Where DOS 3 says the program came from, where the program file is, and PATH; without the
    // file only the prompts show.
    auto found = [](const char* name, uint8_t dosMajor, std::string programPath, std::string file,
                    std::string path, bool shown) {
        test::RunCase c = pager({esc}, shown ? pass(1) : test::banner + "\r");
        c.name = name;
        c.files = {};
        c.environment = {{"COMSPEC=C:\\COMMAND.COM", "v$$=0", "PATH=" + path}};
        c.setUp = [=](test::Pc& pc) {
            pc.addDirectory("C:\\TOOLS");
            pc.addTextFile(file, programFile());
            pc.setDosVersion(dosMajor, 0);
            pc.setProgramPath(programPath);
        };
        return c;
    };
    const std::string longEntry = "C:\\" + std::string(75, 'D') + ";C:\\TOOLS";
    test::expectRuns({
        found("DOS 3: the path behind the environment", 3, "C:\\TOOLS\\VOK.EXE", "C:\\TOOLS\\VOK.EXE", "",
              true),
        found("DOS 3 does not search", 3, "C:\\TOOLS\\VOK.EXE", "C:\\VOK.EXE", "C:\\", false),
        found("DOS 2: the current directory", 2, "", "C:\\VOK.EXE", "C:\\NONE", true),
        found("DOS 2: PATH, with and without a backslash", 2, "", "C:\\TOOLS\\VOK.EXE",
              ";C:\\NONE;C:\\TOOLS\\", true),
        found("DOS 2: PATH's last entry", 2, "", "C:\\TOOLS\\VOK.EXE", "C:\\NONE;C:\\TOOLS", true),
        found("DOS 2: not found", 2, "", "C:\\TOOLS\\VOK.EXE", "C:\\NONE", false),
        found("DOS 2: a PATH entry longer than the name", 2, "", "C:\\TOOLS\\VOK.EXE", longEntry, true),
    });
}

TEST(HelpPager, OnlyItsOwnRecordsAreShown) {
    // A file that ends otherwise gives no screen text, only the prompts; the file's bytes never
    // run past the line they are unpacked into.
    std::string trailer(vok::help::trailerSize, '\0');
    vok::help::writeTrailer(reinterpret_cast<uint8_t*>(trailer.data()));
    std::string longLine = trailer;
    for (size_t i = 2; i < 400; ++i)
        longLine[i] = 'y';
    std::string otherMarker = trailer;
    otherMarker[1] = '2';
    for (const std::string& contents : {std::string("MZ"), std::string(5000, 'x'), otherMarker}) {
        test::RunCase c = pager({esc}, test::banner + "\r");
        c.files = {{"C:\\VOK.EXE", contents}};
        test::expectRun(c);
    }
    test::RunCase c = pager({esc}, "");
    c.files = {{"C:\\VOK.EXE", longLine}};
    c.output = std::nullopt;
    c.check = [](test::Pc& pc, const sim::RunResult&) {
        EXPECT_EQ(pc.standardOutput.substr(0, test::banner.size() + 81), test::banner + std::string(81, 'y'));
    };
    test::expectRun(c);
}

}  // namespace
