// Files and disks: drives, the file system and the INT 21h functions on them (current drive,
// DTA, FCB volume-label search, free space, open, seek, attributes, date and time, current
// directory, canonical path) and the absolute disk read, INT 25h.
#include "platform/sim/files.h"

#include <vector>

#include "platform/sim/fcb_names.h"

namespace sim {

using platform::carryFlag;
using platform::pair;
using platform::Registers;

namespace {

constexpr uint8_t directoryAttribute = 0x10;
constexpr uint8_t volumeAttribute = 0x08;
// Handles 5 to 19 can be given out, so at most 15 files are open at once.
constexpr uint16_t firstHandle = 5, handleLimit = 20;
constexpr uint16_t failedOnCriticalError = 0x53;

bool isDisketteDrive(uint8_t number) { return number < 2; }

// A path component as DOS stores it: at most eight characters of name and three of extension.
std::string fcbForm(const std::string& component) {
    // "." and ".." must pass whole, since cutting them at the dot would leave an empty name.
    // "LONGFILENAME.TEXT" becomes "LONGFILE.TEX", and "NAME." loses its dot.
    if (component == "." || component == "..") return component;
    size_t dot = component.find('.');
    std::string name = component.substr(0, dot).substr(0, 8);
    std::string extension = dot == std::string::npos ? "" : component.substr(dot + 1).substr(0, 3);
    return extension.empty() ? name : name + "." + extension;
}

std::vector<std::string> split(const std::string& path) {
    std::vector<std::string> parts;
    std::string part;
    // The added backslash closes the last part, so it is stored inside the loop like the others.
    // Empty parts are dropped, so leading, doubled and trailing backslashes leave no trace.
    for (char c : path + '\\') {
        if (c != '\\') {
            part += c;
            continue;
        }
        if (!part.empty()) parts.push_back(part);
        part.clear();
    }
    return parts;
}

// DOS's own error for a drive that is not ready: the INT 24h code and the BIOS status.
uint8_t criticalErrorCode(uint8_t status) {
    switch (status) {
        case 0x80: return 0x02;  // not ready
        case 0x20: return 0x0C;  // general failure
        case 0x10: return 0x04;  // CRC error
        case 0x40: return 0x06;  // seek error
        case 0x04:
        case 0x02: return 0x08;  // sector not found
        default: return 0x0B;    // read fault
    }
}

}  // namespace

// Sets up two diskette drives, the second with the not-ready status, and a hard disk without
// diskette state. The drives have to be in place before the addEntry calls, which throw for a path
// on a drive that does not exist.
Files::Files(Memory& memory) : memory_(memory) {
    Drive a;
    a.disk = {512, 1, 2847, 2847, ""};
    a.diskette = Diskette{};
    Drive b = a;
    b.diskette->status = 0x80;
    Drive c;
    c.disk = {512, 8, 60000, 20000, "HARD DISK"};
    drives_[0] = a;
    drives_[1] = b;
    drives_[2] = c;
    addEntry("C:\\COMMAND.COM", 54645, 0x1ECF, 0x73DD, 0x20);
    addEntry("C:\\DOS", 0, 0x1ECF, 0x73DD, directoryAttribute);
}

// Each program starts with no open handles and with the DTA at offset 80h of its PSP. Clearing the
// host pointer matters because function 11h prefers it to the segment address. Drives, entries and
// the current drive carry over.
void Files::startProgram() {
    handles_.clear();
    dtaHost_ = nullptr;
    dtaSegment_ = programPspSegment;
    dtaOffset_ = 0x80;
}

// Null stands both for a number out of range and for a drive that is not set up. Callers test for
// it before they use the drive.
Drive* Files::drive(uint8_t number) {
    return number < drives_.size() && drives_[number] ? &*drives_[number] : nullptr;
}

// A drive that already exists keeps its diskette state and current directory; only the disk data
// is replaced. A number beyond the drive table throws from at().
void Files::setDisk(uint8_t number, const Disk& disk) {
    if (!drives_.at(number)) drives_[number] = Drive{};
    drives_[number]->disk = disk;
    if (isDisketteDrive(number) && !drives_[number]->diskette) drives_[number]->diskette = Diskette{};
}

void Files::setCurrentDrive(uint8_t number) {
    if (drive(number) == nullptr) throw std::invalid_argument("no such drive");
    currentDrive_ = number;
}

// Stores the path in upper case, because find looks it up in the upper-case form that canonical
// makes. The shortest path accepted has one character after the root, such as C:\X.
void Files::addEntry(const std::string& path, uint32_t size, uint16_t date, uint16_t time, uint8_t attributes,
                     std::string contents) {
    std::string full;
    for (char c : path)
        full += static_cast<char>(upper(static_cast<uint8_t>(c)));
    if (full.size() < 4 || full[1] != ':' || full[2] != '\\' ||
        drive(static_cast<uint8_t>(full[0] - 'A')) == nullptr)
        throw std::invalid_argument("a full path on an existing drive: " + path);
    size_t slash = full.find_last_of('\\');
    // A slash beyond index 2 means the entry is not in the root, so its parent must already be
    // stored as a directory. For C:\DOS\X the slash is at 6 and the parent is C:\DOS, which
    // therefore has to be added first.
    if (slash > 2 && (entries_.count(full.substr(0, slash)) == 0 ||
                      !(entries_.at(full.substr(0, slash)).attributes & directoryAttribute)))
        throw std::invalid_argument("no directory for " + path);
    entries_[full] = {size, date, time, attributes, std::move(contents)};
}

// Returns false, with the registers untouched, when BX is not an open handle here, so that the
// caller can deal with it. Otherwise it copies up to CX bytes, moves the handle's position on and
// gives the count in AX.
bool Files::read(Registers& regs, void* buffer) {
    auto open = handles_.find(regs.bx);
    if (open == handles_.end()) return false;
    const Entry& entry = *open->second.entry;
    uint32_t& position = open->second.position;
    // A seek can leave the position past the end, so it is compared first; the subtraction would
    // otherwise wrap to a huge count. With size 54645, position 54600 and CX=100, 45 bytes are
    // read.
    uint32_t count = position < entry.size ? std::min<uint32_t>(regs.cx, entry.size - position) : 0;
    for (uint32_t i = 0; i < count; ++i, ++position) {
        // An entry's size may be larger than its stored contents; the bytes beyond them read as
        // 'x'.
        uint8_t c = position < entry.contents.size() ? static_cast<uint8_t>(entry.contents[position]) : 'x';
        memory_.setCallerByte(regs.ds, regs.dx, buffer, i, c);
    }
    regs.ax = static_cast<uint16_t>(count);
    setFlag(regs, carryFlag, false);
    return true;
}

// Turns a name into the full upper-case path that keys the entries, or into a DOS error code. It
// settles the drive first, then starts from that drive's current directory unless the rest begins
// with a backslash, and applies the parts one by one. With current directory DOS on C:,
// "c:..\a.txt" becomes C:\A.TXT. It does not check that the file exists.
Files::Canonical Files::canonical(const std::string& name) const {
    std::string text;
    for (char c : name)
        text += c == '/' ? '\\' : static_cast<char>(upper(static_cast<uint8_t>(c)));
    // A name that begins with two backslashes has no drive letter to resolve, so it goes back with
    // only its case and slashes changed.
    if (text.rfind("\\\\", 0) == 0) return {text};
    uint8_t number = currentDrive_;
    if (text.size() >= 2 && text[1] == ':') {
        if (text[0] < 'A' || text[0] > 'Z') return {"", 0x0F};
        number = static_cast<uint8_t>(text[0] - 'A');
        text = text.substr(2);
    }
    if (number >= drives_.size() || !drives_[number]) return {"", 0x0F};
    std::vector<std::string> parts;
    if (text.empty() || text[0] != '\\') parts = split(drives_[number]->currentDirectory);
    for (const std::string& part : split(text)) {
        if (part == ".") continue;
        if (part == "..") {
            // Going above the root is a path error rather than staying at the root.
            if (parts.empty()) return {"", 3};
            parts.pop_back();
            continue;
        }
        parts.push_back(fcbForm(part));
    }
    std::string path = std::string(1, static_cast<char>('A' + number)) + ":";
    for (const std::string& part : parts)
        path += "\\" + part;
    return {parts.empty() ? path + "\\" : path};
}

// Gives the entry for a name, or null with the DOS error code in error, which is 0 on success.
// Drive readiness is not looked at here, so callers check that themselves.
const Files::Entry* Files::find(const std::string& name, uint16_t& error) const {
    static const Entry root{0, 0, 0, directoryAttribute, {}};
    Canonical full = canonical(name);
    error = full.error;
    if (error != 0) return nullptr;
    // DOS finds no file in a name that ends in a backslash, bar a drive's root.
    const bool rootName = name == "\\" || (name.size() == 3 && name[1] == ':' && name[2] == '\\');
    if (name.empty() || (name.back() == '\\' && !rootName)) {
        error = 3;
        return nullptr;
    }
    // The root is not stored in the entries, so the static directory entry stands for it.
    if (full.path.size() == 3) return &root;
    auto found = entries_.find(full.path);
    if (found != entries_.end() && full.path.find_first_of("*?") == std::string::npos) return &found->second;
    size_t slash = full.path.find_last_of('\\');
    std::string parent = full.path.substr(0, slash);
    // This separates "file not found" (2) from "path not found" (3). C:\X has its slash at 2, so
    // the parent is the root and the error is 2; C:\NOPE\X gives 3 when C:\NOPE is not a stored
    // directory.
    bool parentExists = slash == 2 || (entries_.count(parent) != 0 &&
                                       (entries_.at(parent).attributes & directoryAttribute) != 0);
    error = parentExists ? 2 : 3;
    return nullptr;
}

void Files::fail(Registers& regs, uint16_t error) {
    regs.ax = error;
    setFlag(regs, carryFlag, true);
}

// Each true result also counts a critical error, so call it once per operation. A missing drive
// gives false and needs its own check.
bool Files::notReady(uint8_t number) {
    Drive* d = drive(number);
    if (d == nullptr || d->ready()) return false;
    ++calls.criticalErrors;
    return true;
}

void Files::interrupt(uint8_t number, Registers& regs, void* buffer) {
    if (number == 0x25) {
        absoluteRead(regs);
        return;
    }
    int21(regs, buffer);
}

void Files::int21(Registers& regs, void* buffer) {
    // The name at DS:DX (a host buffer) or DS:SI (in the image).
    auto nameAt = [&](bool atSi) {
        std::string name;
        for (uint16_t i = 0; i < 128; ++i) {
            // The offset wraps at 64K within the segment, as a 16-bit pointer does. A name without
            // a zero ends after 128 characters.
            uint8_t c = atSi || buffer == nullptr
                            ? memory_.get(regs.ds, static_cast<uint16_t>((atSi ? regs.si : regs.dx) + i))
                            : static_cast<const uint8_t*>(buffer)[i];
            if (c == 0) break;
            name += static_cast<char>(c);
        }
        return name;
    };
    auto driveOf = [&](const std::string& name) -> uint8_t {
        return name.size() >= 2 && name[1] == ':'
                   ? static_cast<uint8_t>(upper(static_cast<uint8_t>(name[0])) - 'A')
                   : currentDrive_;
    };
    auto put = [&](uint16_t segment, uint16_t offset, const std::string& text) {
        // The loop runs one step past the text to write the closing zero.
        for (size_t i = 0; i <= text.size(); ++i)
            memory_.set(segment, static_cast<uint16_t>(offset + i), i < text.size() ? text[i] : 0,
                        Writer::program);
    };
    switch (regs.ah()) {
        case 0x0D: ++calls.flushes; break;
        case 0x19: setLow(regs.ax, currentDrive_); break;
        case 0x1A:
            // Without a host buffer this stores null, which makes later searches write to the DTA
            // at DS:DX in the image. A host buffer is kept by pointer, so it has to outlive its
            // use as the DTA.
            dtaHost_ = static_cast<uint8_t*>(buffer);
            dtaSegment_ = regs.ds;
            dtaOffset_ = regs.dx;
            break;
        case 0x11: {
            auto fcb = [&](uint16_t i) {
                return buffer != nullptr ? static_cast<const uint8_t*>(buffer)[i]
                                         : memory_.get(regs.ds, static_cast<uint16_t>(regs.dx + i));
            };
            // Only the extended FCB form with the volume attribute is served. Its attribute is at
            // byte 6, the drive at 7 (0 = current, 1 = A:) and the name pattern from 8.
            if (fcb(0) != 0xFF || (fcb(6) & volumeAttribute) == 0) notImplemented(0x21, regs);
            uint8_t number = fcb(7) == 0 ? currentDrive_ : static_cast<uint8_t>(fcb(7) - 1);
            Drive* d = drive(number);
            uint8_t pattern[11], label[11];
            for (uint16_t i = 0; i < 11; ++i) {
                pattern[i] = fcb(static_cast<uint16_t>(8 + i));
                label[i] = d != nullptr && i < d->disk.label.size() ? static_cast<uint8_t>(d->disk.label[i]) : ' ';
            }
            // The order matters: the null test guards the later uses of d, and notReady counts its
            // critical error before the label is looked at.
            if (d == nullptr || notReady(number) || d->disk.label.empty() || !fcbNameMatches(pattern, label)) {
                setLow(regs.ax, 0xFF);
                break;
            }
            uint8_t entry[44] = {0xFF, 0, 0, 0, 0, 0, volumeAttribute, static_cast<uint8_t>(number + 1)};
            for (size_t i = 0; i < 11; ++i)
                entry[8 + i] = label[i];
            for (uint16_t i = 0; i < sizeof entry; ++i) {
                if (dtaHost_ != nullptr) {
                    dtaHost_[i] = entry[i];
                } else {
                    memory_.set(dtaSegment_, static_cast<uint16_t>(dtaOffset_ + i), entry[i],
                                Writer::program);
                }
            }
            setLow(regs.ax, 0);
            break;
        }
        case 0x36: {
            uint8_t number = regs.dl() == 0 ? currentDrive_ : static_cast<uint8_t>(regs.dl() - 1);
            Drive* d = drive(number);
            if (d == nullptr || notReady(number)) {
                regs.ax = 0xFFFF;
                break;
            }
            regs.ax = d->disk.sectorsPerCluster;
            regs.bx = d->disk.freeClusters;
            regs.cx = d->disk.bytesPerSector;
            regs.dx = d->disk.totalClusters;
            break;
        }
        case 0x3D:
        case 0x43: {
            std::string name = nameAt(false);
            uint16_t error = 0;
            const Entry* entry = find(name, error);
            // Readiness is asked only for a name that was found, so a wrong name gives its own
            // error and counts no critical error.
            if (entry != nullptr && notReady(driveOf(name))) error = failedOnCriticalError;
            if (error != 0) {
                fail(regs, error);
                break;
            }
            setFlag(regs, carryFlag, false);
            // Attributes are answered before the directory test, so a directory can be queried
            // here although opening it fails with error 5.
            if (regs.ah() == 0x43) {
                if (regs.al() != 0) notImplemented(0x21, regs);
                regs.cx = entry->attributes;
                break;
            }
            if (entry->attributes & directoryAttribute) {
                fail(regs, 5);
                break;
            }
            uint16_t handle = firstHandle;
            // The lowest free handle is taken, so with 5 to 7 open, closing 6 makes the next open
            // return 6.
            while (handle < handleLimit && handles_.count(handle) != 0)
                ++handle;
            if (handle == handleLimit) {
                fail(regs, 4);
                break;
            }
            // The handle points to the stored entry and has its own position, so two handles on
            // one file move independently.
            handles_[handle] = {entry, 0};
            regs.ax = handle;
            break;
        }
        case 0x3E:
            if (handles_.erase(regs.bx) == 0) {
                fail(regs, 6);
                break;
            }
            setFlag(regs, carryFlag, false);
            break;
        case 0x42:
        case 0x57: {
            auto open = handles_.find(regs.bx);
            if (open == handles_.end()) {
                fail(regs, 6);
                break;
            }
            setFlag(regs, carryFlag, false);
            if (regs.ah() == 0x57) {
                if (regs.al() != 0) notImplemented(0x21, regs);
                regs.cx = open->second.entry->time;
                regs.dx = open->second.entry->date;
                break;
            }
            // The offset is added modulo 2^32, so a negative one works: CX:DX=FFFF:FFF6 is -10,
            // and from the end of a 54645-byte file it gives 54635. The new position is not
            // limited to the file size; past the end, reads return 0 bytes.
            uint32_t offset = uint32_t{regs.cx} << 16 | regs.dx;
            uint32_t base = regs.al() == 0   ? 0
                            : regs.al() == 1 ? open->second.position
                            : regs.al() == 2 ? open->second.entry->size
                                             : UINT32_MAX;
            if (base == UINT32_MAX) {
                fail(regs, 1);
                break;
            }
            open->second.position = base + offset;
            regs.dx = static_cast<uint16_t>(open->second.position >> 16);
            regs.ax = static_cast<uint16_t>(open->second.position);
            break;
        }
        case 0x47: {
            uint8_t number = regs.dl() == 0 ? currentDrive_ : static_cast<uint8_t>(regs.dl() - 1);
            Drive* d = drive(number);
            if (d == nullptr) {
                fail(regs, 0x0F);
                break;
            }
            put(regs.ds, regs.si, d->currentDirectory);
            setFlag(regs, carryFlag, false);
            break;
        }
        case 0x60: {
            Canonical full = canonical(nameAt(true));
            if (full.error != 0) {
                fail(regs, full.error);
                break;
            }
            // Cutting at 127 characters keeps the result, with its closing zero, within 128 bytes.
            put(regs.es, regs.di, full.path.substr(0, 127));
            setFlag(regs, carryFlag, false);
            break;
        }
        default: notImplemented(0x21, regs);
    }
}

// AL drive (0 = A:), CX sectors, DX first sector, DS:BX the buffer. The caller's flags stay on
// the stack on the real machine; here only the registers answer.
void Files::absoluteRead(Registers& regs) {
    // DOS uses CX=FFFFh to mark the large-disk form, where DS:BX points to a parameter packet, so
    // it cannot be taken as a sector count.
    if (regs.cx == 0xFFFF) notImplemented(0x25, regs);
    ++calls.absoluteReads;
    Drive* d = drive(regs.al());
    if (d == nullptr) {
        fail(regs, 0x0101);
        return;
    }
    if (!d->ready()) {
        // AH gets the BIOS status and AL the DOS code, so status 80h gives AX=8002h.
        fail(regs, pair(d->diskette->status, criticalErrorCode(d->diskette->status)));
        return;
    }
    // The product needs 32 bits: 200 sectors of 512 bytes are 102400. The sectors read as zeros
    // whatever DX asks for, and the buffer offset wraps at 64K within DS.
    const uint32_t bytes = uint32_t{regs.cx} * d->disk.bytesPerSector;
    for (uint32_t i = 0; i < bytes; ++i)
        memory_.set(regs.ds, static_cast<uint16_t>(regs.bx + i), 0, Writer::program);
    setFlag(regs, carryFlag, false);
}

}  // namespace sim
