// dos_runner: the real VOK.EXE in headless DOSBox, under DOSBox's own DOS or under FreeDOS
// booted from a diskette image, or that FreeDOS on QEMU's PC.
//
//   dos_runner --dosbox PATH --dos-dir DIR [--freedos IMAGE [--qemu PATH]] --scenarios FILE ...
//              [--examples DIR] [--work DIR] [--keep] [--timeout S]
//       Boots once for every scenario of the FILEs, in order (format: see scenarios.txt), that
//       is for this DOS (on QEMU once for each machine, in boots of about 40 scenarios side by
//       side), then prints PASS or FAIL with the differences for each, and "N passed, M
//       failed". A scenario's batch: names a batch file of DIR. Exits 77 (skipped) when the
//       FreeDOS image is missing.
//   dos_runner --dosbox PATH --dos-dir DIR [--freedos IMAGE] [--set NAME=value]... [--screen]
//              [--file HOST[=DOSNAME]]... (--run "VOK R 5 /Vx" | --dos LINE |
//              --batch FILE.BAT [ARG...]) [--type TEXT] ...
//       Runs VOK command lines (the word VOK may be left out), DOS command lines and batch
//       files (stored with CR LF line ends) one after the other in one session, with the keys
//       of TEXT (with escapes: \r is Enter, \x1B Esc) typed for the run before it, after the
//       files were copied in; shows a command line's output, exit code and the variables it
//       changed, and for a DOS line or a batch file the screen, ERRORLEVEL and the variables.
//       A run still going when DOSBox is stopped shows the screen as it stood (the hang watch
//       of CAPTURE -w writes it), and a command line its output so far.
//
// Each command line runs through CAPTURE.COM, which records standard output and error, the
// exit code, the text screen and the parent's environment room; "SET > NAME.ENV" before and
// "SET >> NAME.ENV" after, with a line between them, show the environment as the batch file
// sees it (one file, not two: every file takes 512 bytes at least on the FreeDOS diskette).
//
// The session (dos_session.h) boots the DOS and brings the work directory's files back; the
// scenarios are read, written into RUN.BAT, read back and compared by scenario_file.h,
// batch_writer.h, outcome.h and comparison.h.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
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
constexpr size_t scenariosPerQemuBoot = 40;
// The scenarios' FreeDOS diskette: a label of all the eleven characters a label can have.
const std::string scenarioDiskLabel = "ABCDEFGHIJK";

// One run of the interactive mode: a VOK command line, any DOS command line (a line of a batch
// file of its own) or a batch file, with the keys typed for it.
struct Run {
    enum class Kind { vok, dos, batch } kind;
    std::string text;               // the command line, or the batch file's path
    std::vector<std::string> args;  // a batch file's arguments
    std::optional<std::string> typed;
};

struct Options : SessionOptions {
    std::vector<fs::path> scenarios;
    std::optional<fs::path> examples;
    std::vector<Run> runs;
    std::optional<std::string> typedFirst;  // --type before any run: for the first one
    std::vector<std::string> sets;
    std::vector<std::string> files;  // HOST[=DOSNAME]
    bool screen = false;
};

// --- Modes ---------------------------------------------------------------------------------------------

// One boot: its scenarios' outcomes compared, PASS or FAIL written for each.
struct Boot {
    std::vector<Scenario> scenarios;
    fs::path work;
    std::ostringstream report;
    std::string problem;  // the session's, empty when there is none
    int passed = 0, failed = 0;
    bool notStarted = false;
};

std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string word; in >> word;)
        out.push_back(word);
    return out;
}

