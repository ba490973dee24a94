// F and FP: sizes and their exit codes, directories, DOS errors, the packed date, the
// trailing-backslash rule, canonical paths and their levels, and a DOS block that cannot be had.
#include <gtest/gtest.h>

#include "core/datetime.h"
#include "vok_run.h"

namespace {

using test::expectRuns;
using test::Pc;

// Starts from an old value, which the row with an invalid command expects to find unchanged.
void addFiles(Pc& pc) {
    test::oldValue(pc);
    // The sizes lie around the edges of the arithmetic: either side of 1024, an exact multiple
    // (4096), zero, just above 65536, and results too large for an exit code.
    const std::pair<const char*, uint32_t> files[] = {
        {"C:\\ONE", 1},    {"C:\\K1023", 1023},    {"C:\\K1024", 1024},      {"C:\\BIG", 300000},
        {"C:\\A200", 200}, {"C:\\A65541", 65541},  {"C:\\B3000", 3000},      {"C:\\B4096", 4096},
        {"C:\\EMPTY", 0},  {"C:\\HUGE", 70000000}, {"C:\\DOS\\IN.DOS", 5000}};
    for (auto [path, size] : files)
        pc.addFile(path, size);
}

// Kilobytes are the size divided by 1024, plus one, so 1023 gives 1, 1024 gives 2 and 4096 gives
// 5. The exit code is that number, or the bytes with /A, divided by /W and held at 255; the value
// is not divided. BIG is 300000 / 1024 = 292, plus one 293: exit code 255 as it stands, 29 in the
// E form (a tenth), 146 with /W2.
TEST(FileSize, KilobytesBytesHexadecimalAndScaling) {
    expectRuns(
        {
            {.arguments = "F ONE", .exitCode = 1, .value = "1"},
            {.arguments = "F K1023", .exitCode = 1, .value = "1"},
            {.arguments = "F K1024", .exitCode = 2, .value = "2"},
            {.arguments = "F BIG", .exitCode = 255, .value = "293"},
            {.arguments = "FE BIG", .exitCode = 29, .value = "293"},
            {.arguments = "FE BIG /W2", .exitCode = 146, .value = "293"},  // /W cancels the E form's division
            {.arguments = "F A200 /A", .exitCode = 200, .value = "200"},
            {.arguments = "F A65541 /A", .exitCode = 255, .value = "65541"},
            {.arguments = "F B3000 /W4", .value = "3"},
            {.arguments = "F A65541 /X", .exitCode = 65, .value = "10005"},
            {.arguments = "F A65541 /X /A", .exitCode = 255, .value = "10005"},
            {.arguments = "F B4096 /H", .exitCode = 5, .value = "5"},
            {.arguments = "F HUGE /A /W2",
             .exitCode = 255,
             .value = "*"},  // 35 000 000: beyond 255 in 32 bits
            {.arguments = "F HUGE /A /W65535", .exitCode = 255, .value = "*"},
            {.arguments = "F HUGE /W300", .exitCode = 227, .value = "68360"},
            {.arguments = "F C:\\DOS\\IN.DOS", .exitCode = 5, .value = "5"},
            {.arguments = "F c:\\dos\\in.dos", .exitCode = 5, .value = "5"},
        },
        addFiles);
}

// An empty file counts 0, without the added one, and so does a directory. Failures return the DOS
// error as the exit code: 2 file not found, 3 path not found, 15 invalid drive.
TEST(FileSize, EmptyFilesDirectoriesAndErrors) {
    expectRuns(
        {
            {.arguments = "F EMPTY", .value = "0"},
            {.arguments = "F EMPTY /E"},
            {.arguments = "F C:\\DOS", .value = "0"},
            {.arguments = "F C:\\DOS\\", .value = "0"},  // the backslash goes
            {.arguments = "F 'C:\\DOS\\UTIL\\'", .value = "0"},
            {.arguments = "F C:\\", .value = "0"},  // after a colon it stays
            {.arguments = "F \\", .value = "0"},    // after a blank it stays
            {.arguments = "F NONE", .exitCode = 2},
            {.arguments = "F NONE\\X", .exitCode = 3},
            {.arguments = "F *.COM", .exitCode = 2},  // no wildcards
            {.arguments = "F Q:X", .exitCode = 15},
            {.arguments = "F", .value = "old", .errors = test::invalidCommand},
        },
        [](Pc& pc) {
            addFiles(pc);
            pc.addDirectory("C:\\DOS\\UTIL");
        });
}

// Each /W bit picks one part, and sums combine them: 14 = 2 + 4 + 8 is the whole date, 112 = 16 +
// 32 + 64 the whole time. The year 1995 has exit code 95, as 1995 itself would not fit in a byte.
TEST(FileDate, PackedDateAndDayOfTheMonth) {
    const test::SetUp june = [](Pc& pc) {
        // The date word holds years since 1980, month and day; the time word holds hours, minutes
        // and seconds halved. So 15, 6, 15 is 15 June 1995 and 14, 30, 29 is 14:30:58.
        pc.addFile("C:\\JUNE.TXT", 10, (15 << 9) | (6 << 5) | 15, (14 << 11) | (30 << 5) | 29);
    };
    // /C with /E gives the date word itself, 15 * 512 + 6 * 32 + 15 = 7887, or 1ECF in
    // hexadecimal. The exit code is its low five bits, the day.
    expectRuns({{.arguments = "F JUNE.TXT /E /C", .exitCode = 15, .value = "7887"},
                {.arguments = "F JUNE.TXT /E /C /H", .exitCode = 15, .value = "1ECF"}},
               june);
    // The date form hands the file's date and time to H's formatter: the code is /W, at least
    // 2; the day of the week has no part in it.
    expectRuns({{.arguments = "F JUNE.TXT /E", .exitCode = 15, .value = "15"},
                {.arguments = "F JUNE.TXT /E /W3", .exitCode = 15, .value = "15"},
                {.arguments = "F JUNE.TXT /E /W4", .exitCode = 6, .value = "6"},
                {.arguments = "F JUNE.TXT /E /W8", .exitCode = 95, .value = "1995"},
                {.arguments = "F JUNE.TXT /E /W16", .exitCode = 14, .value = "14"},
                {.arguments = "F JUNE.TXT /E /W32", .exitCode = 30, .value = "30"},
                {.arguments = "F JUNE.TXT /E /W64", .exitCode = 58, .value = "58"},
                {.arguments = "FE JUNE.TXT /E /W14", .exitCode = 1, .value = " 6-15-1995"},
                {.arguments = "FE JUNE.TXT /E /W112", .exitCode = 1, .value = "14:30:58"},
                {.arguments = "F JUNE.TXT /C", .exitCode = 1, .value = "1"}},  // /C alone is no date form
               june);
}

TEST(FileDate, UnpacksAsTheFormatterTakesIt) {
    vok::DateTime t = vok::unpackFileDateTime((15 << 9) | (6 << 5) | 15, (14 << 11) | (30 << 5) | 29);
    EXPECT_EQ(t.year, 1995);
    EXPECT_EQ(t.month, 6);
    EXPECT_EQ(t.day, 15);
    EXPECT_EQ(t.hour, 14);
    EXPECT_EQ(t.minute, 30);
    EXPECT_EQ(t.second, 58);
    // Fields are unpacked without a range check: all bits set give 1980 + 127 = 2107, month 15 and
    // 31 * 2 = 62 seconds. Code that takes the result cannot count on a real calendar date.
    vok::DateTime last = vok::unpackFileDateTime(0xFFFF, 0xFFFF);
    EXPECT_EQ(last.year, 2107);
    EXPECT_EQ(last.month, 15);
    EXPECT_EQ(last.second, 62);
}

TEST(FullPath, CanonicalPathAndLevel) {
    const test::SetUp directories = [](Pc& pc) {
        test::oldValue(pc);
        pc.addDirectory("C:\\DOS\\UTIL");
        // Relative arguments resolve against these, each drive having its own: X.TXT lands in
        // C:\DOS\UTIL, while A: alone becomes A:\GAMES.
        pc.setCurrentDirectory('C', "DOS\\UTIL");
        pc.setCurrentDirectory('A', "GAMES");
    };
    expectRuns(
        {
            {.arguments = "FP", .exitCode = 2, .value = "C:\\DOS\\UTIL"},
            {.arguments = "FP C:", .exitCode = 2, .value = "C:\\DOS\\UTIL"},
            {.arguments = "FP .", .exitCode = 2, .value = "C:\\DOS\\UTIL"},
            {.arguments = "FP ..", .exitCode = 1, .value = "C:\\DOS"},
            {.arguments = "FP C:\\", .value = "C:\\"},
            {.arguments = "FP C:\\DOS\\", .exitCode = 1, .value = "C:\\DOS"},
            {.arguments = "FP C:\\DOS", .value = "C:\\DOS"},  // taken as a file in the root
            {.arguments = "FP X.TXT", .exitCode = 2, .value = "C:\\DOS\\UTIL\\X.TXT"},
            {.arguments = "FP c:\\dos\\format.com", .exitCode = 1, .value = "C:\\DOS\\FORMAT.COM"},
            {.arguments = "FP A:", .exitCode = 1, .value = "A:\\GAMES"},
            {.arguments = "FP \\\\SERVER\\SHARE\\DIR\\FILE",
             .exitCode = 4,
             .value = "\\\\SERVER\\SHARE\\DIR\\FILE"},
            {.arguments = "FP Q:\\X"},  // no such drive
            {.arguments = "FP \\.."},
        },
        directories);
}

TEST(AllocateBuffer, NoBlockEndsTheRunWithItsSound) {
    Pc pc;
    pc.setEnvironment({"v$$=0", "VOK=old"});
    // One below the 64 that suffices further down, so the two runs pin the exact limit.
    pc.setFreeMemory(63);
    sim::RunResult r = pc.vok("K A:");
    EXPECT_TRUE(r.terminated);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(pc.variable("VOK"), "old");
    EXPECT_EQ(pc.standardOutput, "\a");
    EXPECT_EQ(pc.standardError, "");
    // No verify call shows that the run ended before it reached the disk.
    EXPECT_EQ(pc.diskCalls().verifies, 0);
    // The same machine goes on, with only the free memory changed, so the block alone decides
    // between the two outcomes.
    pc.setFreeMemory(64);
    // Two sectors make a kilobyte: 2847 / 2 = 1423 is the value, and a tenth of it, 142, the exit
    // code.
    EXPECT_EQ(pc.vok("K A:").exitCode, 142);  // 2847 free sectors on the empty diskette
    EXPECT_EQ(pc.variable("VOK"), "1423");
}

}  // namespace
