// K, Q, L, Y and YE: geometry arithmetic on full-width numbers, drive selection, the diskette
// readiness test (BIOS attempts, the DOS read, the write-protect probe), labels, directories.
#include <gtest/gtest.h>

#include "vok_run.h"

namespace {

using test::Pc;

using test::expectRuns;

TEST(DiskSpace, GeometryScalingAndTheStarRule) {
    Pc pc;
    pc.setDisk('D', {512, 4, 3000, 1000, ""});
    pc.setDisk('E', {1024, 2, 60000, 1000, ""});
    pc.setDisk('F', {2048, 32, 4000, 3000, ""});
    pc.setDisk('G', {256, 1, 10, 3, ""});
    pc.setDisk('H', {512, 64, 65535, 65535, ""});
    pc.setDisk('I', {65535, 65534, 65535, 65535, ""});
    expectRuns(pc, {
                       {"K D:", 200, "2000"},
                       {"KE D:", 20, "2000"},
                       {"K D: /W1000", 2, "2000"},
                       {"KE D: /W1000", 2, "2000"},  // /W cancels the E form's division
                       {"Q D:", 255, "6000"},
                       {"QE D:", 60, "6000"},
                       {"K e", 200, "2000"},
                       {"Q E:", 255, "120000"},
                       {"K F:", 255, "192000"},
                       {"Q F: /H", 255, "3E800"},
                       {"Q F: /W1000", 255, "256000"},
                       {"K G:", 0, "0"},  // three 256-byte sectors
                       {"Q G:", 0, "2"},
                       {"K H:", 255, "*"},
                       {"K H: /H", 255, "1FFFE0"},
                       {"K H: /W65535", 32, "*"},
                       {"K I: /H", 255, "FFFFFFFF"},  // beyond 32 bits: the largest count
                       {"K Q:", 0, std::nullopt},
                   });
}

TEST(DiskSpace, DriveSelection) {
    Pc pc;
    pc.setDisk('C', {512, 1, 100, 20, ""});
    pc.setDisk('D', {512, 1, 100, 40, ""});
    for (const char* other : {"K", "K 5", "K *", "K @"})
        expectRuns(pc, {{other, 1, "10"}});
    pc.setCurrentDrive('D');
    expectRuns(pc, {{"K", 2, "20"}, {"K c:", 1, "10"}});
}

TEST(Diskette, BiosAttemptsAndStatus) {
    struct DisketteCase {
        const char* name;
        sim::Diskette diskette;
        const char* arguments;
        std::optional<std::string> value;
        int verifies, resets, writes;
    };
    const DisketteCase cases[] = {
        {"no diskette", {0x80, -1, false}, "K A:", "80", 3, 3, 0},
        {"controller failure stops at once", {0x20, -1, false}, "K A:", "20", 1, 1, 0},
        {"unreadable", {0x02, -1, false}, "Q A:", "2", 3, 3, 0},
        {"reads at the second attempt", {0x06, 1, false}, "K A:", "1423", 2, 2, 0},
        {"reads at the third attempt", {0x06, 2, false}, "K A:", "1423", 3, 3, 0},
        {"write protected, /X", {0, -1, true}, "K A: /X", "3", 1, 1, 1},
        {"write protected, no /X", {0, -1, true}, "K A:", "1423", 1, 1, 0},
        {"writable, /X", {0, -1, false}, "K A: /X", "1423", 1, 1, 1},
        {"not ready, /X: no write", {0x80, -1, false}, "K A: /X", "80", 3, 3, 0},
        {"L on no diskette", {0x80, -1, false}, "L A:", "80", 3, 3, 0},
    };
    for (const DisketteCase& c : cases) {
        SCOPED_TRACE(c.name);
        Pc pc;
        pc.setDiskette('A', c.diskette);
        sim::RunResult r = pc.vok(c.arguments);
        EXPECT_EQ(r.exitCode, c.value == "1423" ? 142 : 0);
        EXPECT_EQ(pc.variable("VOK"), c.value);
        EXPECT_EQ(pc.diskCalls().verifies, c.verifies);
        EXPECT_EQ(pc.diskCalls().resets, c.resets);
        EXPECT_EQ(pc.diskCalls().writes, c.writes);
        EXPECT_EQ(pc.diskCalls().absoluteReads, 0);
        EXPECT_EQ(pc.diskCalls().criticalErrors, 0);
    }
}

TEST(Diskette, DosAbsoluteReadWithAOrOnVersion20) {
    Pc pc;
    pc.setDiskette('B', {0x80, -1, false});
    expectRuns(pc, {{"K B: /A", 0, "2"}});
    EXPECT_EQ(pc.diskCalls().absoluteReads, 1);
    EXPECT_EQ(pc.diskCalls().verifies, 0);
    pc.setTrueDosVersion(20, 30);
    expectRuns(pc, {{"K B:", 0, "2"}, {"K A:", 142, "1423"}});
    EXPECT_EQ(pc.diskCalls().absoluteReads, 3);
    EXPECT_EQ(pc.diskCalls().verifies, 0);
    EXPECT_EQ(pc.diskCalls().criticalErrors, 0);
}

TEST(Label, TrimmedLabelAndExactComparison) {
    Pc pc;
    pc.setDisk('A', {512, 1, 2847, 2847, "MY DISK"});
    pc.setDisk('D', {512, 1, 10, 10, ""});
    pc.setDisk('E', {512, 1, 10, 10, "  \x01"});
    expectRuns(pc, {
                       {"L A:", 1, "MY DISK"},
                       {"LE \"MY DISK\" A:", 1, "MY DISK"},
                       {"LE \"my disk\" A:", 0, "MY DISK"},
                       {"LE \"MY DIS\" A:", 0, "MY DISK"},
                       {"LE \"MY DISK \" A:", 0, "MY DISK"},
                       {"L", 1, "HARD DISK"},
                       {"L D:", 0, std::nullopt},
                       {"L E:", 1, std::nullopt},  // only blanks and controls: empty
                       {"L Q:", 0, std::nullopt},
                   });
}

TEST(Directory, CurrentDirectoryAndLevel) {
    Pc pc;
    pc.addDirectory("C:\\DOS");
    pc.addDirectory("C:\\DOS\\UTIL");
    pc.setDisk('D', {512, 1, 10, 10, ""});
    pc.setCurrentDirectory('D', "GAMES");
    expectRuns(pc, {{"Y", 0, "\\"}, {"Y D:", 1, "\\GAMES"}, {"Y Q:", 0, std::nullopt}});
    pc.setCurrentDirectory('C', "DOS\\UTIL");
    expectRuns(pc, {{"Y", 2, "\\DOS\\UTIL"}, {"Y @", 2, "\\DOS\\UTIL"}, {"Y c", 2, "\\DOS\\UTIL"}});
}

TEST(Directory, CurrentAndBootDrive) {
    Pc pc;
    expectRuns(pc, {{"YE", 2, "C"}, {"YE /X", 2, "C"}});
    pc.setCurrentDrive('A');
    pc.setBootDrive('A');
    expectRuns(pc, {{"YE", 0, "A"}, {"YE /X", 0, "A"}});
    pc.setDosVersion(3, 30);  // no boot-drive call before DOS 4
    expectRuns(pc, {{"YE /X", 0, std::nullopt}});
}

}  // namespace
