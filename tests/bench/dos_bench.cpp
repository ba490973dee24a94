// dos_bench: the cost bench. Prints one table of what a run of VOK costs a user: the programs'
// bytes on disk, the memory VOK holds while it runs, and the emulated processor cycles of one
// run of a few command lines, from headless DOSBox at a fixed cycle rate, under DOSBox's own
// DOS and under FreeDOS booted from a diskette image.
//
//   dos_bench --dosbox PATH --dos-dir DIR [--programs DIR] [--freedos IMAGE] [--work DIR] [--keep]
//             [--timeout SECONDS]
//
// With --programs, the VOK.EXE and KIV.COM of a second build are measured as well, each build in
// sessions of its own, and a table of the two side by side follows the two builds' tables.
//
// One boot per DOS runs RUN.BAT: BENCH M VOK.EXE (the memory blocks of a loaded VOK), BENCH I
// (timer channel 0 to mode 2, first stamp), then for each command line a series of lines that
// each run it, every series followed by a BENCH T stamp. DOSBox's normal core counts about
// one cycle per instruction; at a fixed rate the timer clocks between two stamps give the
// cycles of the series. Each series also holds the part of one BENCH run between two stamps;
// a series of no lines, in the same boot, measures that, and it is taken out of every series
// before the series is divided by its lines. BENCH I leaves an INT 13h hook resident that
// counts the sectors read; under FreeDOS, whose kernel reads the diskette through the BIOS,
// the table gives the sectors a line reads, the stamp's taken out the same way.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "dos_session.h"

using namespace dos_session;

