// U, UE, P, PE, W and WE on the simulated PC: the keys stored and their words, a full buffer,
// the lock bits, the printer's status and the print-screen byte, the boot report and the
// restart.
#include <gtest/gtest.h>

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
    struct Case {
        const char* arguments;
        std::vector<uint16_t> keys;
    };
    const Case cases[] = {
        {"U \"dir\" 13", {'d', 'i', 'r', 13}},
        {"U 314", {0x3B00}},    // F1: scan code 59
        {"U /W315", {0x3C00}},  // F2
        {"U 3611", {0x1C0D}},   // carriage return with its scan code
        {"U \"$8500\"", {'$', '8', '5', '0', '0'}},
        {"U $8500", {0x8500}},  // F11 in BIOS order
        {"U \"}\" #A /W255", {'}', 'A', 0x00FF}},
        {"U 256", {0x0100}},    // N - 255 = 1: scan code 1, character 0
        {"U 32767", {0x007F}},  // 7F00h + 255: character 7Fh, scan code 0
        {"U", {}},
        {"U 0 /W0", {}},
    };
    for (const Case& c : cases) {
        Pc pc;
        test::oldValue(pc);
        runOn(pc, {.arguments = c.arguments,
                   .exitCode = static_cast<uint8_t>(c.keys.size()),
                   .keysLeft = c.keys.size()});
        EXPECT_EQ(ringKeys(pc), c.keys) << c.arguments;
    }
}

}  // namespace

