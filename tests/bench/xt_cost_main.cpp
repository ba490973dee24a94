// What a batch line costs VOK on a 4.77 MHz 8088 (IBM PC, XT):
//   xt_cost VOK.EXE [--compare OTHER.EXE] [--trace] [--by-function VOK.ELF] [ARGUMENTS...]
// runs the 8086 build's VOK.EXE on the simulated PC for each ARGUMENTS (one command line after
// "VOK", default "R 5"; no banner, as a batch file that has run VOK before sees it) and prints
// the instructions it executes, their clocks by Intel's 8086/8088 timing table, the bus's
// clocks, and the estimate in clocks and milliseconds (xt_cost.h and i8088_clocks.h say how).
// DOS's and the BIOS's own work inside the interrupts, and DOS's loading of the program, are
// not in the figures. With --compare, the instructions another build of VOK.EXE (the 386 one)
// executes for the same line, for comparison only. With --trace, every instruction of VOK.EXE's
// runs goes to standard error with its clocks; with --by-function and the linked ELF file of the
// same VOK.EXE, each line's instructions and clocks by function: where a line's time goes.
#include <cxxabi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "elf_image.h"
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

std::string demangled(const std::string& name) {
    int status = 0;
    char* text = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status);
    std::string result = status == 0 ? text : name;
    std::free(text);
    return result;
}

void traceInstruction(const xt::Executed& e) {
    std::fprintf(stderr, "%04X %-8s %-32s EU %5u  bus %5u", e.offset, e.instruction.mnemonic,
                 e.instruction.op_str, e.clocks.executionUnit, e.clocks.bus);
    if (e.repetitions) std::fprintf(stderr, "  x%u", e.repetitions);
    std::fprintf(stderr, "\n");
}

// Instructions and estimated clocks by function, most clocks first.
struct Profile {
    const elf_image::Image& image;
    std::map<std::string, std::pair<uint64_t, uint64_t>> functions;
    void add(const xt::Executed& e) {
        std::string name = image.describe(e.offset);
        name = name.substr(0, name.find("+0x"));
        auto& [instructions, clocks] = functions[name];
        ++instructions;
        clocks += e.clocks.estimate();
    }
    void print() const {
        std::vector<std::pair<std::string, std::pair<uint64_t, uint64_t>>> rows(functions.begin(),
                                                                                functions.end());
        std::sort(rows.begin(), rows.end(),
                  [](auto& a, auto& b) { return a.second.second > b.second.second; });
        for (const auto& [name, figures] : rows)
            std::printf("    %8s %10s  %s\n", grouped(figures.first).c_str(), grouped(figures.second).c_str(),
                        demangled(name).c_str());
    }
};

xt::ImageRun runLine(const std::vector<uint8_t>& exe, const std::string& arguments, std::string& outcome,
                     const xt::Observer& observe = nullptr) {
    sim::Machine machine;
    machine.setEnvironment({"COMSPEC=C:\\COMMAND.COM", "v$$=0"});
    xt::ImageRun run = xt::runExe(machine, exe, " " + arguments, observe);
    outcome = run.result.terminated ? "exit " + std::to_string(run.result.exitCode) : "did not terminate";
    std::optional<std::string> value = machine.variable("VOK");
    outcome += value ? ", VOK=" + *value : ", no VOK";
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args[0].rfind("--", 0) == 0) {
        std::fprintf(stderr,
                     "usage: xt_cost VOK.EXE [--compare OTHER.EXE] [--trace] [--by-function VOK.ELF] "
                     "[ARGUMENTS...]\n");
        return 2;
    }
    try {
        const std::vector<uint8_t> exe = xt::readFile(args[0]);
        std::vector<uint8_t> other;
        std::vector<std::string> lines;
        bool trace = false;
        std::optional<elf_image::Image> symbols;
        for (size_t i = 1; i < args.size(); ++i) {
            if (args[i] == "--compare" && i + 1 < args.size()) {
                other = xt::readFile(args[++i]);
            } else if (args[i] == "--trace") {
                trace = true;
            } else if (args[i] == "--by-function" && i + 1 < args.size()) {
                std::string error;
                symbols = elf_image::read(args[++i], error);
                if (!symbols) throw std::runtime_error(error);
                // the linker script's symbols (__stack_size, __bss_start ...) name no code
                std::erase_if(symbols->symbols, [](const elf_image::Symbol& s) {
                    return s.name.rfind("__", 0) == 0 && s.name.rfind("__mspabi_", 0) != 0;
                });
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
            std::optional<Profile> profile;
            if (symbols) profile.emplace(Profile{*symbols, {}});
            auto observe = [&](const xt::Executed& e) {
                if (trace) traceInstruction(e);
                if (profile) profile->add(e);
            };
            const xt::Cost cost = runLine(exe, line, outcome, observe).cost;
            std::string comparison;
            if (!other.empty()) {
                comparison = "  " + grouped(runLine(other, line, otherOutcome).cost.instructions);
                if (otherOutcome != outcome) comparison += " (" + otherOutcome + ")";
            }
            std::printf("%-28s %12s %12s %12s %12s %9.1f%s  (%s)\n", ("VOK " + line).c_str(),
                        grouped(cost.instructions).c_str(), grouped(cost.executionUnit).c_str(),
                        grouped(cost.bus).c_str(), grouped(cost.estimate).c_str(), cost.milliseconds(),
                        comparison.c_str(), outcome.c_str());
            if (profile) profile->print();
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "xt_cost: %s\n", e.what());
        return 1;
    }
    return 0;
}
