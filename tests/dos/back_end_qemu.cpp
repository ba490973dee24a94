// The FreeDOS diskette on QEMU's PC (SeaBIOS, with its keyboard controller, floppy controller,
// parallel port and reset), driven through QEMU's monitor: keys typed while the batch file
// runs, the restarts it asks for, the screen when it does not end.
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <thread>

#include "back_end.h"

namespace dos_session {

namespace {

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
        awaitExit(pid, result);
    }
    collectImage(image, work, result);
    result.seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    return result;
}

bool qemuUsable(const std::string& qemu) {
    if (access(qemu.c_str(), X_OK) != 0) {
        std::cout << "QEMU not found (" << qemu
                  << "): install it (apt-get install qemu-system-x86, as scripts/setup.sh does) and configure the build again.\n";
        return false;
    }
    return true;
}

Readiness qemuReady(const SessionOptions& options) {
    return qemuUsable(options.qemu) ? disketteReady(options) : Readiness::missingTool;
}

}  // namespace

const BackEnd qemuBackEnd = {Dos::qemu, "qemu", "QEMU", "QEMU", &SessionOptions::qemu, "qemu.log",
                             true,      runQemu, qemuReady};

}  // namespace dos_session