namespace {

// Fills the ring (15 keys) but for this many free slots.
void leaveRoom(Pc& pc, int free) {
    std::vector<sim::Key> keys(static_cast<size_t>(15 - free), sim::Key{0x2E63});
    pc.queueKeys(keys);
}

TEST(KeyboardBuffer, FullBufferEndsTheQuotedKeysButOnlySkipsANumber) {
    Pc pc;
    leaveRoom(pc, 3);
    sim::RunResult r = pc.vok("U \"abcdefghijklmnopqrstuvwxyz\" 13 /W14");
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(pc.standardOutput, "\a");  // one signal, the numbers not tried
    EXPECT_EQ(ringKeys(pc).back(), 'c');

    Pc numbers;
    leaveRoom(numbers, 1);
    r = numbers.vok("U 13 /W14");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(numbers.standardOutput, "\a");  // the /W key found no room
    EXPECT_EQ(ringKeys(numbers).back(), 13);
}

TEST(KeyboardBuffer, StoredKeysAreReadBack) {
    Pc pc;
    pc.vok("U \"y\"");
    sim::RunResult r = pc.vok("C");
    EXPECT_EQ(r.exitCode, 'Y');
}

TEST(LockKeys, SetTheLocksAndReportTheOldOnes) {
    struct Case {
        uint8_t before;
        const char* arguments;
        uint8_t after, exitCode;
        const char* value;
    };
    const Case cases[] = {
        {0x20, "UE /W96", 0x60, 32, "32"},
        {0x7F, "UE", 0x0F, 112, "112"},    // all off; shifts and Insert kept
        {0x83, "UE /W$FF", 0xF3, 0, "0"},  // only the lock bits of /W count
        {0x50, "UE /W16 /H", 0x10, 0x50, "50"},
    };
    for (const Case& c : cases) {
        Pc pc;
        pc.byteAt(0x40, 0x17) = c.before;
        runOn(pc, {.arguments = c.arguments, .exitCode = c.exitCode, .value = c.value});
        EXPECT_EQ(pc.byteAt(0x40, 0x17), c.after) << c.arguments;
    }
}

TEST(Printer, ReadinessTestValuesAndThePrintScreenByte) {
    struct Case {
        uint8_t status;
        const char* arguments;
        uint8_t exitCode;
        const char* value;
        int printScreen;  // the byte at 0050:0000 afterwards (it starts as 5Ah: untouched)
    };
    const Case cases[] = {
        {0x90, "P", 1, "1", 0x5A},
        {0x30, "P", 0, "0", 0x5A},  // out of paper
        {0x80, "P", 1, "1", 0x5A},  // not busy alone is enough
        {0x11, "P", 0, "0", 0x5A},  // time-out
        {0x00, "P", 0, "0", 0x5A},
        {0x30, "P 32", 32, "32", 0x5A},
        {0x90, "P 32", 0, "0", 0x5A},
        {0x90, "P 384", 128, "384", 0x5A},
        {0x90, "P 384 /H", 128, "180", 0x5A},
        {0x90, "PE", 1, "1", 0},
        {0x08, "PE", 0, "0", 1},
        {0x90, "PE /X", 1, "1", 1},
        {0x08, "PE 128", 0, "0", 0x5A},
    };
    for (const Case& c : cases) {
        Pc pc;
        pc.setPrinterStatus(c.status);
        pc.byteAt(0x50, 0) = 0x5A;
        runOn(pc, {.arguments = c.arguments, .exitCode = c.exitCode, .value = c.value, .output = "\n\r"});
        EXPECT_EQ(pc.byteAt(0x50, 0), c.printScreen) << c.arguments;
        EXPECT_EQ(pc.printerInitialisations(), c.arguments[1] == 'E') << c.arguments;
    }
    test::expectRun({.arguments = "P \"Printer? \" /N", .exitCode = 1, .value = "1", .output = "Printer? "});
}

TEST(Restart, ReportOfTheLastStart) {
    for (uint16_t flag : {0x1234, 0x0000, 0x4321}) {
        for (const char* arguments : {"W 1", "W 0", "WE x"}) {
            Pc pc;
            pc.setWordAt(0x40, 0x72, flag);
            runOn(pc,
                  {.arguments = arguments, .exitCode = flag == 0x1234, .value = flag == 0x1234 ? "1" : "0"});
            EXPECT_EQ(pc.wordAt(0x40, 0x72), flag) << arguments;
        }
    }
}

TEST(Restart, WarmOrColdAfterTheBuffersAreFlushed) {
    struct Case {
        const char* arguments;
        std::vector<uint16_t> keys;
        uint16_t flag;
        const char* echo;
    };
    const Case cases[] = {
        {"W", {}, 0x1234, ""},
        {"WE", {}, 0x0000, ""},
        {"W \"Restart? \" YN", {0x1E61, 0x1579}, 0x1234, "Restart? \ay"},  // a refused, then y
        {"WE \"Restart? \" YN", {0x316E}, 0x0000, "Restart? "},            // no echo
        {"W \"\" /W", {}, 0x1234, ""},                                     // no key waits
    };
    for (const Case& c : cases) {
        Pc pc;
        pc.setEnvironment({"VOK=old", "v$$=0"});
        pc.setWordAt(0x40, 0x72, 0x5555);
        std::vector<sim::Key> keys;
        for (uint16_t key : c.keys)
            keys.push_back({key});
        pc.queueKeys(keys);
        sim::RunResult r = pc.vok(c.arguments);
        EXPECT_TRUE(r.restarted) << c.arguments;
        EXPECT_FALSE(r.terminated) << c.arguments;
        EXPECT_EQ(pc.wordAt(0x40, 0x72), c.flag) << c.arguments;
        EXPECT_EQ(pc.diskCalls().flushes, 1) << c.arguments;
        EXPECT_EQ(pc.variable("VOK"), "old") << c.arguments;
        EXPECT_EQ(pc.standardOutput, c.echo) << c.arguments;
    }
}

TEST(Restart, TimeLimitRestartsWithoutAKey) {
    Pc pc;
    sim::RunResult r = pc.vok("W \"Restart in 2 s \" YN /W2");
    EXPECT_TRUE(r.restarted);
    EXPECT_GE(pc.ticks(), 2 * 18.2 - 19);
}

TEST(Restart, CtrlCDuringTheWaitEndsWithoutARestart) {
    Pc pc;
    pc.setWordAt(0x40, 0x72, 0x5555);
    pc.queueKeys({{0x2E03}});
    sim::RunResult r = pc.vok("W \"Restart? \" YN");
    EXPECT_TRUE(r.byCtrlC);
    EXPECT_FALSE(r.restarted);
    EXPECT_EQ(pc.wordAt(0x40, 0x72), 0x5555);
}

}  // namespace
