// What a batch line costs VOK on a 4.77 MHz 8088 (IBM PC, XT):
//   xt_cost VOK.EXE [--compare OTHER.EXE] [--trace] [ARGUMENTS...]
// runs the 8086 build's VOK.EXE on the simulated PC for each ARGUMENTS (one command line after
// "VOK", default "R 5"; no banner, as a batch file that has run VOK before sees it) and prints
// the instructions it executes, their clocks by Intel's 8086/8088 timing table, the bus's
// clocks, and the estimate in clocks and milliseconds (xt_cost.h and i8088_clocks.h say how).
// DOS's and the BIOS's own work inside the interrupts, and DOS's loading of the program, are
// not in the figures. With --compare, the instructions another build of VOK.EXE (the 386 one)
// executes for the same line, for comparison only. With --trace, every instruction of VOK.EXE's
// runs goes to standard error with its clocks: where a line's time goes.
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "xt_cost.h"

namespace {

std::string grouped(uint64_t n) {
    std::string digits = std::to_string(n), text;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
        text += digits[i];
    }
    return text;
}

xt::ImageRun runLine(const std::vector<uint8_t>& exe, const std::string& arguments, std::string& outcome,
                     std::FILE* trace = nullptr) {
    sim::Machine machine;
    machine.setEnvironment({"COMSPEC=C:\\COMMAND.COM", "v$$=0"});
    xt::ImageRun run = xt::runExe(machine, exe, " " + arguments, trace);
    outcome = run.result.terminated ? "exit " + std::to_string(run.result.exitCode) : "did not terminate";
    std::optional<std::string> value = machine.variable("VOK");
    outcome += value ? ", VOK=" + *value : ", no VOK";
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args[0].rfind("--", 0) == 0) {
        std::fprintf(stderr, "usage: xt_cost VOK.EXE [--compare OTHER.EXE] [--trace] [ARGUMENTS...]\n");
        return 2;
    }
    try {
        const std::vector<uint8_t> exe = xt::readFile(args[0]);
        std::vector<uint8_t> other;
        std::vector<std::string> lines;
        std::FILE* trace = nullptr;
        for (size_t i = 1; i < args.size(); ++i) {
            if (args[i] == "--compare" && i + 1 < args.size()) {
                other = xt::readFile(args[++i]);
            } else if (args[i] == "--trace") {
                trace = stderr;
            } else {
                lines.push_back(args[i]);
            }
        }
        if (lines.empty()) lines.push_back("R 5");
        std::printf("On a 4.77 MHz 8088, VOK's own instructions (not DOS's or the BIOS's, not the load):\n");
        std::printf("%-28s %12s %12s %12s %12s %9s%s\n", "line", "instructions", "EU clocks", "bus clocks",
                    "estimate", "ms", other.empty() ? "" : "  other build's instructions");
        for (const std::string& line : lines) {
            std::string outcome, otherOutcome;
            const xt::Cost cost = runLine(exe, line, outcome, trace).cost;
            std::string comparison;
            if (!other.empty()) {
                comparison = "  " + grouped(runLine(other, line, otherOutcome).cost.instructions);
                if (otherOutcome != outcome) comparison += " (" + otherOutcome + ")";
            }
            std::printf("%-28s %12s %12s %12s %12s %9.1f%s  (%s)\n", ("VOK " + line).c_str(),
                        grouped(cost.instructions).c_str(), grouped(cost.executionUnit).c_str(),
                        grouped(cost.bus).c_str(), grouped(cost.estimate).c_str(), cost.milliseconds(),
                        comparison.c_str(), outcome.c_str());
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "xt_cost: %s\n", e.what());
        return 1;
    }
    return 0;
}
