// DOSBox, and the session of DOSBox's own DOS: the work directory is drive C:, and D:, E: and
// A: are drives of known geometry.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <iostream>
#include <thread>

#include "back_end.h"

namespace dos_session {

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

bool waitForDosbox(pid_t pid, std::chrono::steady_clock::time_point deadline, const std::function<bool()>& done,
                   SessionResult& result) {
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

void stopDosbox(pid_t pid, SessionResult& result) {
    kill(pid, SIGTERM);
    awaitExit(pid, result);
}

namespace {

bool dosboxUsable(const std::string& dosbox) {
    if (dosbox.empty() || dosbox.find("NOTFOUND") != std::string::npos || access(dosbox.c_str(), X_OK) != 0) {
        std::cout << "DOSBox not found (" << (dosbox.empty() ? "no --dosbox" : dosbox)
                  << "): install it (apt-get install dosbox) and configure the build again.\n";
        return false;
    }
    return true;
}

}  // namespace

Readiness dosboxReady(const SessionOptions& options) {
    return dosboxUsable(options.dosbox) ? Readiness::ready : Readiness::missingTool;
}

namespace {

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

const BackEnd dosboxBackEnd = {Dos::dosbox, "dosbox", "DOSBox", "DOSBox", &SessionOptions::dosbox, "dosbox.log",
                               false,       runDosboxDos, dosboxReady};

}  // namespace dos_session
