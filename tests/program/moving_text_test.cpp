// T and TE on the simulated PC: the windows shown for files of several sizes, the pacing, the
// key taken as C takes it, and the files T refuses.
#include <gtest/gtest.h>

#include <string>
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

TEST(MovingText, WindowPositionsForEachSize) {
    struct Case {
        size_t bytes;
        size_t positions;  // n - 79
    };
    for (const Case& c : {Case{104, 25}, Case{80, 1}, Case{5000, 4017}, Case{100000, 4017}}) {
        std::string text = alphabet(c.bytes);
        // keys late enough for the text to wrap once (each step at least 15 hundredths)
        Pc pc;
        pc.setPollStep(0.25);
        pc.addTextFile("C:\\NEWS.TXT", text);
        pc.queueKeys({{0x1E61, (static_cast<double>(c.positions) + 20) * 3.7}});
        sim::RunResult r = pc.vok("T \"C:\\NEWS.TXT\"");
        EXPECT_EQ(r.exitCode, 'A') << c.bytes;
        const std::string& shown = pc.standardError;
        ASSERT_EQ(shown.size() % 79, 0u) << c.bytes;
        size_t count = shown.size() / 79;
        ASSERT_GT(count, c.positions + 1) << c.bytes;  // the text started again
        for (size_t i = 0; i < count; ++i)
            ASSERT_EQ(shown.substr(79 * i, 79), text.substr(i % c.positions, 79))
                << c.bytes << " window " << i;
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
    struct Case {
        const char* arguments;
        std::vector<uint16_t> keys;
        uint8_t exitCode;
        const char* value;
        const char* echo;
    };
    const Case cases[] = {
        {"T \"C:\\NEWS.TXT\"", {0x1E61}, 65, "A", "a"},
        {"TE \"C:\\NEWS.TXT\"", {0x1E61}, 65, "A", ""},
        {"T \"C:\\NEWS.TXT\"", {0x1C0D}, 125, "}", ""},
        {"T \"C:\\NEWS.TXT\" yn", {0x1E61, 0x1579}, 89, "Y", "\ay"},
        {"T \"C:\\NEWS.TXT\" /X", {0x3B00}, 159, "\x9F", ""},
    };
    for (const Case& c : cases) {
        Pc pc;
        pc.setPollStep(0.25);
        std::string text = alphabet(104);
        pc.addTextFile("C:\\NEWS.TXT", text);
        std::vector<sim::Key> keys;
        for (size_t i = 0; i < c.keys.size(); ++i)
            keys.push_back({c.keys[i], 20.0 + 20.0 * static_cast<double>(i)});
        pc.queueKeys(keys);
        sim::RunResult r = pc.vok(c.arguments);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.arguments;
        EXPECT_EQ(pc.variable("VOK"), c.value) << c.arguments;
        EXPECT_EQ(pc.standardOutput, c.echo) << c.arguments;
        EXPECT_EQ(pc.cursorRow(), 24) << c.arguments;
        std::vector<size_t> offsets = windows(pc.standardError, text);
        if (c.keys.size() == 2) {
            // the refused key starts the text again from its beginning
            size_t restart = 1;
            while (restart < offsets.size() && offsets[restart] != 0)
                ++restart;
            EXPECT_LT(restart, offsets.size()) << c.arguments;
            EXPECT_GT(restart, 3u) << c.arguments;
        }
    }
}

TEST(MovingText, AKeyWaitingAtTheStartIsEmptiedAway) {
    Pc pc;
    pc.setPollStep(0.25);
    pc.addTextFile("C:\\NEWS.TXT", alphabet(104));
    pc.queueKeys({{0x316E, 0}, {0x1E61, 30}});
    sim::RunResult r = pc.vok("T \"C:\\NEWS.TXT\"");
    EXPECT_EQ(r.exitCode, 'A');
    EXPECT_GT(pc.standardError.size(), 79u * 3);
}

TEST(MovingText, StepsOfFifteenHundredthsOrTheNextSecond) {
    struct Case {
        uint8_t second, hundredths;
        uint8_t endSecond, endHundredths;  // the first reading that ends the step, at the least
    };
    // With the clock read every 0.25 ticks (about 1.4 hundredths a reading), the second window
    // comes when 15 hundredths have passed, or as soon as the second changes: 5.90 ends sooner.
    const Case cases[] = {{5, 20, 5, 35}, {5, 90, 6, 0}, {59, 95, 0, 10}};
    for (const Case& c : cases) {
        Pc pc;
        pc.setPollStep(0.25);
        pc.setTime(10, 0, c.second, c.hundredths);
        pc.addTextFile("C:\\NEWS.TXT", alphabet(104));
        double start = pc.ticks();
        pc.queueKeys({{0x1E61, start + 1.0}});  // arrives during the first step
        pc.vok("T \"C:\\NEWS.TXT\"");
        double elapsedHundredths = (pc.ticks() - start) * 100 / 18.2065;
        int wanted = (c.endSecond * 100 + c.endHundredths - (c.second * 100 + c.hundredths) + 6000) % 6000;
        if (c.second == 59) wanted = 5 + 15;  // a reading in second 0 becomes the new reference
        // the DOS clock moves in ticks (5.5 hundredths), and the run's own calls take a little
        EXPECT_GE(elapsedHundredths, wanted) << int(c.second) << "." << int(c.hundredths);
        EXPECT_LE(elapsedHundredths, wanted + 11) << int(c.second) << "." << int(c.hundredths);
        EXPECT_EQ(pc.standardError.size(), 79u * 2) << int(c.second) << "." << int(c.hundredths);
    }
}

}  // namespace
