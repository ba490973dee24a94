// One session of headless DOSBox or QEMU for the host tools (dos_runner, dos_package,
// dos_pictures, dos_bench), and the main() they share: a work directory with the DOS
// programs, DOSBox with a configuration written per run, under DOSBox's own DOS (the work
// directory is drive C:) or FreeDOS booted from a copy of a diskette image (the work
// directory's DOS files and directories go into the image's \T with mtools, and its files come
// back the same way), in DOSBox or on QEMU's PC (SeaBIOS, with its keyboard controller, floppy
// controller, parallel port and reset); there keys can be typed on the emulated keyboard while
// the batch file runs.
// Either way the session runs the work directory's RUN.BAT, which ends by writing DONE.TXT
// and then END.TXT.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace dos_session {

constexpr int defaultTimeoutSeconds = 120;

struct FileError {
    std::string message;
};

std::string trim(const std::string& text);
std::string upper(std::string text);
std::string readFile(const fs::path& path, bool* found = nullptr);
void writeFile(const fs::path& path, const std::string& text);
// The text with every bare line feed as CR LF: FreeCOM loses its way in a batch file with
// bare line feeds (a GOTO never returns).
std::string withDosLineEnds(const std::string& text);

// The DOS layers a session boots. A new layer is a value here, a back end of its own in a file
// of its own (back_end.h) and its place in dos_session.cpp's list of them.
enum class Dos { dosbox, freedos, qemu };

const char* dosLabel(Dos dos);  // for people: "DOSBox", "FreeDOS", "QEMU"
const char* dosName(Dos dos);   // for files and options: "dosbox", "freedos", "qemu"
std::optional<Dos> dosNamed(const std::string& name);
std::string dosNames();  // "dosbox, freedos or qemu"
// Whether a program run by the layer's shell in a secondary shell (COMSPEC /C) finds that
// shell through INT 23h, or the outer one (DOSBox's nested shell leaves INT 23h alone).
bool secondaryShellOwnsBreak(Dos dos);

// Keys typed on QEMU's keyboard: when the batch file writes the line MARK to COM1, each key
// (a QEMU key name such as y, ret or ctrl-pause) follows after its milliseconds.
struct TypedKey {
    std::string mark;
    int milliseconds;
    std::string key;
};

struct SessionOptions {
    std::string dosbox;
    fs::path dosDir;
    std::optional<fs::path> programsDir;  // VOK.EXE and KIV.COM of another build, over dosDir's
    std::optional<fs::path> freedos;  // the boot diskette; DOSBox's own DOS without
    std::string diskLabel;            // the volume label of its copy, when not empty (mlabel)
    std::optional<fs::path> work;
    bool keep = false;
    int timeout = defaultTimeoutSeconds;
    std::string cycles = "max";  // DOSBox's [cpu] cycles=
    std::string qemu;                  // qemu-system-i386: boot the diskette there, not in DOSBox
    std::vector<std::string> machine;  // QEMU's options for the machine (-cpu 486, -m 4, ...)
    std::vector<TypedKey> typedKeys;
};

Dos dosOf(const SessionOptions& options);

// A host tool's command line, read one word at a time. value() gives the word after an
// option, and a missing one, like fail(), shows the usage and ends the tool with exit code 2.
// sessionOption() takes the options every session tool knows: --dosbox PATH, --dos-dir DIR,
// --programs DIR, --freedos IMAGE, --qemu PATH, --work DIR, --keep and --timeout SECONDS.
class Arguments {
public:
    Arguments(int argc, char** argv, const char* usage) : words_(argv + 1, argv + argc), usage_(usage) {}
    bool next(std::string& word);
    std::string value();
    bool nextIs(const std::string& word) const { return at_ < words_.size() && words_[at_] == word; }
    bool nextIsPlainWord() const { return at_ < words_.size() && words_[at_].rfind("--", 0) != 0; }
    bool sessionOption(const std::string& option, SessionOptions& options);
    [[noreturn]] void fail() const;

private:
    std::vector<std::string> words_;
    size_t at_ = 0;
    const char* usage_;
};

// A host DOS tool, for toolMain: its name (in its messages), its usage text, where the
// session options go, and its own options (false for a word that is not one), whether the
// command line is complete beyond --dos-dir, and its work, which gives the exit code.
struct Tool {
    const char* name;
    const char* usage;
    SessionOptions& session;
    std::function<bool(const std::string& option, Arguments& args)> option = nullptr;
    std::function<bool()> complete = nullptr;
    std::function<int()> run;
};

// The main() of every host DOS tool: reads the command line, runs the tool and gives its exit
// code. A wrong command line shows the usage and gives 2; so does a FileError or a file system
// error, shown as "NAME: message".
int toolMain(int argc, char** argv, const Tool& tool);

// The work directory: prepareWork gives a fresh one (the requested one emptied, when it is
// one of ours, or a new one next to dosDir); copyPrograms copies dosDir's files into it,
// once the needed ones are there, and then programsDir's over them;
// finishWork removes it after a successful run that was not asked to keep it, and otherwise
// says where it is.
fs::path prepareWork(const std::optional<fs::path>& requested, const fs::path& dosDir);
void copyPrograms(const SessionOptions& options, const fs::path& work,
                  const std::vector<std::string>& needed = {"VOK.EXE", "CAPTURE.COM"});
void finishWork(const fs::path& work, const SessionOptions& options, bool success);

// The work directory holds the DOS side's files under upper-case 8.3 names (and the host
// side's under lower-case ones).
bool isDosFileName(const std::string& name);

struct ToolResult {
    int status = -1;
    std::string output;  // standard output, and standard error when asked for
};

// Runs a program (a path, or a name found on PATH) and collects what it prints.
ToolResult runTool(const std::vector<std::string>& args, bool withErrors = true);

enum class Readiness { ready, missingImage, missingTool };

// The layer's emulator, and for the diskette layers the image and mtools; says what is missing.
Readiness checkTools(const SessionOptions& options);

struct SessionResult {
    bool started = false;
    bool timedOut = false;
    bool finished = false;  // RUN.BAT's DONE.TXT is in the work directory
    bool diskFull = false;  // the FreeDOS diskette had no room left after the run
    int status = -1;        // DOSBox's exit status
    double seconds = 0;
};

// Boots the DOS of the options and runs RUN.BAT; the files it wrote are then in the work
// directory.
SessionResult runSession(const SessionOptions& options, const fs::path& work);

// Why RUN.BAT did not run to its end; empty when it did.
std::string sessionProblem(const SessionOptions& options, const SessionResult& session, const fs::path& work);

}  // namespace dos_session
