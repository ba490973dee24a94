// The session tools' common part: the DOS layers by name (each layer's session lives in a file
// of its own, behind back_end.h), text and files, the work directory, host programs and
// mtools, the emulator process, the command line and the tools' main().
#include "dos_session.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <thread>

#include "back_end.h"

namespace dos_session {

namespace {

// prepareWork leaves a file of this name in each directory it prepares and empties a directory
// with contents only if it finds it there. The leading dot gives it an empty base name, so
// isDosFileName keeps it out of the DOS files.
const std::string workMarker = ".dos_runner";

}  // namespace

// --- The DOS layers ------------------------------------------------------------------------

namespace {

// The order counts: the first entry is the fallback of backEndOf, and dosNames lists the names in
// this order.
const BackEnd* const layers[] = {&dosboxBackEnd, &freedosBackEnd, &qemuBackEnd};

const BackEnd& backEndOf(Dos dos) {
    for (const BackEnd* layer : layers)
        if (layer->dos == dos) return *layer;
    return *layers[0];
}

}  // namespace

const char* dosLabel(Dos dos) { return backEndOf(dos).label; }
const char* dosName(Dos dos) { return backEndOf(dos).name; }
bool secondaryShellOwnsBreak(Dos dos) { return backEndOf(dos).secondaryShellOwnsBreak; }

// The match is exact, including case; an unknown name gives nullopt and leaves the reaction to the
// caller.
std::optional<Dos> dosNamed(const std::string& name) {
    for (const BackEnd* layer : layers)
        if (name == layer->name) return layer->dos;
    return std::nullopt;
}

std::string dosNames() {
    std::string names;
    // The separator goes before each name: nothing before the first, " or " before the last and a
    // comma between, as in "a, b or c".
    for (size_t i = 0; i < std::size(layers); ++i)
        names += std::string(i == 0 ? "" : i + 1 == std::size(layers) ? " or " : ", ") + layers[i]->name;
    return names;
}

// --- Text and files ------------------------------------------------------------------------

std::string trim(const std::string& text) {
    // A newline is not among the trimmed characters, so "a \r\n" comes back unchanged while " a
    // \r" becomes "a".
    size_t begin = text.find_first_not_of(" \t\r");
    if (begin == std::string::npos) return "";
    size_t end = text.find_last_not_of(" \t\r");
    return text.substr(begin, end - begin + 1);
}

std::string upper(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string readFile(const fs::path& path, bool* found) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as empty text; only found tells it from a file that is
    // empty.
    if (found != nullptr) *found = static_cast<bool>(in);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    // A failed open leaves the stream in a failed state as well, so this one test covers both the
    // open and the write.
    if (!out) throw FileError{"cannot write " + path.string()};
}

std::string withDosLineEnds(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // The test looks at the source text, so existing CR LF pairs are not doubled: "a\nb\r\n"
        // becomes "a\r\nb\r\n".
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
        out += text[i];
    }
    return out;
}

// --- The work directory ------------------------------------------------------------------------------

// A fresh work directory: the given one emptied (only when it is one of ours), or a new
// one next to the DOS programs' directory.
fs::path prepareWork(const std::optional<fs::path>& requested, const fs::path& dosDir) {
    fs::path work;
    if (requested) {
        work = fs::absolute(*requested);
        if (fs::exists(work)) {
            // The refusal has to come before remove_all, which deletes the whole tree. An empty
            // directory needs no marker.
            if (!fs::is_empty(work) && !fs::exists(work / workMarker))
                throw FileError{work.string() + " is not empty and not a dos_runner work directory"};
            fs::remove_all(work);
        }
        fs::create_directories(work);
    } else {
        std::string pattern = (fs::absolute(dosDir).parent_path() / "dos-run-XXXXXX").string();
        // mkdtemp writes the chosen name over the X's, so it needs a writable buffer with a
        // closing zero.
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (mkdtemp(buffer.data()) == nullptr) throw FileError{"cannot create a directory " + pattern};
        work = buffer.data();
    }
    // Written last, in both cases, so that a later run given this directory may empty it again.
    writeFile(work / workMarker, "");
    return work;
}

void copyPrograms(const SessionOptions& options, const fs::path& work, const std::vector<std::string>& needed) {
    // All needed files are checked before the first copy, so a missing one is reported without a
    // half-filled work directory.
    for (const std::string& file : needed) {
        if (!fs::exists(options.dosDir / file))
            throw FileError{file + " is missing in " + options.dosDir.string() +
                            ": build the DOS targets first (cmake --build)"};
    }
    for (const auto& entry : fs::directory_iterator(options.dosDir)) {
        if (!entry.is_regular_file()) continue;
        // The upper-case name is what makes isDosFileName take the copy for a DOS file.
        fs::copy_file(entry.path(), work / upper(entry.path().filename().string()),
                      fs::copy_options::overwrite_existing);
    }
    // These copies come after those from dosDir and replace files of the same name.
    if (!options.programsDir) return;
    for (const char* file : {"VOK.EXE", "KIV.COM"}) {
        if (!fs::exists(*options.programsDir / file))
            throw FileError{std::string(file) + " is missing in " + options.programsDir->string() +
                            ": build the DOS targets first (cmake --build)"};
        fs::copy_file(*options.programsDir / file, work / file, fs::copy_options::overwrite_existing);
    }
}

