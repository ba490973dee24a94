// The system queries: D, DE, DV, 4, 4E, M, ME, 7, 7E, A and AE on machines that DOSBox cannot
// be: other DOS versions, DESQview, 4DOS, Windows, other processors, ANSI.SYS, another ROM.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "vok_run.h"

namespace {

using test::Pc;

using test::runOn;

TEST(DosVersion, TrueVersionFirstThenTheReportedOne) {
    // D and DE on a DOS reporting major.minor (30h), and from DOS 5 on maybe a true version
    // (3306h) as well.
    std::vector<test::RunCase> cases;
    auto version = [&](uint8_t major, uint8_t minor, std::optional<sim::Version> trueOne, uint8_t exitCode,
                       const char* majorValue, const char* minorValue) {
        auto dos = [=](Pc& pc) {
            pc.setDosVersion(major, minor);
            if (trueOne) pc.setTrueDosVersion(trueOne->major, trueOne->minor);
        };
        cases.push_back({.arguments = "D", .setUp = dos, .exitCode = exitCode, .value = majorValue});
        cases.push_back({.arguments = "DE", .setUp = dos, .exitCode = exitCode, .value = minorValue});
    };
    version(6, 22, std::nullopt, 62, "6", "22");
    version(3, 30, std::nullopt, 33, "3", "30");  // before 5: no true-version call
    version(7, 0, sim::Version{7, 10}, 71, "7", "10");
    version(5, 0, sim::Version{26, 0}, 4, "26", "0");  // 260 in 8 bits
    version(2, 11, std::nullopt, 21, "2", "11");
    test::expectRuns(cases);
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
    // What the two checks answer, and the broadcasts 4E sends then.
    auto windows = [](const char* name, sim::WindowsChecks checks, uint8_t answer, size_t broadcasts) {
        return test::RunCase{
            .arguments = "4E",
            .name = name,
            .setUp = [checks](Pc& pc) { pc.setWindows(checks); },
            .exitCode = answer,
            .value = answer ? "1" : "0",
            .check =
                [broadcasts](Pc& pc, const sim::RunResult&) {
                    const auto& sent = pc.windowsBroadcasts();
                    ASSERT_EQ(sent.size(), broadcasts);
                    if (sent.empty()) return;
                    const platform::Registers& startup = sent[0];
                    EXPECT_EQ(startup.ax, 0x1605);
                    EXPECT_EQ(startup.bx, 0);
                    EXPECT_EQ(startup.es, 0);
                    EXPECT_EQ(startup.si, 0);
                    EXPECT_EQ(startup.ds, 0);
                    EXPECT_EQ(startup.cx, 0);
                    EXPECT_EQ(startup.dx, 0x0001);
                    EXPECT_EQ(startup.di, 0x0300);
                    if (sent.size() < 2) return;
                    EXPECT_EQ(sent[1].ax, 0x1606);
                    EXPECT_EQ(sent[1].dx, 0x0001);  // the flags again, not what the start-up's answer left
                }};
    };
    test::expectRuns({
        windows("nothing answers", {false, 0x00, 0}, 0, 0),
        windows("nothing answers, 1600h gives 80h", {false, 0x80, 0}, 0, 0),
        windows("enhanced mode 3.1", {false, 0x03, 0}, 1, 0),
        windows("Windows/386 2.x", {false, 0xFF, 0}, 1, 0),
        windows("real or standard mode: start-up and end broadcast", {true, 0x00, 0}, 1, 2),
        windows("real or standard mode, 1600h 80h", {true, 0x80, 0}, 1, 2),
        windows("a program refuses: no end broadcast", {true, 0x00, 1}, 1, 1),
        windows("both checks answer: no broadcast", {true, 0x03, 0}, 1, 0),
    });
}

TEST(Memory, BaseMemoryLessWhatLiesBelowThePsp) {
    // The program's PSP is at 1101h: 68 KB below it, and one more.
    Pc pc;
    // 640 KB less 69 gives 571. The exit code is capped at 255 rather than cut to its low 8 bits,
    // which would give 59.
    runOn(pc, {.arguments = "M", .exitCode = 255, .value = "571"});
    // ME divides only the exit code by ten, 571 / 10 = 57, and leaves the text alone.
    runOn(pc, {.arguments = "ME", .exitCode = 57, .value = "571"});
    runOn(pc, {.arguments = "M /W2", .exitCode = 255, .value = "571"});  // no divisor for M
    // The BIOS keeps the base memory size in KB in this word, so 100 - 69 leaves 31.
    pc.setWordAt(0x40, 0x13, 100);
    runOn(pc, {.arguments = "M", .exitCode = 31, .value = "31"});
    runOn(pc, {.arguments = "ME", .exitCode = 3, .value = "31"});
    runOn(pc, {.arguments = "M /H", .exitCode = 31, .value = "1F"});
}

TEST(Processor, CoprocessorBitAndGeneration) {
    Pc pc;
    pc.setWordAt(0x40, 0x10, 0x0061);
    runOn(pc, {.arguments = "7", .value = "0"});
    // 61h and 63h differ only in bit 1, the coprocessor bit of the BIOS equipment word.
    pc.setWordAt(0x40, 0x10, 0x0063);
    runOn(pc, {.arguments = "7", .exitCode = 1, .value = "1"});
    // The 80186 shares code 3 with the 80386, so that answer alone does not tell the two apart.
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
    // Without ANSI.SYS the four characters of the request land on the screen, so four backspaces
    // and four blanks wipe them out.
    runOn(pc, {.arguments = "A", .value = "0", .output = "\x1b[6n\b\b\b\b    "});
    pc.setAnsiLoaded(true);
    pc.queueText("k");  // a key typed before: the flush takes it with the report
    runOn(pc, {.arguments = "A", .exitCode = 1, .value = "1", .output = "\x1b[6n\b\b\b"});
}

TEST(PcModel, ModelByteAndBiosDate) {
    // The ROM's model byte and date; the model is hexadecimal anyway, /H or not.
    std::vector<test::RunCase> cases;
    for (auto [model, date, value] :
         {std::tuple<uint8_t, const char*, const char*>{0xFC, "01/10/84", "FC 01/10/84"},
          {0x09, "12/31/99", "9  12/31/99"}}) {
        auto rom = [model = model, date = std::string(date)](Pc& pc) {
            pc.byteAt(0xF000, 0xFFFE) = model;
            for (int i = 0; i < 8; ++i)
                pc.byteAt(0xF000, static_cast<uint16_t>(0xFFF5 + i)) = static_cast<uint8_t>(date[i]);
        };
        for (const char* arguments : {"AE", "AE /H"})
            cases.push_back({.arguments = arguments, .setUp = rom, .exitCode = model, .value = value});
    }
    test::expectRuns(cases);
}

}  // namespace
