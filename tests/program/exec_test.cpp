// X and XE on the simulated PC: the child's tail and FCBs, its return code and abnormal ends,
// EXEC failures, and this program's own path.
#include <gtest/gtest.h>

#include "vok_run.h"

namespace {

using test::Pc;
using test::runOn;

// The first 12 bytes of an FCB as EXEC passes it on: drive byte 0 for the default drive, then an
// 8-character name and a 3-character extension, blank-padded. All blanks is what a tail such as /C
// leaves, as it holds no file name.
const std::string blankFcb = std::string(1, '\0') + std::string(11, ' ');
// Pads nothing, so the name must come as 11 characters: A.TXT is written as A, seven blanks, TXT.
std::string fcb(const std::string& name) { return std::string(1, '\0') + name; }

TEST(Exec, TailAndFcbsOfTheChild) {
    struct Case {
        const char* arguments;
        std::string tail, fcb1, fcb2;
    };
    // The tail goes over as typed: leading blanks and a doubled apostrophe stay, while the outer
    // quotes and a switch after them do not. The FCBs come from the first two names in it, in
    // capitals and with blanks skipped, so the C in the fifth case reaches neither.
    const Case cases[] = {
        {"X \"C:\\TOOLS\\SHOW.EXE\" '/C'", "/C", blankFcb, blankFcb},
        {"X \"C:\\TOOLS\\SHOW.EXE\" 'A.TXT B.TXT'", "A.TXT B.TXT", fcb("A       TXT"), fcb("B       TXT")},
        {"X \"C:\\TOOLS\\SHOW.EXE\" A.TXT", "A.TXT", fcb("A       TXT"), blankFcb},
        {"X \"C:\\TOOLS\\SHOW.EXE\"", "", blankFcb, blankFcb},
        {"X \"C:\\TOOLS\\SHOW.EXE\" '  A.TXT   B.TXT C' /H", "  A.TXT   B.TXT C", fcb("A       TXT"),
         fcb("B       TXT")},
        {"X \"C:\\TOOLS\\SHOW.EXE\"A.TXT", "A.TXT", fcb("A       TXT"), blankFcb},  // no blank between
        {"X \"C:\\TOOLS\\SHOW.EXE\" 'it''s'", "it''s", fcb("IT''S      "), blankFcb},
    };
    for (const Case& c : cases) {
        Pc pc;
        std::string seen;
        // Runs in the middle of runOn, when the program starts its child; the tail is copied out
        // because it is checked after the run.
        pc.addChildProgram("C:\\TOOLS\\SHOW.EXE", [&](const std::string& tail) {
            seen = tail;
            return sim::Machine::ChildResult{3, 0};
        });
        runOn(pc, {.arguments = c.arguments, .exitCode = 3, .value = "3"});
        // Stops here if no child was started, since the lines below read through lastExec().
        ASSERT_TRUE(pc.lastExec()) << c.arguments;
        EXPECT_EQ(pc.lastExec()->name, "C:\\TOOLS\\SHOW.EXE") << c.arguments;
        EXPECT_EQ(seen, c.tail) << c.arguments;
        EXPECT_EQ(pc.lastExec()->fcb1, c.fcb1) << c.arguments;
        EXPECT_EQ(pc.lastExec()->fcb2, c.fcb2) << c.arguments;
        // Segment 0 in the EXEC block makes DOS hand the child a copy of the parent's environment.
        EXPECT_EQ(pc.lastExec()->environmentSegment, 0) << c.arguments;
    }
}

TEST(Exec, KeepsOnlyItsImageWhileTheChildRuns) {
    Pc pc;
    uint16_t kept = 0;
    pc.addChildProgram("C:\\P.EXE", [&](const std::string&) {
        // The paragraph before the PSP is the memory block's header, and its word at offset 3 is
        // the block's size in paragraphs. It must be read while the child runs, to show that the
        // memory was given back before EXEC. If the child never ran, kept would stay 0.
        kept = pc.wordAt(sim::programPspSegment - 1, 3);
        return sim::Machine::ChildResult{};
    });
    EXPECT_EQ(pc.vok("X \"C:\\P.EXE\"").exitCode, 0);
    EXPECT_EQ(kept, sim::programImageParagraphs);
}

TEST(Exec, ReturnCodesAbnormalEndsAndFailures) {
    struct Case {
        const char* arguments;
        uint8_t returnCode, type;
        uint8_t exitCode;
        std::optional<std::string> value;
    };
    // Type 0 passes the child's return code on as exit code and value. Types 1 to 3 give 20 plus
    // the type and drop the return code, so 7 with type 2 ends as 22 without a value. If EXEC
    // itself fails, the DOS error is the exit code.
    const Case cases[] = {
        {"X \"C:\\P.EXE\"", 0, 0, 0, "0"},
        {"X \"C:\\P.EXE\"", 3, 0, 3, "3"},
        {"X \"C:\\P.EXE\" /H", 255, 0, 255, "FF"},
        {"X \"C:\\P.EXE\"", 7, 1, 21, std::nullopt},  // Ctrl-C or Ctrl-Break
        {"X \"C:\\P.EXE\"", 7, 2, 22, std::nullopt},  // critical error
        {"X \"C:\\P.EXE\"", 7, 3, 23, std::nullopt},  // stayed resident
        {"X \"C:\\MISSING.EXE\"", 0, 0, 2, std::nullopt},
        {"X \"C:\\P\"", 0, 0, 2, std::nullopt},  // no extension: not found
        {"X", 0, 0, 2, std::nullopt},
        {"X \"C:\\BIG.EXE\"", 0, 0, 8, std::nullopt},
        {"X \"C:\\BAD.EXE\"", 0, 0, 11, std::nullopt},
    };
    for (const Case& c : cases) {
        Pc pc;
        test::oldValue(pc);
        pc.addChildProgram("C:\\P.EXE", [&](const std::string&) {
            return sim::Machine::ChildResult{c.returnCode, c.type};
        });
        // DOS error 8 is too little memory, and 11 below is a bad program format.
        pc.refuseChildProgram("C:\\BIG.EXE", 8);
        pc.refuseChildProgram("C:\\BAD.EXE", 11);
        runOn(pc, {.arguments = c.arguments, .exitCode = c.exitCode, .value = c.value});
    }
}

TEST(Exec, OwnPath) {
    struct Case {
        const char* path;
        uint8_t major;
        uint8_t exitCode;
        std::optional<std::string> value;
    };
    // The exit code is the character code of the drive letter, 67 for C and 65 for A. The last two
    // cases differ only in the DOS version, so the version decides, not the path that was set.
    const Case cases[] = {
        {"C:\\UTIL\\VOK.EXE", 6, 67, "C:\\UTIL\\VOK.EXE"},
        {"A:\\VOK.EXE", 3, 65, "A:\\VOK.EXE"},
        {"A:\\VOK.EXE", 2, 0, std::nullopt},  // DOS 2 keeps no path
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Pc pc;
        test::oldValue(pc);
        pc.setProgramPath(c.path);
        pc.setDosVersion(c.major, 0);
        runOn(pc, {.arguments = "XE", .exitCode = c.exitCode, .value = c.value});
    }
}

}  // namespace
