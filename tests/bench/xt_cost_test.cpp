// The 8086 build's VOK.EXE run on the simulated PC gives what the host build gives on the same
// machine, and the 8088 timings cost instructions as Intel's table does.
#include "xt_cost.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "i8088_clocks.h"
#include "vok_run.h"

namespace {

// Bench lines: arithmetic, the environment's free space, a string routine.
const std::string lines[] = {"R 5", "E", "Z \"hello world\" 6"};

TEST(XtCost, ImageGivesWhatTheHostBuildGives) {
    const std::vector<uint8_t> exe = xt::readFile(VOK8086_EXE);
    for (const std::string& line : lines) {
        SCOPED_TRACE("VOK " + line);
        test::Pc host, pc;
        const sim::RunResult expected = host.vok(line);
        const xt::ImageRun run = xt::runExe(pc, exe, " " + line);
        EXPECT_TRUE(run.result.terminated);
        EXPECT_EQ(run.result.exitCode, expected.exitCode);
        EXPECT_EQ(pc.variable("VOK"), host.variable("VOK"));
        EXPECT_EQ(pc.standardOutput, host.standardOutput);
        EXPECT_EQ(pc.standardError, host.standardError);
        EXPECT_GT(run.cost.instructions, 100u);
        EXPECT_GE(run.cost.estimate, std::max(run.cost.executionUnit, run.cost.bus));
        EXPECT_LE(run.cost.estimate, run.cost.executionUnit + run.cost.bus);
    }
}

TEST(XtCost, RFiveGivesFive) {
    test::Pc pc;
    const xt::ImageRun run = xt::runExe(pc, xt::readFile(VOK8086_EXE), " R 5");
    EXPECT_TRUE(run.result.terminated);
    EXPECT_EQ(run.result.exitCode, 5);
    EXPECT_EQ(pc.variable("VOK"), "5");
}

// Clocks of single instructions: the form's clocks, the effective address, 4 per word transfer
// (which the emulator reports), 4 per byte on the bus.
TEST(XtCost, InstructionClocks) {
    struct Case {
        std::vector<uint8_t> bytes;
        i8088::Execution execution;
        uint32_t executionUnit;
        uint32_t bus;
    };
    const Case cases[] = {
        {{0x89, 0xD8}, {}, 2, 8},                                                         // mov ax, bx
        {{0x8B, 0x40, 0x04}, {.wordTransfers = 1, .dataBytes = 2}, 8 + 11 + 4, 20},       // mov ax, [bx+si+4]
        {{0x8B, 0x06, 0x34, 0x12}, {.wordTransfers = 1, .dataBytes = 2}, 8 + 6 + 4, 24},  // mov ax, [1234h]
        {{0x01, 0x03}, {.wordTransfers = 2, .dataBytes = 4}, 16 + 7 + 8, 24},             // add [bp+di], ax
        {{0x26, 0x88, 0x07}, {.dataBytes = 1}, 9 + 5 + 2, 16},                            // mov es:[bx], al
        {{0x75, 0x02}, {.taken = true}, 16, 8},                                           // jne taken
        {{0x75, 0x02}, {}, 4, 8},                                                         // jne not taken
        {{0xF3, 0xA5},
         {.repetitions = 10, .wordTransfers = 20, .dataBytes = 40},
         9 + 170 + 80,
         168},                                                                   // rep movsw
        {{0xD3, 0xE0}, {.shiftCount = 3}, 8 + 12, 8},                            // shl ax, cl
        {{0xE8, 0x00, 0x10}, {.wordTransfers = 1, .dataBytes = 2}, 19 + 4, 20},  // call near
        {{0xCD, 0x21}, {.wordTransfers = 5, .dataBytes = 10}, 51 + 20, 48},      // int 21h
        {{0xF7, 0xF3}, {}, 153, 8},                                              // div bx
    };
    csh capstone;
    ASSERT_EQ(cs_open(CS_ARCH_X86, CS_MODE_16, &capstone), CS_ERR_OK);
    cs_option(capstone, CS_OPT_DETAIL, CS_OPT_ON);
    for (const Case& c : cases) {
        cs_insn* insn = nullptr;
        ASSERT_EQ(cs_disasm(capstone, c.bytes.data(), c.bytes.size(), 0x100, 1, &insn), 1u);
        SCOPED_TRACE(std::string(insn->mnemonic) + " " + insn->op_str);
        const i8088::Clocks clocks = i8088::clocks(*insn, c.execution);
        EXPECT_EQ(clocks.executionUnit, c.executionUnit);
        EXPECT_EQ(clocks.bus, c.bus);
        EXPECT_EQ(clocks.estimate(), std::max(c.executionUnit, c.bus));
        cs_free(insn, 1);
    }
    cs_close(&capstone);
}

}  // namespace
