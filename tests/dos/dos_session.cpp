#include "dos_session.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <iostream>
#include <mutex>
#include <sstream>
#include <thread>

namespace dos_session {

namespace {

const std::string workMarker = ".dos_runner";

}  // namespace

// --- The DOS layers ------------------------------------------------------------------------

namespace {

struct Layer {
    Dos dos;
    const char* name;
    const char* label;
    bool secondaryShellOwnsBreak;
};

constexpr Layer layers[] = {
    {Dos::dosbox, "dosbox", "DOSBox", false},
    {Dos::freedos, "freedos", "FreeDOS", true},
    {Dos::qemu, "qemu", "QEMU", true},
};

const Layer& layerOf(Dos dos) {
    for (const Layer& layer : layers)
        if (layer.dos == dos) return layer;
    return layers[0];
}

}  // namespace

const char* dosLabel(Dos dos) { return layerOf(dos).label; }
const char* dosName(Dos dos) { return layerOf(dos).name; }
bool secondaryShellOwnsBreak(Dos dos) { return layerOf(dos).secondaryShellOwnsBreak; }

std::optional<Dos> dosNamed(const std::string& name) {
    for (const Layer& layer : layers)
        if (name == layer.name) return layer.dos;
    return std::nullopt;
}

std::string dosNames() {
    std::string names;
    for (size_t i = 0; i < std::size(layers); ++i)
        names += std::string(i == 0 ? "" : i + 1 == std::size(layers) ? " or " : ", ") + layers[i].name;
    return names;
}

// --- Text and files ------------------------------------------------------------------------

std::string trim(const std::string& text) {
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
    if (found != nullptr) *found = static_cast<bool>(in);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out) throw FileError{"cannot write " + path.string()};
}

std::string withDosLineEnds(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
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
            if (!fs::is_empty(work) && !fs::exists(work / workMarker))
                throw FileError{work.string() + " is not empty and not a dos_runner work directory"};
            fs::remove_all(work);
        }
        fs::create_directories(work);
    } else {
        std::string pattern = (fs::absolute(dosDir).parent_path() / "dos-run-XXXXXX").string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (mkdtemp(buffer.data()) == nullptr) throw FileError{"cannot create a directory " + pattern};
        work = buffer.data();
    }
    writeFile(work / workMarker, "");
    return work;
}

void copyPrograms(const fs::path& dosDir, const fs::path& work, const std::vector<std::string>& needed) {
    for (const std::string& file : needed) {
        if (!fs::exists(dosDir / file))
            throw FileError{file + " is missing in " + dosDir.string() +
                            ": build the DOS targets first (cmake --build)"};
    }
    for (const auto& entry : fs::directory_iterator(dosDir)) {
        if (!entry.is_regular_file()) continue;
        fs::copy_file(entry.path(), work / upper(entry.path().filename().string()),
                      fs::copy_options::overwrite_existing);
    }
}

// The work directory holds the DOS side's files under upper-case 8.3 names and the host
// side's (configuration, log, image copy) under lower-case ones.
bool isDosFileName(const std::string& name) {
    size_t dot = name.find('.');
    std::string base = name.substr(0, dot);
    std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
    if (base.empty() || base.size() > 8 || extension.size() > 3 || extension.find('.') != std::string::npos)
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '$' || c == '-';
    });
}

namespace {

std::vector<fs::path> dosFiles(const fs::path& work) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(work))
        if (entry.is_regular_file() && isDosFileName(entry.path().filename().string())) files.push_back(entry.path());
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

}  // namespace

// --- The session: DOSBox, booting its own DOS or the FreeDOS diskette --------------------------------

