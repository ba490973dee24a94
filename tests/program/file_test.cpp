// F and FP: sizes and their exit codes, directories, DOS errors, the packed date, the
// trailing-backslash rule, canonical paths and their levels, and allocateBuffer's failure.
#include <gtest/gtest.h>

#include "core/datetime.h"
#include "vok_run.h"

namespace {

using test::Pc;

using test::expectRuns;

void addFiles(Pc& pc) {
    const std::pair<const char*, uint32_t> files[] = {
        {"C:\\ONE", 1},    {"C:\\K1023", 1023},    {"C:\\K1024", 1024},      {"C:\\BIG", 300000},
        {"C:\\A200", 200}, {"C:\\A65541", 65541},  {"C:\\B3000", 3000},      {"C:\\B4096", 4096},
        {"C:\\EMPTY", 0},  {"C:\\HUGE", 70000000}, {"C:\\DOS\\IN.DOS", 5000}};
    for (auto [path, size] : files)
        pc.addFile(path, size);
}

TEST(FileSize, KilobytesBytesHexadecimalAndScaling) {
    Pc pc;
    addFiles(pc);
    expectRuns(pc, {
                       {"F ONE", 1, "1"},
                       {"F K1023", 1, "1"},
                       {"F K1024", 2, "2"},
                       {"F BIG", 255, "293"},
                       {"FE BIG", 29, "293"},
                       {"FE BIG /W2", 146, "293"},  // /W cancels the E form's division
                       {"F A200 /A", 200, "200"},
                       {"F A65541 /A", 255, "65541"},
                       {"F B3000 /W4", 0, "3"},
                       {"F A65541 /X", 65, "10005"},
                       {"F A65541 /X /A", 255, "10005"},
                       {"F B4096 /H", 5, "5"},
                       {"F HUGE /A /W2", 255, "*"},  // 35 000 000: beyond 255 in 32 bits
                       {"F HUGE /A /W65535", 255, "*"},
                       {"F HUGE /W300", 227, "68360"},
                       {"F C:\\DOS\\IN.DOS", 5, "5"},
                       {"F c:\\dos\\in.dos", 5, "5"},
                   });
}

TEST(FileSize, EmptyFilesDirectoriesAndErrors) {
    Pc pc;
    addFiles(pc);
    pc.addDirectory("C:\\DOS\\UTIL");
    expectRuns(pc, {
                       {"F EMPTY", 0, "0"},
                       {"F EMPTY /E", 0, std::nullopt},
                       {"F C:\\DOS", 0, "0"},
                       {"F C:\\DOS\\", 0, "0"},  // the backslash goes
                       {"F 'C:\\DOS\\UTIL\\'", 0, "0"},
                       {"F C:\\", 0, "0"},  // after a colon it stays
                       {"F \\", 0, "0"},    // after a blank it stays
                       {"F NONE", 2, std::nullopt},
                       {"F NONE\\X", 3, std::nullopt},
                       {"F *.COM", 2, std::nullopt},  // no wildcards
                       {"F Q:X", 15, std::nullopt},
                   });
    pc.vok("F");
    EXPECT_EQ(pc.standardError, test::invalidCommand);
}

TEST(FileDate, PackedDateAndDayOfTheMonth) {
    Pc pc;
    pc.addFile("C:\\JUNE.TXT", 10, (15 << 9) | (6 << 5) | 15, (14 << 11) | (30 << 5) | 29);
    expectRuns(pc, {{"F JUNE.TXT /E /C", 15, "7887"}, {"F JUNE.TXT /E /C /H", 15, "1ECF"}});
    // The date form hands the file's date and time to H's formatter: the code is /W, at least
    // 2; the day of the week has no part in it.
    expectRuns(pc, {{"F JUNE.TXT /E", 15, "15"},
                    {"F JUNE.TXT /E /W3", 15, "15"},
                    {"F JUNE.TXT /E /W4", 6, "6"},
                    {"F JUNE.TXT /E /W8", 95, "1995"},
                    {"F JUNE.TXT /E /W16", 14, "14"},
                    {"F JUNE.TXT /E /W32", 30, "30"},
                    {"F JUNE.TXT /E /W64", 58, "58"},
                    {"FE JUNE.TXT /E /W14", 1, " 6-15-1995"},
                    {"FE JUNE.TXT /E /W112", 1, "14:30:58"}});
    sim::RunResult r = pc.vok("F JUNE.TXT /C");  // /C alone is no date form
    EXPECT_EQ(r.exitCode, 1);
}

TEST(FileDate, UnpacksAsTheFormatterTakesIt) {
    vok::DateTime t = vok::unpackFileDateTime((15 << 9) | (6 << 5) | 15, (14 << 11) | (30 << 5) | 29);
    EXPECT_EQ(t.year, 1995);
    EXPECT_EQ(t.month, 6);
    EXPECT_EQ(t.day, 15);
    EXPECT_EQ(t.hour, 14);
    EXPECT_EQ(t.minute, 30);
    EXPECT_EQ(t.second, 58);
    vok::DateTime last = vok::unpackFileDateTime(0xFFFF, 0xFFFF);
    EXPECT_EQ(last.year, 2107);
    EXPECT_EQ(last.month, 15);
    EXPECT_EQ(last.second, 62);
}

TEST(FullPath, CanonicalPathAndLevel) {
    Pc pc;
    pc.addDirectory("C:\\DOS\\UTIL");
    pc.setCurrentDirectory('C', "DOS\\UTIL");
    pc.setCurrentDirectory('A', "GAMES");
    expectRuns(pc, {
                       {"FP", 2, "C:\\DOS\\UTIL"},
                       {"FP C:", 2, "C:\\DOS\\UTIL"},
                       {"FP .", 2, "C:\\DOS\\UTIL"},
                       {"FP ..", 1, "C:\\DOS"},
                       {"FP C:\\", 0, "C:\\"},
                       {"FP C:\\DOS\\", 1, "C:\\DOS"},
                       {"FP C:\\DOS", 0, "C:\\DOS"},  // taken as a file in the root
                       {"FP X.TXT", 2, "C:\\DOS\\UTIL\\X.TXT"},
                       {"FP c:\\dos\\format.com", 1, "C:\\DOS\\FORMAT.COM"},
                       {"FP A:", 1, "A:\\GAMES"},
                       {"FP \\\\SERVER\\SHARE\\DIR\\FILE", 4, "\\\\SERVER\\SHARE\\DIR\\FILE"},
                       {"FP Q:\\X", 0, std::nullopt},  // no such drive
                       {"FP \\..", 0, std::nullopt},
                   });
}

TEST(AllocateBuffer, NoBlockEndsTheRunWithItsSound) {
    Pc pc;
    pc.setEnvironment({"v$$=0", "VOK=old"});
    pc.setFreeMemory(63);
    sim::RunResult r = pc.vok("K A:");
    EXPECT_TRUE(r.terminated);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(pc.variable("VOK"), "old");
    EXPECT_EQ(pc.standardOutput, "\a");
    EXPECT_EQ(pc.standardError, "");
    EXPECT_EQ(pc.diskCalls().verifies, 0);
    pc.setFreeMemory(64);
    EXPECT_EQ(pc.vok("K A:").exitCode, 142);  // 2847 free sectors on the empty diskette
    EXPECT_EQ(pc.variable("VOK"), "1423");
}

}  // namespace
