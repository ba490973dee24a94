// Files and disks as DOS shows them: drives with geometry, labels and current directories, a
// small file system of sizes, dates and attributes, and the INT 21h functions and the absolute
// disk read (INT 25h) that reach them. The diskettes' BIOS side is in diskettes.h.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>

#include "platform/sim/device.h"
#include "platform/sim/machine.h"
#include "platform/sim/memory.h"

namespace sim {

struct Drive {
    Disk disk;
    std::string currentDirectory;        // without drive and leading backslash
    std::optional<Diskette> diskette;    // A: and B: only
    // Whether DOS can read it: a diskette that only fails a few verifies reads in the end.
    bool ready() const { return !diskette || diskette->status == 0 || diskette->failingVerifies >= 0; }
};

class Files : public Device {
public:
    explicit Files(Memory& memory);

    void interrupt(uint8_t number, platform::Registers& regs, void* buffer) override;

    // DOS closes the handles of the program that ended and points the DTA at the new one's PSP.
    void startProgram();

    // 0-based drive numbers.
    Drive* drive(uint8_t number);
    void setDisk(uint8_t number, const Disk& disk);
    void removeDisk(uint8_t number) { drives_.at(number).reset(); }
    void setCurrentDrive(uint8_t number);
    void addEntry(const std::string& path, uint32_t size, uint16_t date, uint16_t time, uint8_t attributes,
                  std::string contents = {});
    // INT 21h 3Fh on a handle this device opened; false for another handle.
    bool read(platform::Registers& regs, void* buffer);
    DiskCalls calls;

private:
    struct Entry {
        uint32_t size;
        uint16_t date, time;
        uint8_t attributes;
        std::string contents;  // the first bytes; "x" beyond them
    };
    struct OpenFile {
        const Entry* entry;
        uint32_t position;
    };
    // The full path of a name as function 60h gives it, or the DOS error code.
    struct Canonical {
        std::string path;
        uint16_t error = 0;
    };
    Canonical canonical(const std::string& name) const;
    // The entry a name leads to: the error is 2 (no such file) or 3 (no such directory).
    const Entry* find(const std::string& name, uint16_t& error) const;
    void fail(platform::Registers& regs, uint16_t error);
    void int21(platform::Registers& regs, void* buffer);
    void absoluteRead(platform::Registers& regs);
    // A drive that DOS must read and that has no diskette ready: the critical-error handler
    // answers "Fail".
    bool notReady(uint8_t number);

    Memory& memory_;
    std::array<std::optional<Drive>, 26> drives_;
    uint8_t currentDrive_ = 2;
    std::map<std::string, Entry> entries_;  // by full path
    std::map<uint16_t, OpenFile> handles_;
    uint8_t* dtaHost_ = nullptr;  // a DTA that is a buffer of the program's own
    uint16_t dtaSegment_ = programPspSegment, dtaOffset_ = 0x80;
};

}  // namespace sim