namespace {

std::string dosboxConfig(const SessionOptions& options, const std::string& autoexec) {
    return "[sdl]\noutput=surface\n"
           "[cpu]\ncore=normal\ncycles=" + options.cycles + "\n"
           "[mixer]\nnosound=true\n"
           "[speaker]\npcspeaker=false\n"
           "[midi]\nmpu401=none\n"
           "[dos]\nkeyboardlayout=none\n"
           "[autoexec]\n" +
           autoexec;
}

// Starts an emulator in its own process group, in the work directory, its output into the log
// file there and no input; execute() runs in the child and does not return. Gives its process
// id, or -1. With dieWithTool it is killed should the tool end first.
pid_t startEmulator(const fs::path& work, const char* logName, bool dieWithTool, const std::function<void()>& execute) {
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        setpgid(0, 0);
        if (dieWithTool) prctl(PR_SET_PDEATHSIG, SIGKILL);
        int log = open((work / logName).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (log >= 0) {
            dup2(log, 1);
            dup2(log, 2);
            close(log);
        }
        int null = open("/dev/null", O_RDONLY);
        if (null >= 0) dup2(null, 0);
        if (chdir(work.c_str()) != 0) _exit(126);
        execute();
        _exit(127);
    }
    setpgid(pid, pid);
    return pid;
}

// DOSBox headless, with the work directory as its home too.
pid_t startDosbox(const std::string& dosbox, const fs::path& work, const std::string& config) {
    writeFile(work / "dosbox.conf", config);
    return startEmulator(work, "dosbox.log", false, [&] {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("HOME", work.c_str(), 1);  // DOSBox keeps its own settings under $HOME
        std::string conf = (work / "dosbox.conf").string();
        execl(dosbox.c_str(), dosbox.c_str(), "-conf", conf.c_str(), "-noconsole", static_cast<char*>(nullptr));
    });
}

int exitStatus(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

// Waits until DOSBox ends or, checked every 50 ms, done() gives true or the deadline passes.
// Gives true when DOSBox ended by itself, with its status.
template <typename Done>
bool waitForDosbox(pid_t pid, std::chrono::steady_clock::time_point deadline, Done done, SessionResult& result) {
    for (;;) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            result.status = exitStatus(status);
            return true;
        }
        if (done()) return false;
        if (std::chrono::steady_clock::now() > deadline) {
            result.timedOut = true;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// Ends DOSBox: SIGTERM lets it quit and close the image file; its process group is killed
// when it has not ended after two seconds.
void stopDosbox(pid_t pid, SessionResult& result) {
    kill(pid, SIGTERM);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) != pid) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(-pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    result.status = exitStatus(status);
}

// Drives beside C: for DOSBox's own DOS (below, with mtools).
std::string extraDrives(const fs::path& work);

// DOSBox's own DOS with the work directory as drive C:; DOSBox ends after RUN.BAT.
SessionResult runDosboxDos(const SessionOptions& options, const fs::path& work) {
    SessionResult result;
    auto begin = std::chrono::steady_clock::now();
    pid_t pid = startDosbox(options.dosbox, work,
                            dosboxConfig(options, extraDrives(work) + "mount c \"" + work.string() +
                                                      "\"\nc:\ncall RUN.BAT\nexit\n"));
    if (pid < 0) return result;
    result.started = true;
    auto never = [] { return false; };
    if (!waitForDosbox(pid, begin + std::chrono::seconds(options.timeout), never, result)) stopDosbox(pid, result);
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    result.finished = fs::exists(work / "DONE.TXT");
    return result;
}

}  // namespace

// --- Host programs and mtools --------------------------------------------------------------------------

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
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        std::vector<char*> argv;
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(pipeEnds[1]);
    char buffer[4096];
    ssize_t got;
    while ((got = read(pipeEnds[0], buffer, sizeof buffer)) > 0)
        result.output.append(buffer, static_cast<size_t>(got));
    close(pipeEnds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    result.status = exitStatus(status);
    return result;
}

namespace {

// An mtools command on the image (mtools' -i IMAGE goes after the command's name).
ToolResult mtools(const std::string& command, const fs::path& image, std::vector<std::string> args,
                  bool withErrors = true) {
    args.insert(args.begin(), {command, "-i", image.string()});
    return runTool(args, withErrors);
}

void mtoolsOrThrow(const std::string& command, const fs::path& image, const std::vector<std::string>& args) {
    ToolResult result = mtools(command, image, args);
    if (result.status != 0)
        throw FileError{command + " on " + image.string() + " failed (status " + std::to_string(result.status) +
                        "): " + trim(result.output)};
}

// Drives of known geometry beside C: for DOSBox's own DOS: D: with 512-byte sectors, E: with
// 2048-byte sectors and the label VOKDISK, and in A: a blank 1.44 MB diskette labelled MY DISK.
std::string extraDrives(const fs::path& work) {
    fs::create_directories(work / "drive-d");
    fs::create_directories(work / "drive-e");
    const fs::path floppy = work / "floppy.img";
    fs::remove(floppy);
    ToolResult made = mtools("mformat", floppy, {"-f", "1440", "-C", "-v", "MY DISK", "::"});
    if (made.status != 0) throw FileError{"mformat failed: " + trim(made.output)};
    return "mount d \"" + (work / "drive-d").string() + "\" -size 512,4,2000,1000\n" + "mount e \"" +
           (work / "drive-e").string() + "\" -size 2048,32,4000,3000 -label VOKDISK\n" + "imgmount a \"" +
           floppy.string() + "\" -t floppy\n";
}

bool mtoolsUsable() {
    if (runTool({"mtype", "-V"}).status == 0) return true;
    std::cout << "mtools not found: install it (apt-get install mtools, as scripts/setup.sh does).\n";
    return false;
}

// --- FreeDOS ---------------------------------------------------------------------------------------

const std::string freedosDirectory = "T";  // on the image, for the run's files
constexpr long diskFullBelow = 4096;        // bytes free after a run: the last files may be lost

std::string missingImageMessage(const fs::path& image) {
    return "no FreeDOS boot diskette at " + image.string() +
           ": put FDBOOT.IMG there or configure with -DVOK_FREEDOS_IMAGE=...\n";
}

// "N NNN NNN bytes free", the last line of mdir.
long freeBytes(const fs::path& image) {
    ToolResult listing = mtools("mdir", image, {"::"}, false);
    size_t at = listing.output.rfind(" bytes free");
    if (at == std::string::npos) return -1;
    size_t start = listing.output.rfind('\n', at);
    start = start == std::string::npos ? 0 : start + 1;
    std::string digits;
    for (char c : listing.output.substr(start, at - start))
        if (c >= '0' && c <= '9') digits += c;
    return digits.empty() ? -1 : std::stol(digits);
}

// A copy of the FreeDOS diskette, labelled as the options say, with the work directory's DOS
// files in \T and an AUTOEXEC.BAT that runs RUN.BAT there.
fs::path prepareImage(const SessionOptions& options, const fs::path& work) {
    fs::path image = work / "freedos.img";
    fs::copy_file(*options.freedos, image, fs::copy_options::overwrite_existing);
    fs::permissions(image, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
    // FreeDOS reads 8.3 names only; without long names mtools stores exactly those. Once, before
    // any session of a tool that runs several side by side starts a program.
    static std::once_flag environment;
    std::call_once(environment, [] {
        setenv("MTOOLS_NO_VFAT", "1", 1);
        setenv("MTOOLS_SKIP_CHECK", "1", 1);
    });
    if (!options.diskLabel.empty()) mtoolsOrThrow("mlabel", image, {"::" + options.diskLabel});
    writeFile(work / "autoexec.bat", "@ECHO OFF\r\nCD \\" + freedosDirectory + "\r\nCALL RUN.BAT\r\n");
    mtoolsOrThrow("mcopy", image, {"-o", (work / "autoexec.bat").string(), "::AUTOEXEC.BAT"});
    mtoolsOrThrow("mmd", image, {"::" + freedosDirectory});
    for (const fs::path& directory : dosDirectories(work))  // with everything in them
        mtoolsOrThrow("mcopy", image, {"-s", "-m", directory.string(), "::" + freedosDirectory});
    std::vector<std::string> copyIn = {"-m"};  // with their times
    for (const fs::path& file : dosFiles(work))
        copyIn.push_back(file.string());
    copyIn.push_back("::" + freedosDirectory);
    mtoolsOrThrow("mcopy", image, copyIn);
    return image;
}

// RUN.BAT's last file on the image.
bool imageEnded(const fs::path& image) {
    ToolResult end = mtools("mtype", image, {"::" + freedosDirectory + "/END.TXT"}, false);
    return end.status == 0 && end.output == "end\r\n";
}

// Every file of \T back into the work directory, and what the run left of the diskette.
void collectImage(const fs::path& image, const fs::path& work, SessionResult& result) {
    mtoolsOrThrow("mcopy", image, {"-o", "::" + freedosDirectory + "/*", work.string()});
    result.diskFull = freeBytes(image) < diskFullBelow;
    result.finished = readFile(work / "DONE.TXT") == "done\r\n";
}

// Boots the diskette in DOSBox, waits for END.TXT to show on the image, ends DOSBox and
// copies every file of \T back.
SessionResult runFreedos(const SessionOptions& options, const fs::path& work) {
    SessionResult result;
    auto begin = std::chrono::steady_clock::now();
    fs::path image = prepareImage(options, work);
    pid_t pid = startDosbox(options.dosbox, work,
                            dosboxConfig(options, "imgmount a \"" + image.string() + "\" -t floppy\nboot -l a\n"));
    if (pid < 0) return result;
    result.started = true;
    auto ended = [&] { return imageEnded(image); };
    if (!waitForDosbox(pid, begin + std::chrono::seconds(options.timeout), ended, result)) stopDosbox(pid, result);
    collectImage(image, work, result);
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    return result;
}

// --- QEMU ------------------------------------------------------------------------------------------

// Starts QEMU headless in its own process group in the work directory, with QMP on the socket
// monitor.sock, COM1 written to serial.txt and, unless the machine options say otherwise, LPT1
// to printer.out; a restart stops the machine first (see restartMachine).
pid_t startQemu(const SessionOptions& options, const fs::path& work) {
    std::vector<std::string> args = {options.qemu, "-display", "none", "-drive", "file=freedos.img,format=raw,if=floppy",
                                     "-boot", "a", "-qmp", "unix:monitor.sock,server,nowait", "-serial",
                                     "file:serial.txt", "-action", "reboot=shutdown,shutdown=pause"};
    if (std::find(options.machine.begin(), options.machine.end(), "-parallel") == options.machine.end())
        args.insert(args.end(), {"-parallel", "file:printer.out"});
    args.insert(args.end(), options.machine.begin(), options.machine.end());
    fs::remove(work / "monitor.sock");
    fs::remove(work / "serial.txt");
    fs::remove(work / "resets.txt");
    return startEmulator(work, "qemu.log", true, [&] {
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
    });
}

// QEMU's machine protocol (QMP) on its socket: its commands, the human monitor's commands
// through it, and the events it sends, read as text.
class Monitor {
public:
    explicit Monitor(const fs::path& socketPath) : path_(socketPath) {}
    ~Monitor() {
        if (fd_ >= 0) close(fd_);
    }
    bool command(const std::string& json) {
        if (fd_ < 0 && !connectSocket()) return false;
        std::string line = json + "\n";
        return write(fd_, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    }
    bool human(const std::string& commandLine) {
        std::string escaped;
        for (char c : commandLine) {
            if (c == '"' || c == '\\') escaped += '\\';
            escaped += c;
        }
        return command(R"({"execute": "human-monitor-command", "arguments": {"command-line": ")" + escaped + "\"}}");
    }
    // What a human monitor command answers (its text, without the JSON around it).
    std::string answer(const std::string& commandLine) {
        drain();
        received_.clear();
        human(commandLine);
        const std::string mark = "\"return\": \"";
        for (int i = 0; i < 100; ++i) {
            drain();
            size_t at = received_.find(mark);
            size_t end = at == std::string::npos ? at : received_.find('"', at + mark.size());
            if (end != std::string::npos) return received_.substr(at + mark.size(), end - at - mark.size());
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return "";
    }
    void drain() {
        if (fd_ < 0 && !connectSocket()) return;  // QEMU may not have made its socket yet
        char buffer[4096];
        ssize_t got;
        while ((got = read(fd_, buffer, sizeof buffer)) > 0)
            received_.append(buffer, static_cast<size_t>(got));
    }
    // Whether the machine stopped (an event since the last look).
    bool stopped() {
        size_t at = received_.find("\"event\": \"STOP\"");
        if (at == std::string::npos) return false;
        received_.erase(0, at + 1);
        return true;
    }

private:
    bool connectSocket() {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::string name = path_.string();
        if (name.size() >= sizeof address.sun_path) return false;
        std::copy(name.begin(), name.end(), address.sun_path);
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0) return false;
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            close(fd);
            return false;
        }
        fcntl(fd, F_SETFL, O_NONBLOCK);
        fd_ = fd;
        return command(R"({"execute": "qmp_capabilities"})");
    }
    fs::path path_;
    int fd_ = -1;
    std::string received_;
};

// A restart the guest asked for stops the machine (-action reboot=shutdown,shutdown=pause)
// before the BIOS runs again: the boot flag at 40:72h as the program left it goes on a line of
// resets.txt, and the machine restarts.
void restartMachine(Monitor& monitor, const fs::path& work) {
    std::string answer = monitor.answer("xp /1hx 0x472");  // "0000000000000472: 0x1234\r\n"
    size_t at = answer.find("0x");
    std::string flag = at == std::string::npos ? "?" : answer.substr(at + 2, answer.find_first_of("\\ ", at) - at - 2);
    writeFile(work / "resets.txt", readFile(work / "resets.txt") + upper(flag) + "\n");
    monitor.command(R"({"execute": "set-action", "arguments": {"reboot": "reset"}})");
    monitor.command(R"({"execute": "system_reset"})");
    monitor.command(R"({"execute": "set-action", "arguments": {"reboot": "shutdown"}})");
    monitor.command(R"({"execute": "cont"})");
}

// Boots the diskette on QEMU's PC. The lines the batch file writes to COM1 set off the typed
// keys; END.TXT on the image ends the session through the monitor.
SessionResult runQemu(const SessionOptions& options, const fs::path& work) {
    using Clock = std::chrono::steady_clock;
    SessionResult result;
    auto begin = Clock::now();
    fs::path image = prepareImage(options, work);
    pid_t pid = startQemu(options, work);
    if (pid < 0) return result;
    result.started = true;
    Monitor monitor(work / "monitor.sock");
    struct Due {
        Clock::time_point at;
        const TypedKey* key;
    };
    std::vector<Due> due;  // keys to type for the run that wrote its mark last
    size_t serialRead = 0;
    std::string serialLine;
    auto lastEndCheck = begin;
    auto deadline = begin + std::chrono::seconds(options.timeout);
    bool ended = false;
    for (;;) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            result.status = exitStatus(status);
            break;
        }
        auto now = Clock::now();
        std::string serial = readFile(work / "serial.txt");
        for (; serialRead < serial.size(); ++serialRead) {
            char c = serial[serialRead];
            if (c != '\n') {
                serialLine += c;
                continue;
            }
            std::string mark = trim(serialLine);
            serialLine.clear();
            due.clear();  // a run's keys not typed before the next run starts are dropped
            for (const TypedKey& key : options.typedKeys)
                if (key.mark == mark) due.push_back({now + std::chrono::milliseconds(key.milliseconds), &key});
        }
        for (auto it = due.begin(); it != due.end();) {
            if (it->at <= now) {
                monitor.human("sendkey " + it->key->key);
                it = due.erase(it);
            } else {
                ++it;
            }
        }
        monitor.drain();
        if (monitor.stopped()) restartMachine(monitor, work);
        if (now - lastEndCheck > std::chrono::milliseconds(50)) {
            lastEndCheck = now;
            if (imageEnded(image)) {
                ended = true;
                break;
            }
        }
        if (now > deadline) {
            result.timedOut = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (result.timedOut) {  // what the screen shows then, for the report
        monitor.human("pmemsave 0xB8000 4000 \"screen.bin\"");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        std::string cells = readFile(work / "screen.bin"), text;
        for (size_t row = 0; row * 160 < cells.size(); ++row) {
            std::string line;
            for (size_t column = 0; column < 80 && row * 160 + column * 2 < cells.size(); ++column)
                line += cells[row * 160 + column * 2];
            text += trim(line) + "\n";
        }
        writeFile(work / "screen.txt", text);
    }
    if (ended || result.timedOut) {
        monitor.command(R"({"execute": "quit"})");
        auto stop = Clock::now() + std::chrono::seconds(2);
        int status = 0;
        while (waitpid(pid, &status, WNOHANG) != pid) {
            if (Clock::now() > stop) {
                kill(-pid, SIGKILL);
                waitpid(pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        result.status = exitStatus(status);
    }
    collectImage(image, work, result);
    result.seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    return result;
}

}  // namespace

// --- Either DOS ------------------------------------------------------------------------------------------

Dos dosOf(const SessionOptions& options) {
    if (!options.freedos) return Dos::dosbox;
    return options.qemu.empty() ? Dos::freedos : Dos::qemu;
}

SessionResult runSession(const SessionOptions& options, const fs::path& work) {
    switch (dosOf(options)) {
        case Dos::dosbox: return runDosboxDos(options, work);
        case Dos::freedos: return runFreedos(options, work);
        case Dos::qemu: return runQemu(options, work);
    }
    return {};
}

bool Arguments::next(std::string& word) {
    if (at_ >= words_.size()) return false;
    word = words_[at_++];
    return true;
}

std::string Arguments::value() {
    if (at_ >= words_.size()) fail();
    return words_[at_++];
}

bool Arguments::sessionOption(const std::string& option, SessionOptions& options) {
    if (option == "--dosbox") {
        options.dosbox = value();
    } else if (option == "--dos-dir") {
        options.dosDir = value();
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
        if (!args.sessionOption(word, tool.session) && !(tool.option && tool.option(word, args))) args.fail();
    }
    if (tool.session.dosDir.empty() || (tool.complete && !tool.complete())) args.fail();
    try {
        return tool.run();
    } catch (const FileError& error) {
        std::cout << tool.name << ": " << error.message << "\n";
    } catch (const fs::filesystem_error& error) {
        std::cout << tool.name << ": " << error.what() << "\n";
    }
    return 2;
}

namespace {

std::string logName(const SessionOptions& options) { return dosOf(options) == Dos::qemu ? "qemu.log" : "dosbox.log"; }

std::string logTail(const SessionOptions& options, const fs::path& work) {
    std::string log = readFile(work / logName(options));
    if (log.size() > 1500) log = "..." + log.substr(log.size() - 1500);
    return log;
}

}  // namespace

std::string sessionProblem(const SessionOptions& options, const SessionResult& session, const fs::path& work) {
    const char* emulator = dosOf(options) == Dos::qemu ? "QEMU" : "DOSBox";
    if (session.status == 127)
        return std::string(emulator) + " could not be started: " + (dosOf(options) == Dos::qemu ? options.qemu : options.dosbox) + "\n";
    std::string problem;
    if (session.timedOut) {
        problem = "RUN.BAT did not finish within " + std::to_string(options.timeout) + " s; " + emulator + " was stopped.\n";
    } else if (!session.finished) {
        problem = "RUN.BAT did not get to its end (" + std::string(emulator) + " status " + std::to_string(session.status) + ").\n";
    }
    if (session.diskFull)
        problem += "The FreeDOS diskette ran out of room: the scenarios' files no longer fit on it.\n";
    if (problem.empty()) return "";
    if (dosOf(options) == Dos::qemu && session.timedOut) problem += "the screen then:\n" + readFile(work / "screen.txt");
    return problem + logName(options) + ":\n" + logTail(options, work) + "\n";
}

// --- Tools -------------------------------------------------------------------------------------------

namespace {

bool dosboxUsable(const std::string& dosbox) {
    if (dosbox.empty() || dosbox.find("NOTFOUND") != std::string::npos || access(dosbox.c_str(), X_OK) != 0) {
        std::cout << "DOSBox not found (" << (dosbox.empty() ? "no --dosbox" : dosbox)
                  << "): install it (apt-get install dosbox) and configure the build again.\n";
        return false;
    }
    return true;
}

bool qemuUsable(const std::string& qemu) {
    if (access(qemu.c_str(), X_OK) != 0) {
        std::cout << "QEMU not found (" << qemu
                  << "): install it (apt-get install qemu-system-x86, as scripts/setup.sh does) and configure the build again.\n";
        return false;
    }
    return true;
}

}  // namespace

Readiness checkTools(const SessionOptions& options) {
    if (dosOf(options) == Dos::qemu ? !qemuUsable(options.qemu) : !dosboxUsable(options.dosbox))
        return Readiness::missingTool;
    if (!options.freedos) return Readiness::ready;
    if (!fs::is_regular_file(*options.freedos)) {
        std::cout << missingImageMessage(*options.freedos);
        return Readiness::missingImage;
    }
    return mtoolsUsable() ? Readiness::ready : Readiness::missingTool;
}

void finishWork(const fs::path& work, const SessionOptions& options, bool success) {
    if (success && !options.keep && !options.work) {
        fs::remove_all(work);
    } else {
        std::cout << "work directory: " << work.string() << "\n";
    }
}

}  // namespace dos_session
