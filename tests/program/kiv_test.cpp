// KIV on the simulated PC: the command line taken apart, the EXEC, the report and the exit code.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "kiv/kiv.h"
#include "vok_run.h"

namespace {

using sim::Machine;

// Runs kivMain on a simulated machine with a raw command tail, then compares its output, exit
// code, recorded EXEC call and memory with fixed expectations. Children are callbacks registered
// before the run and executed inside it, so they note what holds at that moment, such as their
// tail or a block size, for checks made once run() has returned. Two tests let the callback start
// VOK on the same machine, nested in KIV's run. Program functions take no parameters, so FCB bytes
// for a prepared start travel through static members.
const std::string banner = "\r\nKIV version 1.0 - runs a program and reports how it ended\r\n";
const std::string noProgram = "\r\nEXEC call failed, error code=FFh.";
// Drive byte 0 and eleven blanks. The zero needs the count constructor, since a string built from
// the literal "\0" would be empty.
const std::string blankFcb = std::string(1, '\0') + std::string(11, ' ');

// Appends a full width of blanks before cutting, so short and long parts both come out at 8 and 3
// characters: "A", "TXT" gives 0, "A", seven blanks, "TXT". The drive byte is 0; a test expecting
// another drive puts its own byte in front of substr(1).
std::string fcb(const std::string& name, const std::string& extension) {
    return std::string(1, '\0') + (name + "        ").substr(0, 8) + (extension + "   ").substr(0, 3);
}

// The code goes in as given, so the caller pads it to three characters, as in "7  ".
std::string report(const std::string& type, const std::string& code) {
    return "\r\nKIV regained control!\r\nChild termination type=" + type + "h, return code=" + code + "\r\n";
}

struct Kiv : Machine {
    sim::RunResult kiv(const std::string& tail) { return run(kivMain, tail); }
    // A child that records its tail and ends as given.
    void child(const std::string& name, ChildResult result = {}) {
        // The callback holds this, so the Kiv object must stay in place until its run is over; the
        // result is copied in.
        addChildProgram(name, [this, result](const std::string& tail) {
            childTail = tail;
            return result;
        });
    }
    // Tells a child that did not start from one started with an empty tail.
    std::string childTail = "(not run)";
};

TEST(Kiv, WithoutProgramReportsErrorFFh) {
    for (const char* tail : {"", " ", "   \t  ", "\t"}) {
        Kiv pc;
        sim::RunResult r = pc.kiv(tail);
        EXPECT_TRUE(r.terminated);
        EXPECT_EQ(r.exitCode, 1) << '"' << tail << '"';
        EXPECT_EQ(pc.standardOutput, banner + noProgram) << '"' << tail << '"';
        // The message speaks of a failed EXEC, yet none was made: FFh is reported without asking
        // DOS.
        EXPECT_FALSE(pc.lastExec().has_value());
    }
}

TEST(Kiv, RefusedProgramGetsItsErrorAndExplanation) {
    struct Case {
        uint8_t error;
        // Empty for codes without an explanation; the output then stops right after "h.", with no
        // line end.
        std::string text;  // after the failure message
    };
    const Case cases[] = {
        {1, "\r\nInvalid function.\r\n"},
        {2, "\r\nFile not found - check drive,path, name, and extension.\r\n"},
        {3, "\r\nPath not found - check drive and path.\r\n"},
        {4, "\r\nToo many open files.\r\n"},
        {5, "\r\nAccess denied - check for .EXE or .COM extension.\r\n"},
        {8, "\r\nNot enough memory.\r\n"},
        {6, ""},
        {7, ""},
        {0x0B, ""},
    };
    for (const Case& c : cases) {
        Kiv pc;
        pc.refuseChildProgram("C:\\BIN\\PROG.EXE", c.error);
        sim::RunResult r = pc.kiv(" C:\\BIN\\PROG.EXE A");
        // Two hexadecimal digits and the closing zero; 0x0B becomes "0B".
        char code[4];
        snprintf(code, sizeof code, "%02X", c.error);
        EXPECT_EQ(r.exitCode, 1) << int(c.error);
        EXPECT_EQ(pc.standardOutput, banner + "\r\nEXEC call failed, error code=" + code + "h." + c.text);
    }
}

TEST(Kiv, MissingProgramOrOneWithoutExtensionIsNotFound) {
    for (const char* tail : {" NOSUCH.EXE", " PROG", " PROG.COM"}) {
        Kiv pc;
        pc.child("PROG.EXE");
        sim::RunResult r = pc.kiv(tail);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(pc.standardOutput, banner + "\r\nEXEC call failed, error code=02h." +
                                         "\r\nFile not found - check drive,path, name, and extension.\r\n");
        EXPECT_EQ(pc.childTail, "(not run)");
        ASSERT_TRUE(pc.lastExec().has_value());
        EXPECT_EQ(pc.lastExec()->name, std::string(tail).substr(1)) << "the path as written, nothing added";
    }
}

TEST(Kiv, ReportsTerminationTypeAndReturnCodeAndEndsWithIt) {
    struct Case {
        Machine::ChildResult result;
        // The result holds the return code first and the termination type second, the reverse of
        // the report: {3, 2} is type "02", code "3  ".
        std::string type, code;
    };
    const Case cases[] = {
        {{0, 0}, "00", "0  "},   {{7, 0}, "00", "7  "},   {{42, 0}, "00", "42 "},
        {{255, 0}, "00", "255"}, {{100, 0}, "00", "100"}, {{0, 1}, "01", "0  "},
        {{3, 2}, "02", "3  "},   {{9, 3}, "03", "9  "},
    };
    for (const Case& c : cases) {
        Kiv pc;
        pc.child("PROG.EXE", c.result);
        // Lower case on purpose: the child registered as PROG.EXE must still be found.
        sim::RunResult r = pc.kiv(" prog.exe");
        EXPECT_TRUE(r.terminated);
        EXPECT_EQ(r.exitCode, c.result.returnCode);
        EXPECT_EQ(pc.standardOutput, banner + report(c.type, c.code));
    }
}

TEST(Kiv, ChildGetsTheArgumentsAndTheirFcbs) {
    Kiv pc;
    pc.child("PROG.EXE");
    pc.kiv(" PROG.EXE A.TXT B.TXT");
    EXPECT_EQ(pc.childTail, " A.TXT B.TXT");
    ASSERT_TRUE(pc.lastExec().has_value());
    EXPECT_EQ(pc.lastExec()->name, "PROG.EXE");
    EXPECT_EQ(pc.lastExec()->fcb1, fcb("A", "TXT"));
    EXPECT_EQ(pc.lastExec()->fcb2, fcb("B", "TXT"));
    EXPECT_EQ(pc.lastExec()->environmentSegment, 0) << "the child gets a copy of KIV's environment";
}

TEST(Kiv, BlanksAndTabsBetweenWords) {
    struct Case {
        std::string tail, childTail, fcb1, fcb2;
    };
    // Blanks before word 2 shrink to one, while those after it keep their number: five before
    // A.TXT become one, four after it stay four. With no argument the trailing blanks vanish and
    // the tail is empty. In the last row C: becomes drive byte 3.
    const Case cases[] = {
        {" PROG.EXE", "", blankFcb, blankFcb},
        {" PROG.EXE   ", "", blankFcb, blankFcb},
        {"PROG.EXE A", " A", fcb("A", ""), blankFcb},
        {" PROG.EXE     A.TXT", " A.TXT", fcb("A", "TXT"), blankFcb},
        {" PROG.EXE A.TXT    B.TXT  ", " A.TXT    B.TXT  ", fcb("A", "TXT"), fcb("B", "TXT")},
        // tabs count as blanks up to word 3; the child sees blanks there, and tabs after it
        {"\tPROG.EXE\t\tA.TXT \tB.TXT\tC\t", " A.TXT  B.TXT\tC\t", fcb("A", "TXT"), fcb("B", "TXT")},
        {" PROG.EXE A C:D.EXT E", " A C:D.EXT E", fcb("A", ""), "\x03" + fcb("D", "EXT").substr(1)},
    };
    for (const Case& c : cases) {
        Kiv pc;
        // Return code 3 cannot be mistaken for the 1 with which KIV reports its own failures.
        pc.child("PROG.EXE", {3, 0});
        sim::RunResult r = pc.kiv(c.tail);
        EXPECT_EQ(r.exitCode, 3) << c.tail;
        EXPECT_EQ(pc.childTail, c.childTail) << c.tail;
        ASSERT_TRUE(pc.lastExec().has_value());
        EXPECT_EQ(pc.lastExec()->name, "PROG.EXE") << c.tail;
        EXPECT_EQ(pc.lastExec()->fcb1, c.fcb1) << c.tail;
        EXPECT_EQ(pc.lastExec()->fcb2, c.fcb2) << c.tail;
    }
}

TEST(Kiv, LongestTailStaysInThePsp) {
    Kiv pc;
    pc.child("P.COM");
    // " P.COM " takes 7 characters, so 119 more fill the tail to 126.
    const std::string argument(126 - 7, 'a');
    pc.kiv(" P.COM " + argument);
    EXPECT_EQ(pc.childTail, " " + argument);
    EXPECT_EQ(pc.byteAt(sim::programPspSegment, 0x80), argument.size() + 1);
    // The child's tail is 120 bytes, a blank and 119 letters. It starts at 81h behind the length
    // byte, so its carriage return belongs at 81h + 120 = F9h, which is 82h + 119.
    EXPECT_EQ(pc.byteAt(sim::programPspSegment, 0x82 + argument.size()), '\r');
    for (uint32_t address : pc.programWrites())
        EXPECT_TRUE(pc.isProgramMemory(address)) << std::hex << address;
}

TEST(Kiv, KeepsOnlyItsImageWhileTheChildRuns) {
    Kiv pc;
    uint16_t kept = 0;
    pc.addChildProgram("PROG.EXE", [&](const std::string&) {
        // The memory control block lies one paragraph below the PSP and holds the block's size in
        // paragraphs at offset 3. It is read inside the child because the size during the EXEC is
        // what counts.
        kept = pc.wordAt(sim::programPspSegment - 1, 3);
        return Machine::ChildResult{};
    });
    pc.kiv(" PROG.EXE");
    EXPECT_EQ(kept, sim::programImageParagraphs);
    // The kept block ends here, so this is the segment of the next control block: 'Z' at 0 marks
    // the last one, owner 0 at 1 a free one. Its size runs up to A000h, less the paragraph of the
    // control block itself.
    const uint16_t rest = sim::programPspSegment + sim::programImageParagraphs;
    EXPECT_EQ(pc.byteAt(rest, 0), 'Z') << "the rest joins the free memory above, the last block";
    EXPECT_EQ(pc.wordAt(rest, 1), 0);
    EXPECT_EQ(pc.wordAt(rest, 3), 0xA000 - rest - 1);
}

TEST(Kiv, FailedResizeEndsBeforeTheBanner) {
    Kiv pc;
    pc.child("PROG.EXE");
    // A broken memory control block in front of KIV's PSP once the run has set it up.
    struct Breaker {
        // A static member can be passed to run() like kivMain. The damage has to happen in here,
        // before kivMain asks for the resize; 'X' is neither of the valid marks 'M' and 'Z', which
        // gives error 7.
        static void run() {
            sim::currentMachine().byteAt(sim::programPspSegment - 1, 0) = 'X';
            kivMain();
        }
    };
    sim::RunResult r = pc.run(Breaker::run, " PROG.EXE");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(pc.standardOutput, "\r\nMemory resize failed, error code=07h.\r\n");
    EXPECT_EQ(pc.childTail, "(not run)");
}

// A program started with the FCBs at 5Ch and 6Ch set to these 12 bytes each, in place of the
// ones run() parses from its tail: a child gets those of its EXEC, and a kernel whose parse
// stops at a path's "\" leaves a program named with a path blank ones.
struct StartedWithFcbs {
    // Both must hold 12 bytes, as run() copies whatever length they have. The areas start 16 bytes
    // apart, so 12 bytes at 5Ch end before 6Ch.
    static inline std::string first, second;
    static inline void (*program)() = nullptr;
    static void run() {
        uint8_t* psp = platform::ownPsp();
        std::copy(first.begin(), first.end(), psp + 0x5C);
        std::copy(second.begin(), second.end(), psp + 0x6C);
        program();
    }
    // May be called again from a child while an outer start is still running: the outer run() has
    // copied its FCBs and entered its program by then, so overwriting the statics does it no harm.
    static sim::RunResult start(Machine& pc, void (*what)(), const std::string& fcb1, const std::string& fcb2,
                                const std::string& tail) {
        first = fcb1;
        second = fcb2;
        program = what;
        return pc.run(run, tail);
    }
};

TEST(Kiv, BuildsTheChildsFcbsWhateverItsOwnHold) {
    for (const std::string& own : {blankFcb, fcb("JUNK", "XYZ")}) {
        test::Pc pc;
        pc.addChildProgram("C:\\VOK.EXE", [&](const std::string& tail) {
            // A copy, taken before the nested start runs another program on the same machine.
            const Machine::ExecCall call = *pc.lastExec();
            return Machine::ChildResult{StartedWithFcbs::start(pc, vokMain, call.fcb1, call.fcb2, tail).exitCode, 0};
        });
        // The 5 travels from VOK's exit code through the child's return code to KIV's own exit
        // code. KIV's own FCBs, blank or JUNK, must not reach VOK, which would then miss its
        // command R.
        sim::RunResult r = StartedWithFcbs::start(pc, kivMain, own, own, " C:\\VOK.EXE R 5");
        EXPECT_EQ(r.exitCode, 5);
        EXPECT_EQ(pc.variable("VOK"), "5") << "VOK takes its command word from its first FCB";

        Kiv kiv;
        kiv.child("C:\\PROG.EXE");
        StartedWithFcbs::start(kiv, kivMain, own, own, " C:\\PROG.EXE A.TXT B:B.TXT C");
        ASSERT_TRUE(kiv.lastExec().has_value());
        EXPECT_EQ(kiv.lastExec()->fcb1, fcb("A", "TXT"));
        EXPECT_EQ(kiv.lastExec()->fcb2, "\x02" + fcb("B", "TXT").substr(1));
        EXPECT_EQ(kiv.childTail, " A.TXT B:B.TXT C");
    }
}

TEST(Kiv, VokRunUnderKivStoresItsResult) {
    test::Pc pc;
    pc.addChildProgram("VOK.EXE", [&](const std::string& tail) {
        // Here run() parses VOK's FCBs from the tail, which works because the program name has no
        // path. The machine is shared, so the variable VOK stores can be read after KIV ends.
        sim::RunResult result = pc.run(vokMain, tail);
        return Machine::ChildResult{result.exitCode, 0};
    });
    sim::RunResult r = pc.run(kivMain, " VOK.EXE R 5");
    EXPECT_EQ(r.exitCode, 5);
    EXPECT_EQ(pc.variable("VOK"), "5");
    EXPECT_EQ(pc.standardOutput, banner + report("00", "5  "));
}

}  // namespace
