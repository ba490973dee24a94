// K, Q, L, Y and YE: geometry arithmetic on full-width numbers, drive selection, the diskette
// readiness test (BIOS attempts, the DOS read, the write-protect probe), labels, directories.
#include <gtest/gtest.h>

#include "vok_run.h"

namespace {

using test::expectRuns;
using test::Pc;
using test::runOn;

// Exit codes come from the full kilobyte count, cut to whole numbers: K and Q divide it by 10, the
// E forms by 100, /Wn by n, and a result over 255 gives 255. Q D: has 6000, so 600 becomes 255,
// while QE gives 60.
TEST(DiskSpace, GeometryScalingAndTheStarRule) {
    // The four numbers are bytes per sector, sectors per cluster, total clusters and free
    // clusters. K reports from the free count and Q from the total: D: has 2048-byte clusters, so
    // 1000 free make 2000 kilobytes and 3000 in all make 6000.
    const test::SetUp disks = [](Pc& pc) {
        test::oldValue(pc);
        pc.setDisk('D', {512, 4, 3000, 1000, ""});
        pc.setDisk('E', {1024, 2, 60000, 1000, ""});
        pc.setDisk('F', {2048, 32, 4000, 3000, ""});
        pc.setDisk('G', {256, 1, 10, 3, ""});
        pc.setDisk('H', {512, 64, 65535, 65535, ""});
        pc.setDisk('I', {65535, 65534, 65535, 65535, ""});
    };
    // H: holds 65535 clusters of 32 kilobytes, 2097120 in all. That is 1FFFE0 in hexadecimal but
    // "*" in decimal, and the exit code still uses the real number: 2097120 / 65535 = 32.
    expectRuns(
        {
            {.arguments = "K D:", .exitCode = 200, .value = "2000"},
            {.arguments = "KE D:", .exitCode = 20, .value = "2000"},
            {.arguments = "K D: /W1000", .exitCode = 2, .value = "2000"},
            {.arguments = "KE D: /W1000",
             .exitCode = 2,
             .value = "2000"},  // /W cancels the E form's division
            {.arguments = "Q D:", .exitCode = 255, .value = "6000"},
            {.arguments = "QE D:", .exitCode = 60, .value = "6000"},
            {.arguments = "K e", .exitCode = 200, .value = "2000"},
            {.arguments = "Q E:", .exitCode = 255, .value = "120000"},
            {.arguments = "K F:", .exitCode = 255, .value = "192000"},
            {.arguments = "Q F: /H", .exitCode = 255, .value = "3E800"},
            {.arguments = "Q F: /W1000", .exitCode = 255, .value = "256000"},
            {.arguments = "K G:", .value = "0"},  // three 256-byte sectors
            {.arguments = "Q G:", .value = "2"},
            {.arguments = "K H:", .exitCode = 255, .value = "*"},
            {.arguments = "K H: /H", .exitCode = 255, .value = "1FFFE0"},
            {.arguments = "K H: /W65535", .exitCode = 32, .value = "*"},
            {.arguments = "K I: /H",
             .exitCode = 255,
             .value = "FFFFFFFF"},  // beyond 32 bits: the largest count
            {.arguments = "K Q:"},
        },
        disks);
}

TEST(DiskSpace, DriveSelection) {
    // The free space tells which drive was asked: C: has 20 sectors of 512 bytes, 10 kilobytes and
    // exit code 1; D: has 40, 20 kilobytes and exit code 2.
    const test::SetUp disks = [](Pc& pc) {
        pc.setDisk('C', {512, 1, 100, 20, ""});
        pc.setDisk('D', {512, 1, 100, 40, ""});
    };
    // An argument that is no drive letter leaves the current drive in force, here C:; "@" is the
    // character just before "A", the edge of the letter range.
    for (const char* other : {"K", "K 5", "K *", "K @"})
        test::expectRun({.arguments = other, .exitCode = 1, .value = "10"}, disks);
    // With D: current a bare K must follow it, while a named drive still wins, in lower case too.
    expectRuns({{.arguments = "K", .exitCode = 2, .value = "20"},
                {.arguments = "K c:", .exitCode = 1, .value = "10"}},
               [&](Pc& pc) {
                   disks(pc);
                   pc.setCurrentDrive('D');
               });
}

TEST(Diskette, BiosAttemptsAndStatus) {
    // A: as the BIOS finds it, and the calls the test makes; DOS is never asked. A usable
    // diskette gives 1423 kilobytes.
    auto diskette = [](const char* name, sim::Diskette disk, const char* arguments,
                       std::optional<std::string> value, int verifies, int resets, int writes) {
        // The disk is captured by value because the set-up runs after this lambda has returned.
        // Exit code 142 is 1423 / 10; a status is reported in hexadecimal as the value, with exit
        // code 0.
        return test::RunCase{.arguments = arguments,
                             .name = name,
                             .setUp = [disk](Pc& pc) { pc.setDiskette('A', disk); },
                             .exitCode = static_cast<uint8_t>(value == "1423" ? 142 : 0),
                             .value = value,
                             .check =
                                 [=](Pc& pc, const sim::RunResult&) {
                                     // A reset goes with each verify. Status 20 ends the test
                                     // after one attempt, the other failures are tried up to three
                                     // times, and a good read stops the loop: one failure first
                                     // means two of both.
                                     EXPECT_EQ(pc.diskCalls().verifies, verifies);
                                     EXPECT_EQ(pc.diskCalls().resets, resets);
                                     // The write probe needs both /X and a diskette that has
                                     // verified, so "not ready, /X" must stay at zero writes.
                                     EXPECT_EQ(pc.diskCalls().writes, writes);
                                     EXPECT_EQ(pc.diskCalls().absoluteReads, 0);
                                     // A critical error here would mean that DOS had touched the
                                     // drive before the BIOS test had ruled it out.
                                     EXPECT_EQ(pc.diskCalls().criticalErrors, 0);
                                 }};
    };
    test::expectRuns({
        diskette("no diskette", {0x80, -1, false}, "K A:", "80", 3, 3, 0),
        diskette("controller failure stops at once", {0x20, -1, false}, "K A:", "20", 1, 1, 0),
        diskette("unreadable", {0x02, -1, false}, "Q A:", "2", 3, 3, 0),
        diskette("reads at the second attempt", {0x06, 1, false}, "K A:", "1423", 2, 2, 0),
        diskette("reads at the third attempt", {0x06, 2, false}, "K A:", "1423", 3, 3, 0),
        diskette("write protected, /X", {0, -1, true}, "K A: /X", "3", 1, 1, 1),
        diskette("write protected, no /X", {0, -1, true}, "K A:", "1423", 1, 1, 0),
        diskette("writable, /X", {0, -1, false}, "K A: /X", "1423", 1, 1, 1),
        diskette("not ready, /X: no write", {0x80, -1, false}, "K A: /X", "80", 3, 3, 0),
        diskette("L on no diskette", {0x80, -1, false}, "L A:", "80", 3, 3, 0),
    });
}

// With /A, or on true DOS version 20, the absolute read takes the place of the BIOS verify. The
// missing diskette then gives 2, not the 80 the BIOS path reports for the same state.
TEST(Diskette, DosAbsoluteReadWithAOrOnVersion20) {
    Pc pc;
    pc.setDiskette('B', {0x80, -1, false});
    runOn(pc, {.arguments = "K B: /A", .value = "2"});
    EXPECT_EQ(pc.diskCalls().absoluteReads, 1);
    EXPECT_EQ(pc.diskCalls().verifies, 0);
    pc.setTrueDosVersion(20, 30);
    runOn(pc, {.arguments = "K B:", .value = "2"});
    runOn(pc, {.arguments = "K A:", .exitCode = 142, .value = "1423"});
    // The counts run on over the runs of one Pc: one read with /A, then one for each of the two
    // runs on version 20.
    EXPECT_EQ(pc.diskCalls().absoluteReads, 3);
    EXPECT_EQ(pc.diskCalls().verifies, 0);
    EXPECT_EQ(pc.diskCalls().criticalErrors, 0);
}

// LE gives exit code 1 only when the quoted text equals the whole trimmed label, case included;
// the label is stored either way. The quoted text itself is not trimmed, so "MY DISK " with its
// blank does not match.
TEST(Label, TrimmedLabelAndExactComparison) {
    const test::SetUp disks = [](Pc& pc) {
        test::oldValue(pc);
        pc.setDisk('A', {512, 1, 2847, 2847, "MY DISK"});
        pc.setDisk('B', {512, 1, 2847, 2847, "ABCDEFGHIJK"});
        // L on a diskette drive goes through the readiness test first, so B: needs a usable
        // diskette as well as a disk record.
        pc.setDiskette('B', {});
        pc.setDisk('D', {512, 1, 10, 10, ""});
        // This label exists but trims to nothing: L gives exit code 1 and no value, whereas D:,
        // with no label, gives 0.
        pc.setDisk('E', {512, 1, 10, 10, "  \x01"});
    };
    expectRuns(
        {
            {.arguments = "L A:", .exitCode = 1, .value = "MY DISK"},
            {.arguments = "LE \"MY DISK\" A:", .exitCode = 1, .value = "MY DISK"},
            {.arguments = "LE \"my disk\" A:", .value = "MY DISK"},
            {.arguments = "LE \"MY DIS\" A:", .value = "MY DISK"},
            {.arguments = "LE \"MY DISK \" A:", .value = "MY DISK"},
            // all eleven characters: the search pattern's last "?" too
            {.arguments = "L B:", .exitCode = 1, .value = "ABCDEFGHIJK"},
            {.arguments = "LE \"ABCDEFGHIJK\" B:", .exitCode = 1, .value = "ABCDEFGHIJK"},
            {.arguments = "LE \"ABCDEFGHIJ\" B:", .value = "ABCDEFGHIJK"},
            {.arguments = "L", .exitCode = 1, .value = "HARD DISK"},
            {.arguments = "L D:"},
            {.arguments = "L E:", .exitCode = 1},  // only blanks and controls: empty
            {.arguments = "L Q:"},
        },
        disks);
}

// The exit code is the depth below the root: 0 for "\\", 1 for "\\GAMES", 2 for "\\DOS\\UTIL". A
// drive that does not exist also gives 0, and the missing value sets it apart from the root.
TEST(Directory, CurrentDirectoryAndLevel) {
    const test::SetUp directories = [](Pc& pc) {
        test::oldValue(pc);
        pc.addDirectory("C:\\DOS");
        pc.addDirectory("C:\\DOS\\UTIL");
        pc.setDisk('D', {512, 1, 10, 10, ""});
        // The directory is set without its leading backslash, as DOS itself reports it; the
        // expected values show that Y puts it in front.
        pc.setCurrentDirectory('D', "GAMES");
    };
    expectRuns({{.arguments = "Y", .value = "\\"},
                {.arguments = "Y D:", .exitCode = 1, .value = "\\GAMES"},
                {.arguments = "Y Q:"}},
               directories);
    expectRuns({{.arguments = "Y", .exitCode = 2, .value = "\\DOS\\UTIL"},
                {.arguments = "Y @", .exitCode = 2, .value = "\\DOS\\UTIL"},
                {.arguments = "Y c", .exitCode = 2, .value = "\\DOS\\UTIL"}},
               [&](Pc& pc) {
                   // The shared set-up has to come first, since it creates the directory that the
                   // next line makes current.
                   directories(pc);
                   pc.setCurrentDirectory('C', "DOS\\UTIL");
               });
}

// The exit code counts drives from zero, A as 0 and C as 2. For A it equals the code of a run with
// no answer, so the stored letter is what tells them apart.
TEST(Directory, CurrentAndBootDrive) {
    expectRuns({{.arguments = "YE", .exitCode = 2, .value = "C"},
                {.arguments = "YE /X", .exitCode = 2, .value = "C"}});
    const test::SetUp onA = [](Pc& pc) {
        test::oldValue(pc);
        pc.setCurrentDrive('A');
        pc.setBootDrive('A');
    };
    expectRuns({{.arguments = "YE", .value = "A"}, {.arguments = "YE /X", .value = "A"}}, onA);
    test::expectRun({.arguments = "YE /X"}, [&](Pc& pc) {
        onA(pc);
        pc.setDosVersion(3, 30);  // no boot-drive call before DOS 4
    });
}

}  // namespace
