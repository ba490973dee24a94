// U, UE, P, PE, W and WE on the simulated PC: the keys stored and their words, a full buffer,
// the lock bits, the printer's status and the print-screen byte, the boot report and the
// restart.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vok_run.h"

namespace {

using test::Pc;
using test::runOn;

// The key words in the BIOS ring, front first.
std::vector<uint16_t> ringKeys(Pc& pc) {
    std::vector<uint16_t> keys;
    for (uint16_t p = pc.wordAt(0x40, 0x1A); p != pc.wordAt(0x40, 0x1C); p = p + 2 == 0x3E ? 0x1E : p + 2)
        keys.push_back(pc.wordAt(0x40, p));
    return keys;
}

TEST(KeyboardBuffer, KeysAndTheirWords) {
    // The exit code is the count of keys stored; they are what the ring holds afterwards.
    auto stored = [](const char* arguments, std::vector<uint16_t> keys) {
        return test::RunCase{
            .arguments = arguments,
            .exitCode = static_cast<uint8_t>(keys.size()),
            .keysLeft = keys.size(),
            .check = [keys](Pc& pc, const sim::RunResult&) { EXPECT_EQ(ringKeys(pc), keys); }};
    };
    test::expectRuns(
        {
            stored("U \"dir\" 13", {'d', 'i', 'r', 13}),
            stored("U 314", {0x3B00}),    // F1: scan code 59
            stored("U /W315", {0x3C00}),  // F2
            stored("U 3611", {0x1C0D}),   // carriage return with its scan code
            stored("U \"$8500\"", {'$', '8', '5', '0', '0'}),
            stored("U $8500", {0x8500}),  // F11 in BIOS order
            stored("U \"}\" #A /W255", {'}', 'A', 0x00FF}),
            stored("U 256", {0x0100}),    // N - 255 = 1: scan code 1, character 0
            stored("U 32767", {0x007F}),  // 7F00h + 255: character 7Fh, scan code 0
            stored("U", {}),
            stored("U 0 /W0", {}),
        },
        test::oldValue);
}

}  // namespace

