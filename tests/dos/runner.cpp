// dos_runner: the real VOK.EXE in headless DOSBox, under DOSBox's own DOS or under FreeDOS
// booted from a diskette image.
//
//   dos_runner --dosbox PATH --dos-dir DIR [--freedos IMAGE] --scenarios FILE [--scenarios ...]
//              [--examples DIR] [--work DIR] [--keep] [--timeout S]
//       Boots once for every scenario of the FILEs, in order (format: see scenarios.txt), that
//       is for this DOS, then prints PASS or FAIL with the differences for each, and "N passed,
//       M failed". A scenario's batch: names a batch file of DIR. Exits 77 (skipped) when the
//       FreeDOS image is missing.
//   dos_runner --dosbox PATH --dos-dir DIR [--freedos IMAGE] [--set NAME=value]... [--screen]
//              --run "VOK R 5 /Vx" [--run ...]... | --batch FILE.BAT [ARG...] [--type TEXT]
//       Runs command lines one after the other in one session (the word VOK may be left
//       out) and shows their output, exit code and the variables they changed; or runs a batch
//       file (stored with CR LF line ends) with its arguments, the keys of TEXT (with escapes:
//       \r is Enter, \x1B Esc) queued, and shows the screen, ERRORLEVEL and the variables
//       afterwards.
//
// Each command line runs through CAPTURE.COM, which records standard output and error, the
// exit code, the text screen and the parent's environment room; "SET > NAME.ENV" before and
// "SET >> NAME.ENV" after, with a line between them, show the environment as the batch file
// sees it (one file, not two: every file takes 512 bytes at least on the FreeDOS diskette).
//
// The session (dos_session.h) boots the DOS and brings the work directory's files back; the
// scenarios are read, written into RUN.BAT, read back and compared by scenario_file.h,
// batch_writer.h, outcome.h and comparison.h.
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "batch_writer.h"
#include "comparison.h"
#include "dos_session.h"
#include "outcome.h"
#include "scenario_file.h"
#include "scenario_text.h"

using namespace dos_session;
using namespace scenarios;