void runBoot(const Options& options, Boot& boot) {
    std::vector<Scenario>& scenarios = boot.scenarios;
    const fs::path& work = boot.work;
    std::ostream& out = boot.report;
    Dos dos = dosOf(options);
    modelBanner(scenarios, dos);
    for (Scenario& s : scenarios)
        s.marked = dos == Dos::qemu;
    copyPrograms(options, work);
    prepareFiles(work, scenarios);
    writeBatchFiles(work, "", scenarios, true);
    SessionOptions session = options;
    session.diskLabel = scenarioDiskLabel;
    if (dos == Dos::qemu) session.machine = words(scenarios.front().machine);
    for (const Scenario& s : scenarios)
        for (const auto& [milliseconds, key] : s.typed)
            session.typedKeys.push_back({s.file, milliseconds, key});

    SessionResult result = runSession(session, work);
    boot.notStarted = !result.started || result.status == 127;
    boot.problem = result.started ? sessionProblem(session, result, work)
                                  : std::string("cannot start ") + (dos == Dos::qemu ? "QEMU" : "DOSBox") + "\n";
    if (boot.notStarted) return;
    std::istringstream resets(readFile(work / "resets.txt"));  // a line for each restart, in order
    for (const Scenario& s : scenarios) {
        Outcome helper = s.helper ? readOutcome(work, helperFile(s)) : Outcome{};
        Outcome outcome =
            s.batch.empty() ? readOutcome(work, s.file, s.secondary, s.saveScreen) : readBatchOutcome(work, s);
        if (s.restart) {
            outcome.restartText = readFile(work / restartFile(s));
            readFile(work / bootedFile(s), &outcome.booted);
            std::getline(resets, outcome.bootFlag);
        }
        std::vector<std::string> problems = compare(s, outcome, helper);
        if (problems.empty()) {
            out << "PASS " << s.name << "\n";
            ++boot.passed;
        } else {
            out << "FAIL " << s.name << "\n";
            for (const std::string& problem : problems)
                out << "    " << problem << "\n";
            ++boot.failed;
        }
    }
    std::string machine = session.machine.empty() ? "" : " (" + scenarios.front().machine + ")";
    char line[160];
    std::snprintf(line, sizeof line, "%s%s: boot and %zu scenarios in %.2f s\n", dosLabel(dos), machine.c_str(),
                  scenarios.size(), result.seconds);
    out << line;
}

// One boot for each machine the scenarios ask for (QEMU's options; one for DOSBox), in the
// order of their first scenarios.
int runScenarios(const Options& options) {
    Dos dos = dosOf(options);
    std::vector<Scenario> all;
    for (const fs::path& file : options.scenarios)
        readScenarios(file, options.dosDir, options.examples, all);
    std::vector<Scenario> scenarios = scenariosFor(all, dos);
    Readiness readiness = checkTools(options);
    if (readiness == Readiness::missingImage) return skippedExitCode;
    if (readiness != Readiness::ready) return 2;
    fs::path work = prepareWork(options.work, options.dosDir);

    // On QEMU the diskette's directory grows with every scenario and DOS searches it for every
    // file it makes: a new boot starts at a section of the scenario files once this one holds
    // enough, and the boots run side by side.
    std::vector<Boot> boots;
    std::vector<std::string> machines;
    auto machineOf = [dos](const Scenario& s) { return dos == Dos::qemu ? s.machine : ""; };
    for (const Scenario& s : scenarios)
        if (std::find(machines.begin(), machines.end(), machineOf(s)) == machines.end()) machines.push_back(machineOf(s));
    for (const std::string& machine : machines) {
        boots.emplace_back();
        for (const Scenario& s : scenarios) {
            if (machineOf(s) != machine) continue;
            if (dos == Dos::qemu && s.sectionStart && boots.back().scenarios.size() >= scenariosPerQemuBoot)
                boots.emplace_back();
            boots.back().scenarios.push_back(s);
        }
    }
    for (size_t b = 0; b < boots.size(); ++b) {
        boots[b].work = b == 0 ? work : work / ("boot-" + std::to_string(b + 1));
        fs::create_directories(boots[b].work);
    }
    std::atomic<size_t> nextBoot{0};
    // A boot's error (a file it cannot read after a time-out) is its problem, not the end of the
    // process: the other boots still report.
    auto worker = [&] {
        for (size_t b; (b = nextBoot++) < boots.size();) {
            try {
                runBoot(options, boots[b]);
            } catch (const FileError& error) {
                boots[b].problem += boots[b].work.filename().string() + ": " + error.message + "\n";
            } catch (const fs::filesystem_error& error) {
                boots[b].problem += boots[b].work.filename().string() + ": " + error.what() + "\n";
            }
        }
    };
    unsigned workers = dos == Dos::qemu ? std::max(2u, std::thread::hardware_concurrency() / 2) : 1;
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < workers && i < boots.size(); ++i)
        threads.emplace_back(worker);
    for (std::thread& thread : threads)
        thread.join();

    int passed = 0;
    int failed = 0;
    std::string problems;
    for (Boot& boot : boots) {
        std::cout << boot.report.str();
        if (boot.notStarted) {
            std::cout << boot.problem;
            return 2;
        }
        problems += boot.problem;
        passed += boot.passed;
        failed += boot.failed;
    }
    std::cout << problems;
    std::printf("%zu scenarios are for another DOS only\n", all.size() - scenarios.size());
    std::cout << passed << " passed, " << failed << " failed\n";
    bool success = problems.empty() && failed == 0;
    finishWork(work, options, success);
    return success ? 0 : 1;
}