// The work directory holds the DOS side's files under upper-case 8.3 names and the host
// side's (configuration, log, image copy) under lower-case ones.
bool isDosFileName(const std::string& name) {
    // The split is at the first dot, so "A.B.C" has the extension "B.C" and is refused for the
    // second dot. "README" passes without an extension; a single lower-case letter makes a name
    // the host's.
    size_t dot = name.find('.');
    std::string base = name.substr(0, dot);
    std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
    if (base.empty() || base.size() > 8 || extension.size() > 3 || extension.find('.') != std::string::npos)
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '$' || c == '-';
    });
}

std::vector<fs::path> dosFiles(const fs::path& work) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(work))
        if (entry.is_regular_file() && isDosFileName(entry.path().filename().string())) files.push_back(entry.path());
    // directory_iterator gives no fixed order; sorting makes the list the same from run to run.
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<fs::path> dosDirectories(const fs::path& work) {
    std::vector<fs::path> directories;
    for (const auto& entry : fs::directory_iterator(work))
        if (entry.is_directory() && isDosFileName(entry.path().filename().string()))
            directories.push_back(entry.path());
    return directories;
}

// --- Host programs, mtools and emulators -----------------------------------------------------------------

pid_t startEmulator(const fs::path& work, const char* logName, bool dieWithTool, const std::function<void()>& execute) {
    // Returns the child's pid, or -1 if fork fails. The child becomes leader of its own process
    // group, which awaitExit relies on to stop it together with its descendants.
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        setpgid(0, 0);
        // The kernel kills the child when its parent goes away, so an emulator does not outlive a
        // tool that was itself killed.
        if (dieWithTool) prctl(PR_SET_PDEATHSIG, SIGKILL);
        int log = open((work / logName).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (log >= 0) {
            dup2(log, 1);
            dup2(log, 2);
            close(log);
        }
        // With /dev/null as its input the emulator cannot take keystrokes from the tool's
        // terminal.
        int null = open("/dev/null", O_RDONLY);
        if (null >= 0) dup2(null, 0);
        if (chdir(work.c_str()) != 0) _exit(126);
        // execute is expected to replace the process by an exec. It comes back only if that
        // failed, and the 127 below is what sessionProblem reads as "could not be started".
        execute();
        _exit(127);
    }
    // Parent and child both set the group, because either may run first; after this call a kill of
    // the group finds it in place.
    setpgid(pid, pid);
    return pid;
}

// Death by a signal becomes 128 plus its number, as shells do it: SIGKILL, number 9, gives 137.
int exitStatus(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

// Gives the emulator two seconds to end by itself, asking every 10 ms, then kills it. The pid must
// come from startEmulator, since the negative pid below addresses a process group.
void awaitExit(pid_t pid, SessionResult& result) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) != pid) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(-pid, SIGKILL);
            // After SIGKILL the blocking wait collects the child, so no zombie stays behind and
            // status holds the real end.
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    result.status = exitStatus(status);
}