namespace {

constexpr int skippedExitCode = 77;

struct Options : SessionOptions {
    std::vector<fs::path> scenarios;
    std::optional<fs::path> examples;
    std::vector<std::string> runs;
    std::vector<std::string> sets;
    std::optional<fs::path> batch;
    std::vector<std::string> batchArgs;
    std::string typed;
    bool screen = false;
};

// --- Modes ---------------------------------------------------------------------------------------------

int runScenarios(const Options& options) {
    Dos dos = dosOf(options);
    std::vector<Scenario> all;
    for (const fs::path& file : options.scenarios)
        readScenarios(file, options.dosDir, options.examples, all);
    std::vector<Scenario> scenarios = scenariosFor(all, dos);
    modelBanner(scenarios, dos);
    Readiness readiness = checkTools(options);
    if (readiness == Readiness::missingImage) return skippedExitCode;
    if (readiness != Readiness::ready) return 2;
    fs::path work = prepareWork(options.work, options.dosDir);
    copyPrograms(options.dosDir, work);
    prepareFiles(work, scenarios);
    writeBatchFiles(work, "", scenarios, true);

    SessionResult session = runSession(options, work);
    if (!session.started) {
        std::cout << "cannot start DOSBox\n";
        return 2;
    }
    std::string problem = sessionProblem(options, session, work);
    if (session.status == 127) {
        std::cout << problem;
        return 2;
    }

    int passed = 0;
    int failed = 0;
    for (const Scenario& s : scenarios) {
        Outcome helper = s.helper ? readOutcome(work, helperFile(s)) : Outcome{};
        Outcome outcome =
            s.batch.empty() ? readOutcome(work, s.file, s.secondary, s.saveScreen) : readBatchOutcome(work, s);
        std::vector<std::string> problems = compare(s, outcome, helper);
        if (problems.empty()) {
            std::cout << "PASS " << s.name << "\n";
            ++passed;
        } else {
            std::cout << "FAIL " << s.name << "\n";
            for (const std::string& problem : problems)
                std::cout << "    " << problem << "\n";
            ++failed;
        }
    }
    std::cout << problem;
    std::printf("%s: boot and %zu scenarios in %.2f s (%zu are for the other DOS only)\n", dosLabel(dos),
                scenarios.size(), session.seconds, all.size() - scenarios.size());
    std::cout << passed << " passed, " << failed << " failed\n";
    bool success = problem.empty() && failed == 0;
    finishWork(work, options, success);
    return success ? 0 : 1;
}

std::string withProgram(const std::string& commandLine) {
    std::string text = trim(commandLine);
    std::string first = upper(text.substr(0, text.find_first_of(" \t")));
    if (first == "VOK" || first == "VOK.EXE" || first.find('.') != std::string::npos) return text;
    return "VOK " + text;
}

void printScreen(const Outcome& outcome) {
    int last = 24;
    while (last >= 0 && trim(screenRow(outcome, last)).empty())
        --last;
    for (int row = 0; row <= last; ++row) {
        std::string text = screenRow(outcome, row);
        text.erase(text.find_last_not_of(' ') + 1);
        std::printf("  %2d|%s\n", row, text.c_str());
    }
}

// Command lines one after the other in one session, with what a batch file would see.
int runInteractive(const Options& options) {
    if (checkTools(options) != Readiness::ready) return 2;
    fs::path work = prepareWork(options.work, options.dosDir);
    copyPrograms(options.dosDir, work);
    std::string prologue;
    for (const std::string& assignment : options.sets) {
        checkSetValue(assignment);
        prologue += "SET " + batchEscape(assignment) + "\r\n";
    }
    std::vector<Scenario> runs;
    if (options.batch) {
        Scenario s;
        s.file = "B001";
        s.batch = upper(options.batch->filename().string());
        if (!isDosFileName(s.batch) || s.batch == "RUN.BAT" || s.batch == errorLevelBatch) s.batch = "USER.BAT";
        bool found = false;
        std::string text = readFile(*options.batch, &found);
        if (!found) throw FileError{"cannot read " + options.batch->string()};
        s.batchText = withDosLineEnds(text);
        for (const std::string& arg : options.batchArgs)
            s.args += (s.args.empty() ? "" : " ") + arg;
        if (s.args.find_first_of("<>|") != std::string::npos)
            throw FileError{"< > | in the batch file's arguments would be redirections"};
        for (unsigned char c : unescape(options.typed))
            s.keys.push_back(c);
        if (s.keys.size() > maxBatchKeys) throw FileError{"--type: at most 8 keys"};
        s.saveScreen = true;
        s.exitGiven = true;
        runs.push_back(s);
    }
    for (const std::string& commandLine : options.runs) {
        Scenario s;
        char file[8];
        std::snprintf(file, sizeof file, "R%03zu", runs.size() + 1);
        s.file = file;
        s.name = commandLine;
        setCommandLine(s, withProgram(commandLine), options.dosDir);
        if (options.screen) {
            s.cls = 0x07;
            s.saveScreen = true;
        }
        runs.push_back(s);
    }
    writeBatchFiles(work, prologue, runs, false);

    SessionResult session = runSession(options, work);
    if (!session.started) return 2;
    std::string problem = sessionProblem(options, session, work);
    bool completed = problem.empty();
    std::cout << problem;
    auto printChanges = [](const Outcome& outcome) {
        auto changes = environmentChanges(outcome);
        std::cout << "  variables:";
        if (changes.empty()) std::cout << " none changed";
        for (const std::string& change : changes)
            std::cout << " " << show(change);
        std::cout << "\n";
    };
    for (const Scenario& s : runs) {
        if (!s.batch.empty()) {
            Outcome outcome = readBatchOutcome(work, s);
            std::cout << "CALL " << options.batch->filename().string() << (s.args.empty() ? "" : " " + s.args)
                      << "\n";
            if (outcome.present) {
                printScreen(outcome);
                std::cout << "  ERRORLEVEL "
                          << (outcome.errorLevel ? std::to_string(*outcome.errorLevel) : "unknown") << "\n";
                printChanges(outcome);
            }
            continue;
        }
        Outcome outcome = readOutcome(work, s.file, false, s.saveScreen);
        std::cout << s.run << "\n";
        if (!outcome.present) {
            std::cout << "  (no result)\n";
            continue;
        }
        if (field(outcome, "exec") != "ok") {
            std::cout << "  EXEC failed: " << field(outcome, "exec") << "\n";
            continue;
        }
        std::cout << "  stdout: " << show(outcome.out) << "\n";
        std::cout << "  stderr: " << show(outcome.err) << "\n";
        std::cout << "  exit code (ERRORLEVEL): " << field(outcome, "exit") << "\n";
        printChanges(outcome);
        std::cout << "  environment before the run: " << field(outcome, "envsize") << " bytes, "
                  << field(outcome, "envfree") << " free\n";
        if (options.screen) printScreen(outcome);
    }
    std::printf("%s: %.2f s\n", dosLabel(dosOf(options)), session.seconds);
    finishWork(work, options, completed);
    return completed ? 0 : 1;
}

const char* const usage =
    "usage: dos_runner --dosbox PATH --dos-dir DIR (--scenarios FILE)... [--examples DIR]\n"
    "                  [--work DIR] [--keep]\n"
    "       dos_runner --dosbox PATH --dos-dir DIR [--set NAME=value]... [--screen]\n"
    "                  [--work DIR] [--keep] (--run \"VOK args\")... |\n"
    "                  --batch FILE.BAT [ARG...] [--type TEXT]\n"
    "       --freedos IMAGE    boot this FreeDOS diskette instead of DOSBox's own DOS\n"
    "       --timeout SECONDS  stop DOSBox after this long (default 120)\n";

bool runnerOption(Options& options, const std::string& option, Arguments& args) {
    if (option == "--scenarios") {
        options.scenarios.push_back(args.value());
    } else if (option == "--examples") {
        options.examples = args.value();
    } else if (option == "--type") {
        options.typed = args.value();
    } else if (option == "--run") {
        if (!args.nextIs("--batch")) options.runs.push_back(args.value());  // "--run --batch FILE"
    } else if (option == "--batch") {
        options.batch = args.value();
        while (args.nextIsPlainWord()) options.batchArgs.push_back(args.value());
    } else if (option == "--set") {
        options.sets.push_back(args.value());
    } else if (option == "--screen") {
        options.screen = true;
    } else {
        return false;
    }
    return true;
}

}  // namespace

// Two modes: the scenarios of the files, or command lines (or a batch file) shown as a batch
// file would see them.
int main(int argc, char** argv) {
    Options options;
    auto interactive = [&] { return !options.runs.empty() || options.batch.has_value(); };
    return toolMain(argc, argv,
                    {.name = "dos_runner",
                     .usage = usage,
                     .session = options,
                     .option = [&](const std::string& option, Arguments& args) {
                         return runnerOption(options, option, args);
                     },
                     .complete = [&] { return interactive() != !options.scenarios.empty(); },
                     .run = [&] { return interactive() ? runInteractive(options) : runScenarios(options); }});
}