// Typed keys: the BIOS buffer holds the first ones before the run; a command line's CAPTURE
// types the rest during it, one every half second from the first second on.
constexpr int laterKeyStart = 18;
constexpr int laterKeySpacing = 9;
// A run that has not ended after this many ticks has its screen written for the time-out, and
// again every 2 seconds (the hang watch).
constexpr int hangScreenTicks = 91;

std::string withProgram(const std::string& commandLine) {
    std::string text = trim(commandLine);
    std::string first = upper(text.substr(0, text.find_first_of(" \t")));
    if (first == "VOK" || first == "VOK.EXE" || first.find('.') != std::string::npos) return text;
    return "VOK " + text;
}

void printScreen(const std::string& screen) {
    Outcome outcome;
    outcome.screen = screen;
    int last = 24;
    while (last >= 0 && trim(screenRow(outcome, last)).empty())
        --last;
    for (int row = 0; row <= last; ++row) {
        std::string text = screenRow(outcome, row);
        text.erase(text.find_last_not_of(' ') + 1);
        std::printf("  %2d|%s\n", row, text.c_str());
    }
}

// The key words of --type TEXT: each character with scan code 0.
std::vector<unsigned> typedKeys(const Run& run) {
    std::vector<unsigned> keys;
    if (run.typed)
        for (unsigned char c : unescape(*run.typed))
            keys.push_back(c);
    size_t limit = maxQueuedKeys + (run.kind == Run::Kind::vok ? maxLaterKeys : 0);
    if (keys.size() > limit)
        throw FileError{"--type: at most " + std::to_string(limit) + " keys for " +
                        (run.kind == Run::Kind::vok ? "a command line" : "a DOS line or a batch file")};
    return keys;
}

// A DOS line or a batch file as a batch scenario; a batch file keeps its name where it can.
Scenario batchRun(const Run& run, const std::string& file, const std::vector<Scenario>& before) {
    Scenario s;
    s.file = file;
    s.batch = file + ".BAT";
    std::string own = upper(fs::path(run.text).filename().string());
    bool runName = own.size() > 4 && own[0] == 'R' && own[4] == '.' &&
                   std::all_of(own.begin() + 1, own.begin() + 4, [](char c) { return c >= '0' && c <= '9'; });
    bool usable =
        run.kind == Run::Kind::batch && isDosFileName(own) && !runName && own != "RUN.BAT" &&
        own != errorLevelBatch &&
        std::none_of(before.begin(), before.end(), [&](const Scenario& r) { return r.batch == own; });
    if (usable) s.batch = own;
    if (run.kind == Run::Kind::dos) {
        if (trim(run.text).empty()) throw FileError{"--dos: an empty line"};
        s.batchText = "@ECHO OFF\r\n" + trim(run.text) + "\r\n";
        s.run = trim(run.text);
    } else {
        bool found = false;
        std::string text = readFile(run.text, &found);
        if (!found) throw FileError{"cannot read " + run.text};
        s.batchText = withDosLineEnds(text);
        for (const std::string& arg : run.args)
            s.args += (s.args.empty() ? "" : " ") + arg;
        if (s.args.find_first_of("<>|") != std::string::npos)
            throw FileError{"< > | in the batch file's arguments would be redirections"};
        s.run = "CALL " + fs::path(run.text).filename().string() + (s.args.empty() ? "" : " " + s.args);
    }
    s.keys = typedKeys(run);
    s.saveScreen = true;
    s.exitGiven = true;
    s.hangTicks = hangScreenTicks;
    return s;
}