namespace {

// Fills the ring (15 keys) but for this many free slots.
void leaveRoom(Pc& pc, int free) {
    std::vector<sim::Key> keys(static_cast<size_t>(15 - free), sim::Key{0x2E63});
    pc.queueKeys(keys);
}

TEST(KeyboardBuffer, FullBufferEndsTheQuotedKeysButOnlySkipsANumber) {
    // The ring holds 15 keys: all but the room given wait before the run, and it is full after.
    auto full = [](int room, const char* arguments, uint8_t exitCode, uint16_t last) {
        return test::RunCase{
            .arguments = arguments,
            .setUp = [room](Pc& pc) { leaveRoom(pc, room); },
            .exitCode = exitCode,
            .output = "\a",  // one signal, for the key that found no room
            .keysLeft = 15,
            .check = [last](Pc& pc, const sim::RunResult&) { EXPECT_EQ(ringKeys(pc).back(), last); }};
    };
    test::expectRuns({
        full(3, "U \"abcdefghijklmnopqrstuvwxyz\" 13 /W14", 3, 'c'),  // the numbers not tried
        full(1, "U 13 /W14", 1, 13),                                  // the /W key found no room
    });
}

TEST(KeyboardBuffer, StoredKeysAreReadBack) {
    Pc pc;
    runOn(pc, {.arguments = "U \"y\"", .exitCode = 1, .keysLeft = 1});
    runOn(pc, {.arguments = "C", .exitCode = 'Y', .value = "Y", .output = "y"});
}

TEST(LockKeys, SetTheLocksAndReportTheOldOnes) {
    auto locks = [](uint8_t before, const char* arguments, uint8_t after, uint8_t exitCode,
                    const char* value) {
        return test::RunCase{
            .arguments = arguments,
            .setUp = [before](Pc& pc) { pc.byteAt(0x40, 0x17) = before; },
            .exitCode = exitCode,
            .value = value,
            .check = [after](Pc& pc, const sim::RunResult&) { EXPECT_EQ(pc.byteAt(0x40, 0x17), after); }};
    };
    test::expectRuns({
        locks(0x20, "UE /W96", 0x60, 32, "32"),
        locks(0x7F, "UE", 0x0F, 112, "112"),    // all off; shifts and Insert kept
        locks(0x83, "UE /W$FF", 0xF3, 0, "0"),  // only the lock bits of /W count
        locks(0x50, "UE /W16 /H", 0x10, 0x50, "50"),
    });
}

TEST(Printer, ReadinessTestValuesAndThePrintScreenByte) {
    // printScreen: the byte at 0050:0000 afterwards (it starts as 5Ah: untouched).
    auto printer = [](uint8_t status, const char* arguments, uint8_t exitCode, const char* value,
                      int printScreen) {
        return test::RunCase{.arguments = arguments,
                             .setUp =
                                 [status](Pc& pc) {
                                     pc.setPrinterStatus(status);
                                     pc.byteAt(0x50, 0) = 0x5A;
                                 },
                             .exitCode = exitCode,
                             .value = value,
                             .output = "\n\r",
                             .check =
                                 [=](Pc& pc, const sim::RunResult&) {
                                     EXPECT_EQ(pc.byteAt(0x50, 0), printScreen);
                                     EXPECT_EQ(pc.printerInitialisations(), arguments[1] == 'E');
                                 }};
    };
    test::expectRuns({
        printer(0x90, "P", 1, "1", 0x5A),
        printer(0x30, "P", 0, "0", 0x5A),  // out of paper
        printer(0x80, "P", 1, "1", 0x5A),  // not busy alone is enough
        printer(0x11, "P", 0, "0", 0x5A),  // time-out
        printer(0x00, "P", 0, "0", 0x5A),
        printer(0x30, "P 32", 32, "32", 0x5A),
        printer(0x90, "P 32", 0, "0", 0x5A),
        printer(0x90, "P 384", 128, "384", 0x5A),
        printer(0x90, "P 384 /H", 128, "180", 0x5A),
        printer(0x90, "PE", 1, "1", 0),
        printer(0x08, "PE", 0, "0", 1),
        printer(0x90, "PE /X", 1, "1", 1),
        printer(0x08, "PE 128", 0, "0", 0x5A),
    });
    test::expectRun({.arguments = "P \"Printer? \" /N", .exitCode = 1, .value = "1", .output = "Printer? "});
}

TEST(Restart, ReportOfTheLastStart) {
    std::vector<test::RunCase> cases;
    for (uint16_t flag : {0x1234, 0x0000, 0x4321}) {
        for (const char* arguments : {"W 1", "W 0", "WE x"}) {
            cases.push_back(
                {.arguments = arguments,
                 .name = "flag " + std::to_string(flag),
                 .setUp = [flag](Pc& pc) { pc.setWordAt(0x40, 0x72, flag); },
                 .exitCode = flag == 0x1234,
                 .value = flag == 0x1234 ? "1" : "0",
                 .check = [flag](Pc& pc, const sim::RunResult&) { EXPECT_EQ(pc.wordAt(0x40, 0x72), flag); }});
        }
    }
    test::expectRuns(cases);
}

TEST(Restart, WarmOrColdAfterTheBuffersAreFlushed) {
    // The reset flag starts as 5555h; the restart sets it, once DOS's buffers are written out.
    auto restart = [](const char* arguments, test::Keys keys, uint16_t flag, const char* echo) {
        return test::RunCase{.arguments = arguments,
                             .environment = {{"VOK=old", "v$$=0"}},
                             .keys = keys,
                             .setUp = [](Pc& pc) { pc.setWordAt(0x40, 0x72, 0x5555); },
                             .ending = test::Ending::restarted,
                             .value = "old",
                             .output = echo,
                             .check =
                                 [flag](Pc& pc, const sim::RunResult&) {
                                     EXPECT_EQ(pc.wordAt(0x40, 0x72), flag);
                                     EXPECT_EQ(pc.diskCalls().flushes, 1);
                                 }};
    };
    test::expectRuns({
        restart("W", {}, 0x1234, ""), restart("WE", {}, 0x0000, ""),
        restart("W \"Restart? \" YN", {0x1E61, 0x1579}, 0x1234, "Restart? \ay"),  // a refused, then y
        restart("WE \"Restart? \" YN", {0x316E}, 0x0000, "Restart? "),            // no echo
        restart("W \"\" /W", {}, 0x1234, ""),                                     // no key waits
    });
}

TEST(Restart, TimeLimitRestartsWithoutAKey) {
    test::expectRun({.arguments = "W \"Restart in 2 s \" YN /W2",
                     .ending = test::Ending::restarted,
                     .output = "Restart in 2 s ",
                     .check = [](Pc& pc, const sim::RunResult&) { EXPECT_GE(pc.ticks(), 2 * 18.2 - 19); }});
}

TEST(Restart, CtrlCDuringTheWaitEndsWithoutARestart) {
    test::expectRun(
        {.arguments = "W \"Restart? \" YN",
         .keys = {0x2E03},
         .setUp = [](Pc& pc) { pc.setWordAt(0x40, 0x72, 0x5555); },
         .ending = test::Ending::byCtrlC,
         .output = "^C\r\n",  // DOS sees the waiting Ctrl-C as the prompt is written
         .check = [](Pc& pc, const sim::RunResult&) { EXPECT_EQ(pc.wordAt(0x40, 0x72), 0x5555); }});
}

}  // namespace
