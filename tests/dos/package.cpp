// dos_package: the DOS package as a user gets it. Checks the zip: its name VOK.ZIP, its local
// headers walked as FDINST, FDNPKG and PKG walk them (package_zip.h), upper-case 8.3 names
// throughout, exactly the files that belong in it, the programs as built, the text files with
// CR LF line ends, the LSM's fields. Then unzips it into the work directory of one DOSBox
// session (under DOSBox's own DOS that is C:\, under FreeDOS A:\T on a copy of the boot
// diskette) and runs from there BIN\VOK.EXE, VOK with BIN on PATH, and BIN\KIV.COM BIN\VOK.EXE.
//
//   dos_package --dosbox PATH --cmake PATH --zip FILE --dos-dir DIR --source DIR
//               [--freedos IMAGE] [--work DIR] [--keep] [--timeout S]
//       DIR: the built VOK.EXE and KIV.COM; --source: the source tree (docs, examples).
//       Prints each problem and "package: ok" or "package: N problems"; exits 0, 1 with
//       problems, 77 (skipped) when the FreeDOS image is missing, 2 when it cannot run.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "dos_session.h"
#include "package_zip.h"

using namespace dos_session;

namespace {

// Checks the package in stages: the zip's bytes and entry names first, then the unzipped files
// against their sources, then what the programs leave behind after a DOS session. Each check
// returns its findings as lines of text, and run() gathers them in one list, so a fault found
// early does not hide later ones. What makes going on pointless throws a FileError or returns at
// once. The LSM's fields, read from the unzipped files, are handed on to the check of the runs,
// which compares the program's banner with the Version field.
constexpr int skippedExitCode = 77;
// FDINST and FDNPKG take the package's name from the zip's and look for APPINFO\name.LSM in it.
const std::string packageZipName = "VOK.ZIP";

// One object serves both sides: toolMain fills the SessionOptions part through a reference, main's
// option callback fills the members added here, and the session functions take the whole as a
// SessionOptions.
struct Options : SessionOptions {
    // Also the unzipper: run() calls it as cmake -E tar.
    std::string cmake;
    fs::path zip;
    fs::path source;
};

// --- What the package holds ----------------------------------------------------------------------

bool onlyDosLines(const std::string& text) { return withDosLineEnds(text) == text; }

// The package's files (paths with "/", as a zip stores them) and where each comes from.
std::map<std::string, fs::path> expectedFiles(const Options& options) {
    // The keys are compared letter for letter with the zip's entry names. An empty source path
    // means there is nothing to compare with: checkNames still requires the file, but
    // checkContents skips the comparison and looks at its fields instead.
    std::map<std::string, fs::path> files = {
        {"BIN/VOK.EXE", options.dosDir / "VOK.EXE"},
        {"BIN/KIV.COM", options.dosDir / "KIV.COM"},
        {"DOC/VOK/VOK.DOC", options.source / "docs" / "VOK.DOC"},
        {"APPINFO/VOK.LSM", {}},  // made from a template
    };
    // Read from the source tree on each call, so a new .BAT there is at once required in the
    // package. The extension must be in upper case; a missing directory throws a file system
    // error, which toolMain turns into exit code 2.
    for (const auto& entry : fs::directory_iterator(options.source / "examples"))
        if (entry.path().extension() == ".BAT")
            files["DOC/VOK/EXAMPLES/" + entry.path().filename().string()] = entry.path();
    return files;
}

// Compares in both directions, entries that are not expected and expected files that have no
// entry, so the package must hold exactly the expected files.
std::vector<std::string> checkNames(const Options& options, const std::vector<std::string>& names) {
    std::vector<std::string> problems;
    const std::string zipName = options.zip.filename().string();
    // The message builds the LSM's name from the part before the first dot: for VOK-1.ZIP it names
    // APPINFO\VOK-1.LSM. Without a dot, find gives npos and substr keeps the whole name.
    if (zipName != packageZipName)
        problems.push_back("the zip is named " + zipName + ", not " + packageZipName +
                           ": FDINST and FDNPKG would look for APPINFO\\" + zipName.substr(0, zipName.find('.')) +
                           ".LSM in it");
    std::map<std::string, fs::path> expected = expectedFiles(options);
    std::set<std::string> files;
    for (const std::string& name : names) {
        // A zip marks a directory entry with a trailing slash: "DOC/VOK/" is checked as the parts
        // DOC and VOK.
        bool directory = !name.empty() && name.back() == '/';
        std::string path = directory ? name.substr(0, name.size() - 1) : name;
        std::istringstream parts(path);
        std::string part;
        // An empty path, from an empty name or a lone "/", has no parts for the loop to reject, so
        // it has to start out as invalid.
        bool valid = !path.empty();
        while (std::getline(parts, part, '/'))
            valid = valid && isDosFileName(part);
        if (!valid) problems.push_back("entry \"" + name + "\" has a name that is not upper-case 8.3");
        // Directory entries are optional: their names must be valid, but they are neither expected
        // nor reported as foreign.
        if (directory) continue;
        files.insert(name);
        if (!expected.count(name)) problems.push_back("entry " + name + " does not belong in the package");
    }
    for (const auto& [name, source] : expected)
        if (!files.count(name)) problems.push_back(name + " is missing from the package");
    return problems;
}

// The unzipped files against their sources; the LSM's fields into lsm.
std::vector<std::string> checkContents(const Options& options, const fs::path& root,
                                       std::map<std::string, std::string>& lsm) {
    std::vector<std::string> problems;
    for (const auto& [name, source] : expectedFiles(options)) {
        bool found = false;
        std::string text = readFile(root / name, &found);
        if (!found || source.empty()) continue;  // missing: already reported
        std::string wanted = readFile(source);
        // Programs must match byte for byte. Any other source may have bare line feeds in the
        // source tree, but its packaged copy must have CR LF, so the source is converted before
        // comparing.
        bool textFile = source.extension() != ".EXE" && source.extension() != ".COM";
        if (textFile) wanted = withDosLineEnds(wanted);
        if (text != wanted)
            problems.push_back(name + " differs from " + source.string() + (textFile ? " (with CR LF line ends)" : ""));
    }

    bool found = false;
    std::string text = readFile(root / "APPINFO" / "VOK.LSM", &found);
    // Leaves lsm empty, so the version that checkRuns gets later is empty too.
    if (!found) return problems;
    if (!onlyDosLines(text)) problems.push_back("APPINFO/VOK.LSM has line ends without CR");
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // getline splits at the line feed and leaves the CR, which would spoil the comparisons
        // with Begin3 and End below.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    // The empty test comes first because front() and back() need at least one line. A final "End"
    // with its line end adds no further line, but a blank line after it would be the last one and
    // is reported.
    if (lines.empty() || lines.front() != "Begin3" || lines.back() != "End")
        problems.push_back("APPINFO/VOK.LSM does not run from Begin3 to End");
    for (const std::string& entry : lines) {
        // Splits at the first colon, so "Version: 1.0" gives lsm["Version"] = "1.0" and later
        // colons stay in the value. A line that starts with a space continues the field above and
        // is not stored, so a field keeps just its first line.
        size_t colon = entry.find(':');
        if (colon != std::string::npos && entry[0] != ' ') lsm[entry.substr(0, colon)] = trim(entry.substr(colon + 1));
    }
    for (const char* field : {"Title", "Version", "Entered-date", "Description", "Keywords", "Author",
                              "Maintained-by", "Primary-site", "Platforms", "Copying-policy"}) {
        // operator[] adds an absent field as an empty one, so absent and blank fields get the same
        // message, and the lookups below find an entry for each.
        if (lsm[field].empty()) problems.push_back(std::string("APPINFO/VOK.LSM has no ") + field);
    }
    if (lsm["Platforms"].find("DOS") == std::string::npos) problems.push_back("APPINFO/VOK.LSM: Platforms without DOS");
    // Looks at the field's first line alone, as that is all lsm holds; the zip's name has to stand
    // there, in the same case.
    if (lsm["Primary-site"].find(options.zip.filename().string()) == std::string::npos)
        problems.push_back("APPINFO/VOK.LSM: Primary-site " + lsm["Primary-site"] + " does not name " +
                           options.zip.filename().string());
    const std::string& date = lsm["Entered-date"];
    // The size is tested first so that positions 4 and 7 exist. This checks the shape, not whether
    // month and day are in range.
    bool isoDate = date.size() == 10 && date[4] == '-' && date[7] == '-' &&
                   std::all_of(date.begin(), date.end(), [](char c) {
                       return std::isdigit(static_cast<unsigned char>(c)) || c == '-';
                   });
    if (!isoDate) problems.push_back("APPINFO/VOK.LSM: Entered-date " + date + " is not YYYY-MM-DD");
    return problems;
}

// --- The installed programs under DOS --------------------------------------------------------------

// RUN.BAT in the directory the package was unzipped into; root is that directory as DOS names
// it ("C:\" or "A:\T\").
void writeRunBatch(const fs::path& work, const std::string& root) {
    // IF ERRORLEVEL n holds for n and above, so each pair of tests accepts one code, and a .LEV
    // file is written for that code alone. No space stands before the >, since ECHO would write it
    // into the file and checkRuns compares the exact text. The second run's code is the drive
    // letter's character code: 67 for C:\, 65 for A:\T\. PATH changes after the first run, which
    // thus relies on the relative path. SET comes after all three runs to catch the variables they
    // leave, and DONE.TXT and END.TXT come last, as the session expects.
    writeFile(work / "RUN.BAT",
              "@ECHO OFF\r\n"
              "BIN\\VOK.EXE R \"*\" 6 /W7 /VX > VOK.OUT\r\n"
              "IF ERRORLEVEL 42 IF NOT ERRORLEVEL 43 ECHO 42> VOK.LEV\r\n"
              "SET PATH=" + root + "BIN\r\n"
              "VOK XE /VP > PATH.OUT\r\n"
              "IF ERRORLEVEL " + std::to_string(root[0]) + " IF NOT ERRORLEVEL " + std::to_string(root[0] + 1) +
              " ECHO " + std::to_string(root[0]) + "> PATH.LEV\r\n"
              "BIN\\KIV.COM BIN\\VOK.EXE R 7 /VK > KIV.OUT\r\n"
              "IF ERRORLEVEL 7 IF NOT ERRORLEVEL 8 ECHO 7> KIV.LEV\r\n"
              "SET > ENV.TXT\r\n"
              "ECHO done> DONE.TXT\r\nECHO end> END.TXT\r\n");
}

std::vector<std::string> checkRuns(const fs::path& work, const std::string& root, const std::string& version) {
    std::vector<std::string> problems;
    // The expected text is what ECHO writes, digits and CR LF: "42\r\n" for level 42.
    auto expectLevel = [&](const std::string& file, int level, const std::string& run) {
        if (readFile(work / file) != std::to_string(level) + "\r\n")
            problems.push_back(run + " did not end with exit code " + std::to_string(level));
    };
    std::map<std::string, std::string> variables;
    std::istringstream listing(readFile(work / "ENV.TXT"));
    std::string line;
    while (std::getline(listing, line)) {
        // The first equals sign ends the name, so a value may contain others; trim takes off the
        // CR that getline leaves. Names are put in upper case to match the lookups of X, P and K.
        size_t equals = line.find('=');
        if (equals != std::string::npos) variables[upper(line.substr(0, equals))] = trim(line.substr(equals + 1));
    }
    auto expectVariable = [&](const std::string& name, const std::string& value, const std::string& run) {
        auto it = variables.find(name);
        if (it == variables.end() || it->second != value)
            problems.push_back(run + " did not set " + name + "=" + value +
                               (it == variables.end() ? " (absent)" : " (" + name + "=" + it->second + ")"));
    };

    // The trailing space ends the version: with 1.2 in the LSM, a program that shows 1.20 does not
    // match.
    const std::string banner = "VOK Version " + version + " ";
    if (readFile(work / "VOK.OUT").find(banner) == std::string::npos)
        problems.push_back("BIN\\VOK.EXE's first run did not show the banner \"" + banner + "...\", the LSM's version");
    expectLevel("VOK.LEV", 42, "BIN\\VOK.EXE R \"*\" 6 /W7");
    expectVariable("X", "42", "BIN\\VOK.EXE R \"*\" 6 /W7 /VX");
    // The same character code that writeRunBatch tested for; it is the first letter of the path
    // expected in P below.
    expectLevel("PATH.LEV", root[0], "VOK XE (BIN on PATH)");
    expectVariable("P", root + "BIN\\VOK.EXE", "VOK XE /VP (BIN on PATH)");
    // KIV has to show the code of the program it ran and, as the next check wants, end with that
    // code itself.
    if (readFile(work / "KIV.OUT").find("return code=7") == std::string::npos)
        problems.push_back("BIN\\KIV.COM BIN\\VOK.EXE R 7 did not report \"return code=7\": " + readFile(work / "KIV.OUT"));
    expectLevel("KIV.LEV", 7, "BIN\\KIV.COM BIN\\VOK.EXE R 7");
    expectVariable("K", "7", "BIN\\KIV.COM BIN\\VOK.EXE R 7 /VK");
    return problems;
}

// Gives 0 for a good package, 1 for one with problems, 77 when skipped and 2 when the session
// cannot be run; a FileError thrown here also becomes 2, in toolMain.
int run(const Options& options) {
    Readiness readiness = checkTools(options);
    if (readiness == Readiness::missingImage) return skippedExitCode;
    if (readiness != Readiness::ready) return 2;

    bool found = false;
    const std::string zip = readFile(options.zip, &found);
    if (!found) throw FileError{"no package at " + options.zip.string() + ": build the dospackage target first"};
    std::vector<std::string> problems;
    std::vector<std::string> names;
    try {
        // An assignment, so it has to come before anything is appended to the list. The names
        // below come from the central directory.
        problems = package_zip::installerProblems(zip);
        for (const package_zip::Entry& entry : package_zip::centralDirectory(zip))
            names.push_back(entry.name);
    } catch (const FileError& error) {
        // Puts the zip's path in front, so that the message says which file could not be read.
        throw FileError{options.zip.string() + ": " + error.message};
    }
    for (const std::string& problem : checkNames(options, names))
        problems.push_back(problem);
    // copyPrograms is deliberately not called: the programs that run must be those from the zip,
    // and dosDir's are there to compare with.
    fs::path work = prepareWork(options.work, options.dosDir);
    // chdir makes tar unpack into the work directory, and because of it the zip's path has to be
    // absolute: a relative one would be looked up from there.
    ToolResult unzipped = runTool({options.cmake, "-E", "chdir", work.string(), options.cmake, "-E", "tar", "xf",
                                   fs::absolute(options.zip).string()});
    if (unzipped.status != 0) throw FileError{"unzipping " + options.zip.string() + " failed: " + unzipped.output};
    std::map<std::string, std::string> lsm;
    // Before the session, so that the files are compared as they were unzipped.
    for (const std::string& problem : checkContents(options, work, lsm))
        problems.push_back(problem);

    Dos dos = dosOf(options);
    // Ends with a backslash because BIN is appended to it directly, in the batch file's PATH and
    // in the value expected in P.
    const std::string root = dos == Dos::freedos ? "A:\\T\\" : "C:\\";
    writeRunBatch(work, root);
    SessionResult session = runSession(options, work);
    if (!session.started) {
        std::cout << "cannot start DOSBox\n";
        return 2;
    }
    // A session that stopped early is one more problem, not the end: the files it did leave are
    // still checked.
    std::string problem = sessionProblem(options, session, work);
    if (!problem.empty()) problems.push_back(problem);
    for (const std::string& found : checkRuns(work, root, lsm["Version"]))
        problems.push_back(found);

    for (const std::string& found : problems)
        std::cout << "FAIL " << found << "\n";
    std::printf("%s: %s unzipped into %s and run in %.2f s\n", dosLabel(dos), options.zip.filename().c_str(),
                root.c_str(), session.seconds);
    if (problems.empty()) {
        std::cout << "package: ok\n";
    } else {
        std::cout << "package: " << problems.size() << " problem(s)\n";
    }
    // With problems the work directory stays, so the outputs behind the messages can be looked at.
    finishWork(work, options, problems.empty());
    return problems.empty() ? 0 : 1;
}

const char* const usage =
    "usage: dos_package --dosbox PATH --cmake PATH --zip FILE --dos-dir DIR --source DIR\n"
    "                   [--freedos IMAGE] [--work DIR] [--keep] [--timeout SECONDS]\n";

}  // namespace

int main(int argc, char** argv) {
    Options options;
    // session refers to the same object that the callbacks capture, so run sees what both parsers
    // stored. The designated initializers have to follow the order of Tool's members.
    return toolMain(argc, argv,
                    {.name = "dos_package",
                     .usage = usage,
                     .session = options,
                     .option = [&](const std::string& option, Arguments& args) {
                         if (option == "--cmake") {
                             options.cmake = args.value();
                         } else if (option == "--zip") {
                             options.zip = args.value();
                         } else if (option == "--source") {
                             options.source = args.value();
                         } else {
                             // Tells toolMain that the word is not one of this tool's options.
                             return false;
                         }
                         return true;
                     },
                     .complete = [&] { return !options.cmake.empty() && !options.zip.empty() && !options.source.empty(); },
                     .run = [&] { return run(options); }});
}
