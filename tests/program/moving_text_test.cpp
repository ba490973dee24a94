// T and TE on the simulated PC: the windows shown for files of several sizes, the pacing, the
// key taken as C takes it, and the files T refuses.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "vok_run.h"

namespace {

using test::Pc;

std::string alphabet(size_t bytes) {
    std::string text;
    for (size_t i = 0; i < bytes; ++i)
        text += static_cast<char>('a' + i % 26);
    return text;
}

// The window offsets T wrote to standard error, each a 79-byte slice of the text.
std::vector<size_t> windows(const std::string& stderrText, const std::string& text) {
    std::vector<size_t> offsets;
    EXPECT_EQ(stderrText.size() % 79, 0u);
    for (size_t at = 0; at + 79 <= stderrText.size(); at += 79) {
        std::string window = stderrText.substr(at, 79);
        size_t offset = 0;
        while (offset + 79 <= text.size() && text.compare(offset, 79, window) != 0)
            ++offset;
        offsets.push_back(offset);
    }
    return offsets;
}

// What every T row shares: the text file and the clock read every 0.25 ticks.
test::RunCase newsRun(const std::string& arguments, const std::string& text) {
    return {
        .arguments = arguments, .files = {{"C:\\NEWS.TXT", text}}, .pollStep = 0.25, .errors = std::nullopt};
}

TEST(MovingText, WindowPositionsForEachSize) {
    for (auto [bytes, positions] :
         {std::pair<size_t, size_t>{104, 25}, {80, 1}, {5000, 4017}, {100000, 4017}}) {
        const std::string text = alphabet(bytes);
        test::RunCase c = newsRun("T \"C:\\NEWS.TXT\"", text);
        c.name = std::to_string(bytes) + " bytes";
        // a key late enough for the text to wrap once (each step at least 15 hundredths)
        c.timedKeys = {{0x1E61, (static_cast<double>(positions) + 20) * 3.7}};
        c.exitCode = 'A';
        c.value = "A";
        c.output = "a";
        c.check = [text, positions = positions](Pc& pc, const sim::RunResult&) {
            const std::string& shown = pc.standardError;  // n - 79 windows, then again
            ASSERT_EQ(shown.size() % 79, 0u);
            size_t count = shown.size() / 79;
            ASSERT_GT(count, positions + 1);  // the text started again
            for (size_t i = 0; i < count; ++i)
                ASSERT_EQ(shown.substr(79 * i, 79), text.substr(i % positions, 79)) << "window " << i;
        };
        test::expectRun(c);
    }
}

TEST(MovingText, ShortMissingOrNoFileIsAnInvalidCommand) {
    for (const char* arguments : {"T \"C:\\SHORT.TXT\"", "T \"C:\\EMPTY.TXT\"", "T \"C:\\DOS\"",
                                  "T \"C:\\NONE.TXT\"", "T", "TE \"C:\\SHORT.TXT\""}) {
        test::expectRun({.arguments = arguments,
                         .environment = {{"VOK=old", "v$$=0"}},
                         .files = {{"C:\\SHORT.TXT", alphabet(79)}, {"C:\\EMPTY.TXT", ""}},
                         .value = "old",
                         .errors = test::invalidCommand});
    }
}

TEST(MovingText, TheKeyAsCTakesIt) {
    const std::string text = alphabet(104);
    // Keys 20 ticks apart, from tick 20 on.
    auto keyRun = [&](const char* arguments, std::vector<uint16_t> keys, uint8_t exitCode, const char* value,
                      const char* echo) {
        test::RunCase c = newsRun(arguments, text);
        for (size_t i = 0; i < keys.size(); ++i)
            c.timedKeys.push_back({keys[i], 20.0 + 20.0 * static_cast<double>(i)});
        c.exitCode = exitCode;
        c.value = value;
        c.output = echo;
        c.check = [text, refused = keys.size() == 2](Pc& pc, const sim::RunResult&) {
            EXPECT_EQ(pc.cursorRow(), 24);
            std::vector<size_t> offsets = windows(pc.standardError, text);
            if (!refused) return;
            // the refused key starts the text again from its beginning
            size_t restart = 1;
            while (restart < offsets.size() && offsets[restart] != 0)
                ++restart;
            EXPECT_LT(restart, offsets.size());
            EXPECT_GT(restart, 3u);
        };
        return c;
    };
    test::expectRuns({
        keyRun("T \"C:\\NEWS.TXT\"", {0x1E61}, 65, "A", "a"),
        keyRun("TE \"C:\\NEWS.TXT\"", {0x1E61}, 65, "A", ""),
        keyRun("T \"C:\\NEWS.TXT\"", {0x1C0D}, 125, "}", ""),
        keyRun("T \"C:\\NEWS.TXT\" yn", {0x1E61, 0x1579}, 89, "Y", "\ay"),
        keyRun("T \"C:\\NEWS.TXT\" /X", {0x3B00}, 159, "\x9F", ""),
    });
}

// Under /C a Ctrl-Break while the text moves does not end T; without /C DOS ends it. Either
// way the INT 1Bh vector is as it was (runOn checks it).
TEST(MovingText, CtrlBreakWhileTheTextMoves) {
    for (bool guard : {true, false}) {
        test::RunCase c = newsRun(guard ? "T \"C:\\NEWS.TXT\" /C" : "T \"C:\\NEWS.TXT\"", alphabet(104));
        c.environment = {{"v$$=0", "VOK=old"}};
        c.timedKeys = {{0x0000, 20}, {0x1E61, 40}};
        c.ending = guard ? test::Ending::terminated : test::Ending::byCtrlC;
        c.exitCode = guard ? 'A' : 0;
        c.value = guard ? "A" : "old";
        c.output = guard ? "\aa" : "^C\r\n";  // under /C the Ctrl-Break word is a refused key
        c.keysLeft = guard ? 0 : 1;
        test::expectRun(c);
    }
}

TEST(MovingText, AKeyWaitingAtTheStartIsEmptiedAway) {
    test::RunCase c = newsRun("T \"C:\\NEWS.TXT\"", alphabet(104));
    c.timedKeys = {{0x316E, 0}, {0x1E61, 30}};
    c.exitCode = 'A';
    c.value = "A";
    c.output = "a";
    c.check = [](Pc& pc, const sim::RunResult&) { EXPECT_GT(pc.standardError.size(), 79u * 3); };
    test::expectRun(c);
}

TEST(MovingText, StepsOfFifteenHundredthsOrTheNextSecond) {
    // With the clock read every 0.25 ticks (about 1.4 hundredths a reading), the second window
    // comes when 15 hundredths have passed, or as soon as the second changes: 5.90 ends sooner.
    // A key arrives during the first step; the time the run took is the step's.
    auto step = [](uint8_t second, uint8_t hundredths, int wanted) {
        test::RunCase c = newsRun("T \"C:\\NEWS.TXT\"", alphabet(104));
        c.name = std::to_string(second) + "." + std::to_string(hundredths);
        c.setUp = [=](Pc& pc) {
            pc.setTime(10, 0, second, hundredths);
            pc.queueKeys({{0x1E61, pc.ticks() + 1.0}});
        };
        c.exitCode = 'A';
        c.value = "A";
        c.output = "a";
        c.check = [=](Pc& pc, const sim::RunResult& r) {
            double elapsedHundredths = (pc.ticks() - r.startTick) * 100 / 18.2065;
            // the DOS clock moves in ticks (5.5 hundredths), and the run's own calls take a little
            EXPECT_GE(elapsedHundredths, wanted);
            EXPECT_LE(elapsedHundredths, wanted + 11);
            EXPECT_EQ(pc.standardError.size(), 79u * 2);
        };
        return c;
    };
    test::expectRuns({
        step(5, 20, 15),       // ends at 5.35 at the least
        step(5, 90, 10),       // at 6.00
        step(59, 95, 5 + 15),  // a reading in second 0 becomes the new reference
    });
}

}  // namespace
