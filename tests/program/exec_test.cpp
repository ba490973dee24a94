// X and XE on the simulated PC: the child's tail and FCBs, its return code and abnormal ends,
// EXEC failures, and this program's own path.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "vok_run.h"

namespace {

using test::Pc;

// Twelve bytes, as at the start of an FCB: a drive byte of 0, then eight blanks of name and three
// of extension. The zero byte is built by count because a literal beginning with it would end
// there and give an empty string.
const std::string blankFcb = std::string(1, '\0') + std::string(11, ' ');
// The name must already be eleven characters, blank-padded to 8 + 3, since nothing is padded here.
std::string fcb(const std::string& name) { return std::string(1, '\0') + name; }

TEST(Exec, TailAndFcbsOfTheChild) {
    // The child returns 3 and notes the tail it was given.
    auto childRun = [](const char* arguments, std::string tail, std::string fcb1, std::string fcb2) {
        // Shared because the set-up and the check are separate lambdas that run after childRun has
        // returned: one fills the string, the other reads it.
        auto seen = std::make_shared<std::string>();
        return test::RunCase{
            .arguments = arguments,
            .setUp =
                [seen](Pc& pc) {
                    pc.addChildProgram("C:\\TOOLS\\SHOW.EXE", [seen](const std::string& given) {
                        *seen = given;
                        return sim::Machine::ChildResult{3, 0};
                    });
                },
            .exitCode = 3,
            .value = "3",
            .check =
                [=](Pc& pc, const sim::RunResult&) {
                    // An ASSERT, so that a run that started no child leaves the check before
                    // lastExec() is dereferenced.
                    ASSERT_TRUE(pc.lastExec());
                    EXPECT_EQ(pc.lastExec()->name, "C:\\TOOLS\\SHOW.EXE");
                    EXPECT_EQ(*seen, tail);
                    EXPECT_EQ(pc.lastExec()->fcb1, fcb1);
                    EXPECT_EQ(pc.lastExec()->fcb2, fcb2);
                    // Segment 0 in the EXEC parameter block makes DOS give the child a copy of the
                    // parent's environment.
                    EXPECT_EQ(pc.lastExec()->environmentSegment, 0);
                },
        };
    };
    // The outer quotes go but a doubled quote inside them stays doubled, in the tail and the FCB
    // alike. Leading blanks stay in the tail and are skipped for the FCBs, a third word reaches no
    // FCB, and /H after the quoted tail is not passed on.
    test::expectRuns({
        childRun("X \"C:\\TOOLS\\SHOW.EXE\" '/C'", "/C", blankFcb, blankFcb),
        childRun("X \"C:\\TOOLS\\SHOW.EXE\" 'A.TXT B.TXT'", "A.TXT B.TXT", fcb("A       TXT"),
                 fcb("B       TXT")),
        childRun("X \"C:\\TOOLS\\SHOW.EXE\" A.TXT", "A.TXT", fcb("A       TXT"), blankFcb),
        childRun("X \"C:\\TOOLS\\SHOW.EXE\"", "", blankFcb, blankFcb),
        childRun("X \"C:\\TOOLS\\SHOW.EXE\" '  A.TXT   B.TXT C' /H", "  A.TXT   B.TXT C", fcb("A       TXT"),
                 fcb("B       TXT")),
        childRun("X \"C:\\TOOLS\\SHOW.EXE\"A.TXT", "A.TXT", fcb("A       TXT"),
                 blankFcb),  // no blank between
        childRun("X \"C:\\TOOLS\\SHOW.EXE\" 'it''s'", "it''s", fcb("IT''S      "), blankFcb),
    });
}

TEST(Exec, KeepsOnlyItsImageWhileTheChildRuns) {
    auto kept = std::make_shared<uint16_t>(0);
    test::expectRun({
        .arguments = "X \"C:\\P.EXE\"",
        .setUp =
            [kept](Pc& pc) {
                // The reading has to be taken inside the child's handler, while the parent is
                // still waiting. The paragraph below a PSP is its memory control block, whose word
                // at offset 3 is the block's size in paragraphs.
                pc.addChildProgram("C:\\P.EXE", [kept, &pc](const std::string&) {
                    *kept = pc.wordAt(sim::programPspSegment - 1, 3);
                    return sim::Machine::ChildResult{};
                });
            },
        .value = "0",
        .check = [kept](Pc&, const sim::RunResult&) { EXPECT_EQ(*kept, sim::programImageParagraphs); },
    });
}

// With type 0 the child's return code becomes the exit code. With types 1 to 3 it is dropped and
// the exit code is 20 plus the type: return code 7 with type 2 gives 22.
TEST(Exec, ReturnCodesAbnormalEndsAndFailures) {
    // P.EXE ends with this return code and termination type; BIG.EXE and BAD.EXE are refused.
    auto ending = [](const char* arguments, uint8_t returnCode, uint8_t type, uint8_t exitCode,
                     std::optional<std::string> value) {
        return test::RunCase{
            .arguments = arguments,
            .setUp =
                [=](Pc& pc) {
                    test::oldValue(pc);
                    pc.addChildProgram("C:\\P.EXE", [=](const std::string&) {
                        return sim::Machine::ChildResult{returnCode, type};
                    });
                    // The DOS error of a refused EXEC becomes the exit code: 8 for too little
                    // memory, 11 for a bad format.
                    pc.refuseChildProgram("C:\\BIG.EXE", 8);
                    pc.refuseChildProgram("C:\\BAD.EXE", 11);
                },
            .exitCode = exitCode,
            .value = value,
        };
    };
    // /H changes the value only: return code 255 gives "FF" while the exit code stays 255. In the
    // rows that never start P.EXE, the two zeros after the arguments have no effect.
    test::expectRuns({
        ending("X \"C:\\P.EXE\"", 0, 0, 0, "0"),
        ending("X \"C:\\P.EXE\"", 3, 0, 3, "3"),
        ending("X \"C:\\P.EXE\" /H", 255, 0, 255, "FF"),
        ending("X \"C:\\P.EXE\"", 7, 1, 21, std::nullopt),  // Ctrl-C or Ctrl-Break
        ending("X \"C:\\P.EXE\"", 7, 2, 22, std::nullopt),  // critical error
        ending("X \"C:\\P.EXE\"", 7, 3, 23, std::nullopt),  // stayed resident
        ending("X \"C:\\MISSING.EXE\"", 0, 0, 2, std::nullopt),
        ending("X \"C:\\P\"", 0, 0, 2, std::nullopt),  // no extension: not found
        ending("X", 0, 0, 2, std::nullopt),
        ending("X \"C:\\BIG.EXE\"", 0, 0, 8, std::nullopt),
        ending("X \"C:\\BAD.EXE\"", 0, 0, 11, std::nullopt),
    });
}

// The exit code is the character code of the drive letter, 67 for C and 65 for A.
TEST(Exec, OwnPath) {
    auto ownPath = [](const char* path, uint8_t major, uint8_t exitCode, std::optional<std::string> value) {
        // All rows run the same XE, so the name tells them apart. to_string is needed because a
        // uint8_t appended directly would go in as a character.
        return test::RunCase{
            .arguments = "XE",
            .name = path + std::string(" under DOS ") + std::to_string(major),
            .setUp =
                [=](Pc& pc) {
                    test::oldValue(pc);
                    // Set for DOS 2 as well, so that the version alone accounts for the missing
                    // value.
                    pc.setProgramPath(path);
                    pc.setDosVersion(major, 0);
                },
            .exitCode = exitCode,
            .value = value,
        };
    };
    test::expectRuns({
        ownPath("C:\\UTIL\\VOK.EXE", 6, 67, "C:\\UTIL\\VOK.EXE"),
        ownPath("A:\\VOK.EXE", 3, 65, "A:\\VOK.EXE"),
        ownPath("A:\\VOK.EXE", 2, 0, std::nullopt),  // DOS 2 keeps no path
    });
}

}  // namespace