// Runs a program found through PATH and collects its output. If the pipe or the fork fails, the
// result is returned as it was constructed; a program that cannot be executed gives status 127.
ToolResult runTool(const std::vector<std::string>& args, bool withErrors) {
    ToolResult result;
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return result;
    pid_t pid = fork();
    if (pid < 0) {
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        return result;
    }
    if (pid == 0) {
        dup2(pipeEnds[1], 1);
        if (withErrors) {
            dup2(pipeEnds[1], 2);
        } else {
            int null = open("/dev/null", O_WRONLY);
            if (null >= 0) dup2(null, 2);
        }
        // The output descriptors are duplicates by now, so the original pipe ends are not needed
        // in the new program.
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        std::vector<char*> argv;
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    // The parent must close its write end, or read would not see the end of the output and the
    // loop would hang.
    close(pipeEnds[1]);
    char buffer[4096];
    ssize_t got;
    // The output is drained before waitpid; the other way round, a child that fills the pipe would
    // block while the parent waits for it.
    while ((got = read(pipeEnds[0], buffer, sizeof buffer)) > 0)
        result.output.append(buffer, static_cast<size_t>(got));
    close(pipeEnds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    result.status = exitStatus(status);
    return result;
}

ToolResult mtools(const std::string& command, const fs::path& image, std::vector<std::string> args,
                  bool withErrors) {
    // args is a copy, so the caller's list stays untouched. The command "mcopy" with the argument
    // "X" on a.img runs as mcopy -i a.img X.
    args.insert(args.begin(), {command, "-i", image.string()});
    return runTool(args, withErrors);
}

void mtoolsOrThrow(const std::string& command, const fs::path& image, const std::vector<std::string>& args) {
    ToolResult result = mtools(command, image, args);
    if (result.status != 0)
        throw FileError{command + " on " + image.string() + " failed (status " + std::to_string(result.status) +
                        "): " + trim(result.output)};
}

// --- Either DOS ------------------------------------------------------------------------------------------

Dos dosOf(const SessionOptions& options) {
    // The qemu option alone does not select QEMU: without a FreeDOS setting the session goes to
    // DOSBox.
    if (!options.freedos) return Dos::dosbox;
    return options.qemu.empty() ? Dos::freedos : Dos::qemu;
}

SessionResult runSession(const SessionOptions& options, const fs::path& work) {
    return backEndOf(dosOf(options)).run(options, work);
}

bool Arguments::next(std::string& word) {
    if (at_ >= words_.size()) return false;
    word = words_[at_++];
    return true;
}

std::string Arguments::value() {
    // fail ends the process, so the read below happens only with a word left.
    if (at_ >= words_.size()) fail();
    return words_[at_++];
}

// Takes the option's value from the words as well. False means that the option is not a common
// one, which lets toolMain offer it to the tool.
bool Arguments::sessionOption(const std::string& option, SessionOptions& options) {
    if (option == "--dosbox") {
        options.dosbox = value();
    } else if (option == "--dos-dir") {
        options.dosDir = value();
    } else if (option == "--programs") {
        options.programsDir = fs::path(value());
    } else if (option == "--freedos") {
        options.freedos = fs::path(value());
    } else if (option == "--qemu") {
        options.qemu = value();
    } else if (option == "--work") {
        options.work = fs::path(value());
    } else if (option == "--keep") {
        options.keep = true;
    } else if (option == "--timeout") {
        options.timeout = std::atoi(value().c_str());
        // atoi gives 0 for text that is not a number, so "abc" ends in the usage text just like
        // "0" or "-5".
        if (options.timeout <= 0) fail();
    } else {
        return false;
    }
    return true;
}

void Arguments::fail() const {
    std::cerr << usage_;
    std::exit(2);
}

int toolMain(int argc, char** argv, const Tool& tool) {
    Arguments args(argc, argv, tool.usage);
    for (std::string word; args.next(word);) {
        // Common options are tried first, so a tool cannot redefine one of them; a word that
        // neither side takes ends the program.
        if (!args.sessionOption(word, tool.session) && !(tool.option && tool.option(word, args))) args.fail();
    }
    // Checked after all the words, since the options may come in any order. The DOS directory is
    // required of every tool.
    if (tool.session.dosDir.empty() || (tool.complete && !tool.complete())) args.fail();
    try {
        return tool.run();
    } catch (const FileError& error) {
        std::cout << tool.name << ": " << error.message << "\n";
    } catch (const fs::filesystem_error& error) {
        std::cout << tool.name << ": " << error.what() << "\n";
    }
    // Reached only after a caught error; the exit code is the same as for wrong usage.
    return 2;
}

namespace {

std::string logTail(const BackEnd& layer, const fs::path& work) {
    std::string log = readFile(work / layer.logName);
    // Keeps the last 1500 bytes, where the reason for a failed run is most likely to stand.
    if (log.size() > 1500) log = "..." + log.substr(log.size() - 1500);
    return log;
}

}  // namespace

std::string sessionProblem(const SessionOptions& options, const SessionResult& session, const fs::path& work) {
    const BackEnd& layer = backEndOf(dosOf(options));
    const std::string emulator = layer.emulator;
    // Each layer names, through a member pointer, the option that holds its program, so the
    // message shows what was tried. The log is left out here because the emulator did not run.
    if (session.status == 127) return emulator + " could not be started: " + options.*layer.program + "\n";
    std::string problem;
    if (session.timedOut) {
        problem = "RUN.BAT did not finish within " + std::to_string(options.timeout) + " s; " + emulator + " was stopped.\n";
    } else if (!session.finished) {
        problem = "RUN.BAT did not get to its end (" + emulator + " status " + std::to_string(session.status) + ").\n";
    }
    // A full diskette is reported on its own or in addition to one of the problems above, as it
    // may be their cause.
    if (session.diskFull)
        problem += "The FreeDOS diskette ran out of room: the scenarios' files no longer fit on it.\n";
    if (problem.empty()) return "";
    // A layer that can read the screen leaves it in screen.txt when the run did not end.
    if (session.timedOut && fs::exists(work / "screen.txt")) problem += "the screen then:\n" + readFile(work / "screen.txt");
    return problem + layer.logName + ":\n" + logTail(layer, work) + "\n";
}

Readiness checkTools(const SessionOptions& options) { return backEndOf(dosOf(options)).ready(options); }

void finishWork(const fs::path& work, const SessionOptions& options, bool success) {
    // Only a directory made for this run is removed, and only after success; one given with --work
    // stays, and so does one that can explain a failure.
    if (success && !options.keep && !options.work) {
        fs::remove_all(work);
    } else {
        std::cout << "work directory: " << work.string() << "\n";
    }
}

}  // namespace dos_session
