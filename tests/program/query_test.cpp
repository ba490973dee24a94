// The system queries: D, DE, DV, 4, 4E, M, ME, 7, 7E, A and AE on machines that DOSBox cannot
// be: other DOS versions, DESQview, 4DOS, Windows, other processors, ANSI.SYS, another ROM.
#include <gtest/gtest.h>

#include "vok_run.h"

namespace {

using test::Pc;

using test::runOn;

TEST(DosVersion, TrueVersionFirstThenTheReportedOne) {
    struct Case {
        uint8_t major, minor;                 // reported by 30h
        std::optional<sim::Version> trueOne;  // 3306h, from DOS 5 on
        uint8_t exitCode;
        const char *major_value, *minor_value;
    };
    const Case cases[] = {
        {6, 22, std::nullopt, 62, "6", "22"},
        {3, 30, std::nullopt, 33, "3", "30"},  // before 5: no true-version call
        {7, 0, sim::Version{7, 10}, 71, "7", "10"},
        {5, 0, sim::Version{26, 0}, 4, "26", "0"},  // 260 in 8 bits
        {2, 11, std::nullopt, 21, "2", "11"},
    };
    for (const Case& c : cases) {
        Pc pc;
        pc.setDosVersion(c.major, c.minor);
        if (c.trueOne) pc.setTrueDosVersion(c.trueOne->major, c.trueOne->minor);
        runOn(pc, {.arguments = "D", .exitCode = c.exitCode, .value = c.major_value});
        runOn(pc, {.arguments = "DE", .exitCode = c.exitCode, .value = c.minor_value});
    }
    Pc pc;
    runOn(pc, {.arguments = "D /H", .exitCode = 62, .value = "6"});
    pc.setTrueDosVersion(26, 0);
    runOn(pc, {.arguments = "D /H", .exitCode = 4, .value = "1A"});
}

TEST(Desqview, VersionOrZero) {
    Pc pc;
    runOn(pc, {.arguments = "DV", .value = "0"});
    pc.setDesqview(sim::Version{2, 42});
    runOn(pc, {.arguments = "DV", .exitCode = 24, .value = "2"});
}

TEST(FourDos, VersionOrZero) {
    Pc pc;
    runOn(pc, {.arguments = "4", .value = "0"});
    pc.setFourDos(sim::Version{5, 52});
    runOn(pc, {.arguments = "4", .exitCode = 55, .value = "5"});
}

TEST(Windows, BothChecksAndTheBroadcasts) {
    struct Case {
        const char* name;
        sim::WindowsChecks checks;
        uint8_t answer;
        size_t broadcasts;
    };
    const Case cases[] = {
        {"nothing answers", {false, 0x00, 0}, 0, 0},
        {"nothing answers, 1600h gives 80h", {false, 0x80, 0}, 0, 0},
        {"enhanced mode 3.1", {false, 0x03, 0}, 1, 0},
        {"Windows/386 2.x", {false, 0xFF, 0}, 1, 0},
        {"real or standard mode: start-up and end broadcast", {true, 0x00, 0}, 1, 2},
        {"real or standard mode, 1600h 80h", {true, 0x80, 0}, 1, 2},
        {"a program refuses: no end broadcast", {true, 0x00, 1}, 1, 1},
        {"both checks answer: no broadcast", {true, 0x03, 0}, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pc pc;
        pc.setWindows(c.checks);
        runOn(pc, {.arguments = "4E", .exitCode = c.answer, .value = c.answer ? "1" : "0"});
        const auto& sent = pc.windowsBroadcasts();
        ASSERT_EQ(sent.size(), c.broadcasts);
        if (sent.empty()) continue;
        const platform::Registers& startup = sent[0];
        EXPECT_EQ(startup.ax, 0x1605);
        EXPECT_EQ(startup.bx, 0);
        EXPECT_EQ(startup.es, 0);
        EXPECT_EQ(startup.si, 0);
        EXPECT_EQ(startup.ds, 0);
        EXPECT_EQ(startup.cx, 0);
        EXPECT_EQ(startup.dx, 0x0001);
        EXPECT_EQ(startup.di, 0x0300);
        if (sent.size() < 2) continue;
        EXPECT_EQ(sent[1].ax, 0x1606);
        EXPECT_EQ(sent[1].dx, 0x0001);  // the flags again, not what the start-up's answer left
    }
}

TEST(Memory, BaseMemoryLessWhatLiesBelowThePsp) {
    // The program's PSP is at 1101h: 68 KB below it, and one more.
    Pc pc;
    runOn(pc, {.arguments = "M", .exitCode = 255, .value = "571"});
    runOn(pc, {.arguments = "ME", .exitCode = 57, .value = "571"});
    runOn(pc, {.arguments = "M /W2", .exitCode = 255, .value = "571"});  // no divisor for M
    pc.setWordAt(0x40, 0x13, 100);
    runOn(pc, {.arguments = "M", .exitCode = 31, .value = "31"});
    runOn(pc, {.arguments = "ME", .exitCode = 3, .value = "31"});
    runOn(pc, {.arguments = "M /H", .exitCode = 31, .value = "1F"});
}

TEST(Processor, CoprocessorBitAndGeneration) {
    Pc pc;
    pc.setWordAt(0x40, 0x10, 0x0061);
    runOn(pc, {.arguments = "7", .value = "0"});
    pc.setWordAt(0x40, 0x10, 0x0063);
    runOn(pc, {.arguments = "7", .exitCode = 1, .value = "1"});
    const std::pair<sim::Processor, uint8_t> generations[] = {{sim::Processor::i8086, 0},
                                                              {sim::Processor::i80186, 3},
                                                              {sim::Processor::i80286, 2},
                                                              {sim::Processor::i80386, 3}};
    for (auto [processor, code] : generations) {
        pc.setProcessor(processor);
        runOn(pc, {.arguments = "7E", .exitCode = code, .value = std::to_string(code)});
    }
}

TEST(Ansi, StatusRequestAndItsCleanUp) {
    Pc pc;
    runOn(pc, {.arguments = "A", .value = "0", .output = "\x1b[6n\b\b\b\b    "});
    pc.setAnsiLoaded(true);
    pc.queueText("k");  // a key typed before: the flush takes it with the report
    runOn(pc, {.arguments = "A", .exitCode = 1, .value = "1", .output = "\x1b[6n\b\b\b"});
}

TEST(PcModel, ModelByteAndBiosDate) {
    struct Case {
        uint8_t model;
        const char* date;
        const char* value;
    };
    const Case cases[] = {{0xFC, "01/10/84", "FC 01/10/84"}, {0x09, "12/31/99", "9  12/31/99"}};
    for (const Case& c : cases) {
        Pc pc;
        pc.byteAt(0xF000, 0xFFFE) = c.model;
        for (int i = 0; i < 8; ++i)
            pc.byteAt(0xF000, static_cast<uint16_t>(0xFFF5 + i)) = static_cast<uint8_t>(c.date[i]);
        runOn(pc, {.arguments = "AE", .exitCode = c.model, .value = c.value});
        runOn(pc, {.arguments = "AE /H",
                   .exitCode = c.model,
                   .value = c.value});  // the model is hexadecimal anyway
    }
}

}  // namespace