namespace {

// The command lines measured, each in a series of its own; a new command adds a line. VOK
// alone shows the help, which waits for keys.
const char* const commandLines[] = {
    "VOK BR",
    "VOK V",
    "VOK EC \"hi\"",
    "VOK R 5",
    "VOK R 5 /V-",
    "VOK RE 10 /W3",
    "VOK E",
    "VOK Z \"hello world\" 6",
    "VOK # \"hello world\" o",
    "VOK H 2",
    "VOK D",
    "VOK F VOK.EXE",
    "VOK K",
    "VOK UE /W0",
    "VOK P",
    "VOK W 1",
    "VOK XE",
    "VOK X \"MIN.COM\"",
};

// A program that only exits (MOV AX,4C00h; INT 21h): what loading any program costs.
const std::string minimalProgram{'\xB8', '\x00', '\x4C', '\xCD', '\x21'};
const std::string minimalFile = "MIN.COM";

constexpr int cyclesPerMillisecond = 3000;  // DOSBox's [cpu] cycles=fixed
constexpr double timerHz = 1193182;
constexpr int64_t ticksPerDay = 0x1800B0;  // the BIOS tick count wraps at midnight

// Lines a series. DOSBox's own DOS loads programs and runs the batch file in host code, so
// only the program's own work counts; under FreeDOS the kernel and FreeCOM are emulated too,
// a line costs some fifty times more, and fewer lines keep the boot short. Both are multiples
// of 16, VOK's banner interval, so that every series shows the banner equally often. The
// emulation repeats to the cycle from BENCH I on; longer series only spread the stamp's
// share thinner.
int linesPerSeries(Dos dos) { return dos == Dos::freedos ? 32 : 400; }

struct Series {
    std::string label;   // BENCH T's word
    std::string line;    // the batch line, empty for the stamp alone
    std::string title;   // in the table
};

std::vector<Series> allSeries() {
    std::vector<Series> series{{"STAMP", "", "the stamp, once in each series"},
                               {"MIN", "MIN", "minimal .COM (5 bytes, only exits)"}};
    int n = 0;
    for (const char* line : commandLines)
        series.push_back({"C" + std::to_string(++n), line, line});
    return series;
}

// FreeCOM runs a line more cheaply within the last few hundred bytes of the batch file (the
// last series came out 2% cheaper): a kilobyte of lines that GOTO skips keeps every series
// away from the end.
std::string runBatch(const std::vector<Series>& series, int lines) {
    std::string batch =
        "@ECHO OFF\r\nBENCH M VOK.EXE\r\nBENCH F SHELL\r\nVOK X \"BENCH.COM\" 'F VOKX'\r\nBENCH I START\r\n";
    for (const Series& s : series) {
        if (!s.line.empty())
            for (int i = 0; i < lines; ++i)
                batch += s.line + "\r\n";
        batch += "BENCH T " + s.label + "\r\n";
    }
    batch += "GOTO END\r\n";
    for (int i = 0; i < 16; ++i)
        batch += "REM keeps the series above away from the end of the batch file\r\n";
    return batch + ":END\r\nECHO done> DONE.TXT\r\nECHO end> END.TXT\r\n";
}

struct Figures {
    std::string problem;  // why there are no figures
    int lines = 0;
    long programParagraphs = -1, environmentParagraphs = -1;
    long childFromShell = -1, childOfX = -1;  // the block a child gets
    std::map<std::string, double> cycles;  // of each series, by label
    std::map<std::string, double> sectors;  // read through INT 13h in each series, by label
    double seconds = 0;
};

// BENCH.TXT: "M VOK.EXE program environment" and "T LABEL ticks count" lines.
Figures readResults(const std::string& text, int lines) {
    Figures figures;
    figures.lines = lines;
    std::istringstream in(text);
    std::string row;
    std::optional<int64_t> previous, previousSectors;
    while (std::getline(in, row)) {
        std::istringstream words(row);
        std::string kind, label;
        words >> kind >> label;
        if (kind == "M") {
            words >> figures.programParagraphs >> figures.environmentParagraphs;
            if (!words) figures.problem = "BENCH M: " + trim(row);
        } else if (kind == "F") {
            (label == "SHELL" ? figures.childFromShell : figures.childOfX) = -1;
            words >> (label == "SHELL" ? figures.childFromShell : figures.childOfX);
        } else if (kind == "T") {
            int64_t ticks = -1, count = -1;
            words >> ticks >> count;
            if (!words) {
                figures.problem = "BENCH T: " + trim(row);
                continue;
            }
            int64_t sectors = -1;
            if (words >> sectors) {
                if (previousSectors) figures.sectors[label] = static_cast<double>(sectors - *previousSectors);
                previousSectors = sectors;
            }
            int64_t clocks = ticks * 65536 + 65536 - count;
            if (previous) {
                int64_t elapsed = clocks - *previous;
                if (elapsed < 0) elapsed += ticksPerDay * 65536;
                figures.cycles[label] = static_cast<double>(elapsed) * cyclesPerMillisecond * 1000 / timerHz;
            }
            previous = clocks;
        }
    }
    if (figures.problem.empty() && figures.programParagraphs < 0) figures.problem = "no BENCH M line";
    return figures;
}

Figures measure(SessionOptions options, const std::vector<Series>& series) {
    options.cycles = "fixed " + std::to_string(cyclesPerMillisecond);
    Figures figures;
    if (checkTools(options) != Readiness::ready) {
        figures.problem = options.freedos && !fs::is_regular_file(*options.freedos) ? "no image" : "tools missing";
        return figures;
    }
    Dos dos = dosOf(options);
    fs::path work = prepareWork(options.work, options.dosDir);
    copyPrograms(options, work, {"VOK.EXE", "BENCH.COM"});
    writeFile(work / minimalFile, minimalProgram);
    writeFile(work / "RUN.BAT", runBatch(series, linesPerSeries(dos)));
    SessionResult session = runSession(options, work);
    std::string problem = session.started ? sessionProblem(options, session, work) : "cannot start DOSBox\n";
    if (problem.empty()) {
        figures = readResults(readFile(work / "BENCH.TXT"), linesPerSeries(dos));
        for (const Series& s : series)
            if (figures.problem.empty() && figures.cycles.count(s.label) == 0)
                figures.problem = "no stamp " + s.label + " in BENCH.TXT";
    } else {
        std::cerr << dosLabel(dos) << ": " << problem;
        figures.problem = "did not finish";
    }
    figures.seconds = session.seconds;
    finishWork(work, options, figures.problem.empty());
    return figures;
}

std::string number(double value, const char* format = "%.0f") {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string paragraphs(long count) {
    return std::to_string(count) + " par = " + std::to_string(count * 16) + " bytes";
}

// A line of the table, without the blanks that pad its last column.
void printLine(const char* format, const char* title, const std::string& first, const std::string& second) {
    char text[160];
    std::snprintf(text, sizeof text, format, title, first.c_str(), second.c_str());
    std::string line = text;
    line.erase(line.find_last_not_of(' ') + 1);
    std::puts(line.c_str());
}

// One row: a title and two cells a DOS (FreeDOS a third, the sectors), the problem instead of
// the cells where there is one.
void printRow(const std::string& title, const Figures& dosbox, const std::string& a, const std::string& b,
              const Figures& freedos, const std::string& c, const std::string& d,
              const std::string& sectors = "") {
    auto cells = [](const Figures& f, const std::string& first, const std::string& second) {
        char text[64];
        if (!f.problem.empty()) {
            std::snprintf(text, sizeof text, "  %-24s", f.problem.c_str());
        } else {
            std::snprintf(text, sizeof text, "  %11s %12s", first.c_str(), second.c_str());
        }
        return std::string(text);
    };
    std::string third;
    if (freedos.problem.empty() && !sectors.empty()) third = "  " + std::string(11 - std::min<size_t>(11, sectors.size()), ' ') + sectors;
    printLine("%-36s%s%s", title.c_str(), cells(dosbox, a, b), cells(freedos, c, d) + third);
}

// A series less the stamp, measured alone in the same boot, over its lines.
double perLine(const Figures& f, const std::string& label) {
    return f.problem.empty() ? (f.cycles.at(label) - f.cycles.at("STAMP")) / f.lines : 0.0;
}

// The bytes of a program file, 0 when there is none.
uint64_t fileBytes(const fs::path& file) { return fs::exists(file) ? fs::file_size(file) : 0; }

// The 512-byte pages DOS loads of an .EXE (its header's page count), 0 when there is none.
unsigned loadPages(const fs::path& file) {
    std::string text = fs::exists(file) ? readFile(file) : "";
    return text.size() < 6 ? 0 : static_cast<uint8_t>(text[4]) | static_cast<uint8_t>(text[5]) << 8;
}

void printTable(const fs::path& dosDir, const std::vector<Series>& series, const Figures& dosbox,
                const Figures& freedos) {
    for (const char* program : {"VOK.EXE", "KIV.COM"}) {
        if (fs::exists(dosDir / program))
            std::printf("%-36s  %llu bytes\n", (std::string(program) + " on disk").c_str(),
                        static_cast<unsigned long long>(fileBytes(dosDir / program)));
    }
    std::printf("%-36s  %u pages of 512 bytes\n", "VOK.EXE's load image", loadPages(dosDir / "VOK.EXE"));
    std::puts("");
    printLine("%-36s  %-24s  %s", "", "DOSBox's own DOS", "FreeDOS");
    std::printf("memory while VOK runs\n");
    auto memoryRow = [&](const char* title, auto paragraphsOf) {
        auto cell = [&](const Figures& f) { return f.problem.empty() ? paragraphs(paragraphsOf(f)) : f.problem; };
        printLine("%-36s  %-24s  %s", title, cell(dosbox), cell(freedos));
    };
    memoryRow("  its own block", [](const Figures& f) { return f.programParagraphs; });
    memoryRow("  its environment copy", [](const Figures& f) { return f.environmentParagraphs; });
    memoryRow("  together", [](const Figures& f) { return f.programParagraphs + f.environmentParagraphs; });
    std::printf("memory a child gets\n");
    memoryRow("  run from the shell", [](const Figures& f) { return f.childFromShell; });
    memoryRow("  run by VOK X", [](const Figures& f) { return f.childOfX; });
    memoryRow("  less under VOK X", [](const Figures& f) { return f.childFromShell - f.childOfX; });

    std::printf("\ncycles per batch line, emulated at a fixed %d cycles/ms\n", cyclesPerMillisecond);
    auto lines = [](const Figures& f) { return std::to_string(f.lines); };
    printRow("lines a series", dosbox, lines(dosbox), "", freedos, lines(freedos), "");
    printRow("", dosbox, "per line", "- minimal", freedos, "per line", "/ minimal", "sectors");
    auto sectorsPerLine = [](const Figures& f, const std::string& label) {
        if (!f.problem.empty() || f.sectors.count(label) == 0 || f.sectors.count("STAMP") == 0) return std::string();
        return number((f.sectors.at(label) - f.sectors.at("STAMP")) / f.lines, "%.2f");
    };
    for (const Series& s : series) {
        if (s.line.empty()) continue;
        double boxLine = perLine(dosbox, s.label);
        double freeLine = perLine(freedos, s.label);
        bool minimal = s.label == "MIN";
        printRow(s.title, dosbox, number(boxLine), minimal ? "" : number(boxLine - perLine(dosbox, "MIN")),
                 freedos, number(freeLine),
                 minimal ? "" : number(freeLine / perLine(freedos, "MIN"), "%.3f"), sectorsPerLine(freedos, s.label));
    }
    auto stamp = [](const Figures& f) { return f.problem.empty() ? number(f.cycles.at("STAMP")) : std::string(); };
    auto stampSectors = [](const Figures& f) {
        return f.sectors.count("STAMP") != 0 ? number(f.sectors.at("STAMP")) : std::string();
    };
    printRow("the stamp, taken out of each series", dosbox, stamp(dosbox), "", freedos, stamp(freedos), "",
             stampSectors(freedos));
    auto seconds = [](const Figures& f) { return number(f.seconds, "%.1f"); };
    printRow("seconds the session took", dosbox, seconds(dosbox), "", freedos, seconds(freedos), "");
}

struct Build {
    fs::path dir;  // where its VOK.EXE and KIV.COM are
    Figures dosbox, freedos;
};

// Two builds side by side: sizes, load image, memory and DOSBox's cycles per line, each with
// the second build's figure over the first's.
void printComparison(const std::vector<Series>& series, const Build& first, const Build& second) {
    auto name = [](const Build& b) { return b.dir.filename().string(); };
    auto ratio = [](double a, double b) { return a > 0 ? number(b / a, "%.2f") : std::string("-"); };
    std::printf("\nthe builds side by side%*s  %12s %12s %7s\n", 13, "", name(first).c_str(),
                name(second).c_str(), "ratio");
    auto row = [&](const std::string& title, double a, double b) {
        std::printf("%-36s  %12s %12s %7s\n", title.c_str(), number(a).c_str(), number(b).c_str(),
                    ratio(a, b).c_str());
    };
    for (const char* program : {"VOK.EXE", "KIV.COM"})
        row(std::string(program) + " bytes on disk", static_cast<double>(fileBytes(first.dir / program)),
            static_cast<double>(fileBytes(second.dir / program)));
    row("VOK.EXE load image pages", loadPages(first.dir / "VOK.EXE"), loadPages(second.dir / "VOK.EXE"));
    auto memory = [&](const char* title, const Figures& a, const Figures& b) {
        if (a.problem.empty() && b.problem.empty())
            row(title, static_cast<double>(a.programParagraphs * 16), static_cast<double>(b.programParagraphs * 16));
    };
    memory("VOK's own block, bytes (DOSBox)", first.dosbox, second.dosbox);
    memory("VOK's own block, bytes (FreeDOS)", first.freedos, second.freedos);
    for (const auto& [dos, of] : {std::pair{"DOSBox", &Build::dosbox}, std::pair{"FreeDOS", &Build::freedos}}) {
        const Figures& a = first.*of;
        const Figures& b = second.*of;
        if (!a.problem.empty() || !b.problem.empty()) continue;
        std::printf("cycles per batch line, %s\n", dos);
        for (const Series& s : series)
            if (!s.line.empty()) row("  " + s.title, perLine(a, s.label), perLine(b, s.label));
    }
}

const char* const usage =
    "usage: dos_bench --dosbox PATH --dos-dir DIR [--programs DIR] [--freedos IMAGE] [--work DIR]\n"
    "                 [--keep] [--timeout SECONDS]\n";

// Each DOS is a session of its own: DOSBox's own DOS first, then the image's; with --programs
// the same again for the second build.
int run(SessionOptions options) {
    const std::optional<fs::path> freedos = options.freedos;
    const std::optional<fs::path> second = options.programsDir;
    options.freedos.reset();
    options.programsDir.reset();
    std::vector<Series> series = allSeries();
    std::vector<Build> builds;
    for (const std::optional<fs::path>& programs : {std::optional<fs::path>{}, second}) {
        if (!builds.empty() && !programs) break;
        SessionOptions buildOptions = options;
        buildOptions.programsDir = programs;
        Build build{programs ? *programs : options.dosDir, measure(buildOptions, series), {}};
        build.freedos.problem = "no image";
        if (freedos) {
            SessionOptions freedosOptions = buildOptions;
            freedosOptions.freedos = freedos;
            build.freedos = measure(freedosOptions, series);
        }
        builds.push_back(build);
    }
    bool success = true;
    for (const Build& build : builds) {
        if (builds.size() > 1) std::printf("%s== %s\n", &build == &builds.front() ? "" : "\n", build.dir.c_str());
        printTable(build.dir, series, build.dosbox, build.freedos);
        bool imageMissing = build.freedos.problem == "no image";
        success = success && build.dosbox.problem.empty() && (build.freedos.problem.empty() || imageMissing);
    }
    if (builds.size() > 1) printComparison(series, builds[0], builds[1]);
    return success ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    SessionOptions options;
    return toolMain(argc, argv, {.name = "dos_bench", .usage = usage, .session = options, .run = [&] {
                                     return run(options);
                                 }});
}