Scenario commandLineRun(const Run& run, const std::string& file, const Options& options) {
    Scenario s;
    s.file = file;
    s.name = run.text;
    setCommandLine(s, withProgram(run.text), options.dosDir);
    std::vector<unsigned> keys = typedKeys(run);
    size_t ahead = std::min(keys.size(), maxQueuedKeys);
    s.keysAhead.assign(keys.begin(), keys.begin() + ahead);
    for (size_t i = ahead; i < keys.size(); ++i)
        s.laterKeys.push_back({laterKeyStart + static_cast<int>(i - ahead) * laterKeySpacing, keys[i]});
    if (options.screen) {
        s.cls = 0x07;
        s.saveScreen = true;
    }
    s.hangTicks = hangScreenTicks;
    return s;
}

// --file HOST[=DOSNAME]: the host file under an upper-case 8.3 name that none of the session's
// own files has, in the work directory.
void copyFileIn(const std::string& argument, const fs::path& work, const std::vector<Scenario>& runs) {
    size_t equals = argument.find('=');
    fs::path host = argument.substr(0, equals);
    std::string name =
        upper(equals == std::string::npos ? host.filename().string() : argument.substr(equals + 1));
    if (!fs::is_regular_file(host)) throw FileError{"--file: no file " + host.string()};
    if (!isDosFileName(name)) throw FileError{"--file: " + name + " is not a DOS 8.3 name"};
    std::string base = name.substr(0, name.find('.'));
    // RUN.BAT's own files, and the session's host files that DOSBox's C: shows (dosbox.log, floppy.img)
    bool taken = name == "RUN.BAT" || name == errorLevelBatch || name == "DONE.TXT" || name == "END.TXT" ||
                 name == "DOSBOX.LOG" || name == "FLOPPY.IMG" ||
                 std::any_of(runs.begin(), runs.end(), [&](const Scenario& s) {
                     return base == s.file || base == helperFile(s) || name == s.batch;
                 });
    for (const auto& entry : fs::directory_iterator(work))
        taken = taken || upper(entry.path().filename().string()) == name;
    if (taken) throw FileError{"--file: " + name + " is a name the session uses itself"};
    fs::copy_file(host, work / name);
}

void printChanges(const Outcome& outcome) {
    auto changes = environmentChanges(outcome);
    std::cout << "  variables:";
    if (changes.empty()) std::cout << " none changed";
    for (const std::string& change : changes)
        std::cout << " " << show(change);
    std::cout << "\n";
}

// A run that has no result: with a time-out, the screen it was at.
void printUnfinished(const fs::path& work, const Scenario& s, bool timedOut) {
    bool found = false;
    std::string screen = readFile(work / (s.file + ".HNG"), &found);
    if (!timedOut) {
        std::cout << "  (no result)\n";
        return;
    }
    if (!found) {  // the hang watch found DOS busy every time, as in a read from the console
        std::cout << "  (still running when DOSBox was stopped, inside DOS: no screen)\n";
        return;
    }
    std::cout << "  (still running when DOSBox was stopped)\n";
    if (s.batch.empty()) {
        std::cout << "  stdout so far: " << show(readFile(work / (s.file + ".OUT"))) << "\n";
        std::cout << "  stderr so far: " << show(readFile(work / (s.file + ".ERR"))) << "\n";
    }
    std::cout << "  the screen:\n";
    printScreen(screen);
}

