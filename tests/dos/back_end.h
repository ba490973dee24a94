// The DOS layers a session boots, one file each behind one interface: DOSBox's own DOS
// (back_end_dosbox.cpp), the FreeDOS diskette booted in DOSBox (back_end_freedos.cpp) and the
// same diskette on QEMU's PC (back_end_qemu.cpp). Besides the interface, what the files share:
// the emulator process and mtools (dos_session.cpp), DOSBox (back_end_dosbox.cpp), which the
// FreeDOS layer boots too, and the diskette (back_end_freedos.cpp), which QEMU boots too.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "dos_session.h"

namespace dos_session {

struct BackEnd {
    Dos dos;
    const char* name;      // for files and options
    const char* label;     // for people
    const char* emulator;  // the emulator, in messages
    std::string SessionOptions::*program;  // its program
    const char* logName;                   // its output, in the work directory
    bool secondaryShellOwnsBreak;          // see dos_session.h
    // Boots the DOS and runs RUN.BAT; the files it wrote are then in the work directory.
    SessionResult (*run)(const SessionOptions& options, const fs::path& work);
    // Whether the emulator and what the DOS boots from are there; says what is missing.
    Readiness (*ready)(const SessionOptions& options);
};

extern const BackEnd dosboxBackEnd;
extern const BackEnd freedosBackEnd;
extern const BackEnd qemuBackEnd;

// --- dos_session.cpp

// Starts an emulator in its own process group, in the work directory, its output into the log
// file there and no input; execute() runs in the child and does not return. Gives its process
// id, or -1. With dieWithTool it is killed should the tool end first.
pid_t startEmulator(const fs::path& work, const char* logName, bool dieWithTool, const std::function<void()>& execute);
// A waitpid status as an exit code: 128 + the signal that ended the process.
int exitStatus(int status);
// After the emulator was asked to quit: waits up to two seconds for it to end, else kills its
// process group; its exit status into result.
void awaitExit(pid_t pid, SessionResult& result);
// An mtools command on the image (mtools' -i IMAGE goes after the command's name).
ToolResult mtools(const std::string& command, const fs::path& image, std::vector<std::string> args,
                  bool withErrors = true);
void mtoolsOrThrow(const std::string& command, const fs::path& image, const std::vector<std::string>& args);
// The work directory's DOS files and directories, as the diskette takes them.
std::vector<fs::path> dosFiles(const fs::path& work);
std::vector<fs::path> dosDirectories(const fs::path& work);

// --- back_end_dosbox.cpp

// DOSBox's configuration: the options' cycles, no sound, and these AUTOEXEC lines.
std::string dosboxConfig(const SessionOptions& options, const std::string& autoexec);
// DOSBox headless, with the work directory as its home too.
pid_t startDosbox(const std::string& dosbox, const fs::path& work, const std::string& config);
// Waits until DOSBox ends or, checked every 50 ms, done() gives true or the deadline passes.
// Gives true when DOSBox ended by itself, with its status.
bool waitForDosbox(pid_t pid, std::chrono::steady_clock::time_point deadline, const std::function<bool()>& done,
                   SessionResult& result);
// Ends DOSBox: SIGTERM lets it quit and close the image file; its process group is killed
// when it has not ended after two seconds.
void stopDosbox(pid_t pid, SessionResult& result);
Readiness dosboxReady(const SessionOptions& options);

// --- back_end_freedos.cpp

// A copy of the FreeDOS diskette in the work directory, labelled as the options say, with the
// work directory's DOS files in \T and an AUTOEXEC.BAT that runs RUN.BAT there.
fs::path prepareImage(const SessionOptions& options, const fs::path& work);
// RUN.BAT's last file on the image.
bool imageEnded(const fs::path& image);
// Every file of \T back into the work directory, and what the run left of the diskette.
void collectImage(const fs::path& image, const fs::path& work, SessionResult& result);
// The diskette and mtools.
Readiness disketteReady(const SessionOptions& options);

}  // namespace dos_session
