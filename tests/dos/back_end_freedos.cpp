// The FreeDOS diskette, which this layer boots in DOSBox and QEMU's layer on its PC: a copy in
// the work directory, filled and read back with mtools.
#include <stdlib.h>

#include <chrono>
#include <iostream>
#include <mutex>

#include "back_end.h"

namespace dos_session {

namespace {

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

bool mtoolsUsable() {
    if (runTool({"mtype", "-V"}).status == 0) return true;
    std::cout << "mtools not found: install it (apt-get install mtools, as scripts/setup.sh does).\n";
    return false;
}

}  // namespace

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

bool imageEnded(const fs::path& image) {
    ToolResult end = mtools("mtype", image, {"::" + freedosDirectory + "/END.TXT"}, false);
    return end.status == 0 && end.output == "end\r\n";
}

void collectImage(const fs::path& image, const fs::path& work, SessionResult& result) {
    mtoolsOrThrow("mcopy", image, {"-o", "::" + freedosDirectory + "/*", work.string()});
    result.diskFull = freeBytes(image) < diskFullBelow;
    result.finished = readFile(work / "DONE.TXT") == "done\r\n";
}

Readiness disketteReady(const SessionOptions& options) {
    if (!fs::is_regular_file(*options.freedos)) {
        std::cout << missingImageMessage(*options.freedos);
        return Readiness::missingImage;
    }
    return mtoolsUsable() ? Readiness::ready : Readiness::missingTool;
}

namespace {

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

Readiness freedosReady(const SessionOptions& options) {
    Readiness dosbox = dosboxReady(options);
    return dosbox != Readiness::ready ? dosbox : disketteReady(options);
}

}  // namespace

const BackEnd freedosBackEnd = {Dos::freedos, "freedos", "FreeDOS", "DOSBox", &SessionOptions::dosbox, "dosbox.log",
                                true,         runFreedos, freedosReady};

}  // namespace dos_session