// The runs one after the other in one session, with what a batch file would see.
int runInteractive(const Options& options) {
    if (checkTools(options) != Readiness::ready) return 2;
    fs::path work = prepareWork(options.work, options.dosDir);
    copyPrograms(options, work);
    std::string prologue;
    for (const std::string& assignment : options.sets) {
        checkSetValue(assignment);
        prologue += "SET " + batchEscape(assignment) + "\r\n";
    }
    std::vector<Scenario> runs;
    for (const Run& run : options.runs) {
        char file[8];  // R001, R002, ...: the names batchRun keeps clear of
        std::snprintf(file, sizeof file, "R%03zu", runs.size() + 1);
        runs.push_back(run.kind == Run::Kind::vok ? commandLineRun(run, file, options)
                                                  : batchRun(run, file, runs));
    }
    for (const std::string& argument : options.files)
        copyFileIn(argument, work, runs);
    writeBatchFiles(work, prologue, runs, false);

    SessionResult session = runSession(options, work);
    if (!session.started) return 2;
    std::string problem = sessionProblem(options, session, work);
    bool completed = problem.empty();
    std::cout << problem;
    for (const Scenario& s : runs) {
        std::cout << s.run << "\n";
        if (!s.batch.empty()) {
            Outcome outcome = readBatchOutcome(work, s);
            if (!outcome.present) {
                printUnfinished(work, s, session.timedOut);
                continue;
            }
            printScreen(outcome.screen);
            std::cout << "  ERRORLEVEL "
                      << (outcome.errorLevel ? std::to_string(*outcome.errorLevel) : "unknown") << "\n";
            printChanges(outcome);
            continue;
        }
        Outcome outcome = readOutcome(work, s.file, false, s.saveScreen);
        if (!outcome.present || field(outcome, "exec").empty()) {
            printUnfinished(work, s, session.timedOut);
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
        if (options.screen) printScreen(outcome.screen);
    }
    std::printf("%s: %.2f s\n", dosLabel(dosOf(options)), session.seconds);
    finishWork(work, options, completed);
    return completed ? 0 : 1;
}

const char* const usage =
    "usage: dos_runner --dosbox PATH --dos-dir DIR (--scenarios FILE)... [--examples DIR]\n"
    "                  [--work DIR] [--keep]\n"
    "       dos_runner --dosbox PATH --dos-dir DIR [--set NAME=value]... [--screen]\n"
    "                  [--file HOST[=DOSNAME]]... [--work DIR] [--keep]\n"
    "                  ((--run \"VOK args\" | --dos LINE | --batch FILE.BAT [ARG...]) [--type TEXT])...\n"
    "       --programs DIR     VOK.EXE and KIV.COM from DIR (another build) instead of --dos-dir\n"
    "       --freedos IMAGE    boot this FreeDOS diskette instead of DOSBox's own DOS\n"
    "       --qemu PATH        boot it on QEMU's PC (qemu-system-i386) instead of DOSBox\n"
    "       --timeout SECONDS  stop DOSBox after this long (default 120)\n";

bool runnerOption(Options& options, const std::string& option, Arguments& args) {
    if (option == "--scenarios") {
        options.scenarios.push_back(args.value());
    } else if (option == "--examples") {
        options.examples = args.value();
    } else if (option == "--type") {
        std::optional<std::string>& typed =
            options.runs.empty() ? options.typedFirst : options.runs.back().typed;
        if (typed) args.fail();
        typed = args.value();
    } else if (option == "--run" || option == "--dos") {
        if (args.nextIs("--batch")) return true;  // "--run --batch FILE"
        options.runs.push_back(
            {option == "--run" ? Run::Kind::vok : Run::Kind::dos, args.value(), {}, std::nullopt});
    } else if (option == "--batch") {
        options.runs.push_back({Run::Kind::batch, args.value(), {}, std::nullopt});
        while (args.nextIsPlainWord())
            options.runs.back().args.push_back(args.value());
    } else if (option == "--set") {
        options.sets.push_back(args.value());
    } else if (option == "--file") {
        options.files.push_back(args.value());
    } else if (option == "--screen") {
        options.screen = true;
    } else {
        return false;
    }
    if (options.typedFirst && !options.runs.empty() && !options.runs.front().typed) {
        options.runs.front().typed = options.typedFirst;
        options.typedFirst.reset();
    }
    return true;
}

}  // namespace

// Two modes: the scenarios of the files, or command lines (or a batch file) shown as a batch
// file would see them.
int main(int argc, char** argv) {
    Options options;
    auto interactive = [&] { return !options.runs.empty(); };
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
