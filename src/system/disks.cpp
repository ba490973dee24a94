/*
 * Answers questions about a drive: free space, capacity, volume label, and current directory or
 * drive. Each command leaves its text in the shared result and returns an exit code. The space and
 * label commands choose a drive from the argument and probe it if it is a diskette drive; a failed
 * probe ends them with the failure code as the text. The directory command does neither. Interrupt
 * calls share one register record, so returned values have to be used before the next call.
 */
#include "system/disks.h"

#include "core/context.h"
#include "core/dos.h"
#include "core/parser.h"
#include "core/result.h"
#include "platform/platform.h"

namespace vok {

namespace {

using platform::Registers;

constexpr uint8_t backslash = '\\';

// Counts from 0 for A:, as selectDrive does; the DOS calls below that take a drive number want one
// more.
uint8_t currentDrive() { return systemCall(0x21, 0x1900).al(); }

// A BIOS diskette call on cylinder 0, head 0 of the drive with the buffer; gives the status.
bool biosDisk(uint16_t ax, uint8_t sector, uint8_t drive, uint8_t& status) {
    Registers& regs = clearedRegisters();
    regs.ax = ax;
    regs.cx = sector;
    regs.dx = drive;
    // BX stays 0, so the transfer uses the start of the buffer, which has to be allocated before.
    regs.es = bufferSegment;
    callWithRegisters(0x13);
    status = regs.ah();
    return !regs.carry();
}

// K, Q and L on a diskette drive that is not ready: the failure code in hexadecimal as the
// value, DOS never asked.
bool driveUsable(uint8_t drive) {
    uint8_t failure;
    // Drives from C: on count as usable without a probe, and failure is then never set.
    if (drive >= 2 || checkDriveReadyOrExit(drive, failure)) return true;
    clearResult();
    appendResultHex(failure);
    return false;
}

// Clusters x sectors per cluster x bytes per sector / 1024, exactly, without a 48-bit product:
// the sectors split at 1024.
uint32_t kilobytes(uint32_t sectors, uint16_t bytesPerSector) {
    // 2847 sectors of 512 bytes split into 2 x 1024 and 799: 2 x 512 = 1024, plus 799 x 512 / 1024
    // = 399 rounded down, gives 1423. The remainder's product stays below 2^26, and a total too
    // large for 32 bits becomes UINT32_MAX.
    uint32_t whole;
    if (__builtin_mul_overflow(sectors >> 10, uint32_t{bytesPerSector}, &whole)) return UINT32_MAX;
    uint32_t total;
    if (__builtin_add_overflow(whole, ((sectors & 0x3FF) * bytesPerSector) >> 10, &total)) return UINT32_MAX;
    return total;
}

}  // namespace

uint8_t selectDrive() {
    if (context.hasPlainArg()) {
        // The mask turns lower case into upper case, so c gives 2. Characters below A wrap to
        // large values, fail the test and leave the current drive.
        uint8_t drive = static_cast<uint8_t>((tailAt(context.plainArg.start) & 0x5F) - 'A');
        if (drive < 26) return drive;
    }
    return currentDrive();
}

bool checkDriveReadyOrExit(uint8_t drive, uint8_t& failure) {
    allocateBufferOrExit(64);
    bool ready;
    if (context.attributeValue != 0 || majorOf(trueDosVersion()) >= 20) {
        Registers& regs = clearedRegisters();
        // DX and BX are 0, so this reads one sector, number 0, to the start of the buffer.
        regs.ax = drive;
        regs.cx = 1;
        regs.ds = bufferSegment;
        callWithRegisters(0x25);
        ready = !regs.carry();
        failure = regs.al();
    } else {
        // Up to three rounds of reset and one-sector verify. The verify overwrites the reset's
        // status, so failure holds the outcome of the last verify; status 20h ends the rounds
        // early.
        for (uint8_t attempt = 1;; ++attempt) {
            biosDisk(0x0000, 0, drive, failure);
            ready = biosDisk(0x0401, 1, drive, failure);
            if (ready || attempt == 3 || failure == 0x20) break;
        }
    }
    if (ready && context.hasLocal(localFlag::x)) {
        // Sector 0 does not exist: the BIOS finds the write protection before it.
        uint8_t status;
        biosDisk(0x0301, 0, drive, status);
        // Other errors leave the drive ready, since a write to sector 0 cannot succeed anyway.
        if (status == 0x03) {
            failure = 3;
            ready = false;
        }
    }
    return ready;
}

namespace {

// K and Q: the free clusters (INT 21h 36h: BX) or all of them (DX) in kilobytes.
uint8_t diskSpace(bool free) {
    uint8_t drive = selectDrive();
    if (!driveUsable(drive)) return 0;
    const Registers& regs = systemCall(0x21, 0x3600, static_cast<uint16_t>(drive + 1));
    if (regs.ax == 0xFFFF) return emptyResult();
    uint16_t clusters = free ? regs.bx : regs.dx;
    // Widened before multiplying, as sectors per cluster times clusters can exceed 16 bits.
    uint32_t count = setResultNumber(kilobytes(uint32_t{regs.ax} * clusters, regs.cx));
    return scaleExitCode(count, 10);
}

}  // namespace

uint8_t freeSpaceCommand() { return diskSpace(true); }
uint8_t capacityCommand() { return diskSpace(false); }

uint8_t labelCommand() {
    uint8_t drive = selectDrive();
    if (!driveUsable(drive)) return 0;
    uint8_t found[44];
    // An extended FCB: FFh marks it, byte 6 holds the volume label attribute, byte 7 the drive,
    // and the name starts at 8.
    uint8_t fcb[44] = {0xFF, 0, 0, 0, 0, 0, 0x08, static_cast<uint8_t>(drive + 1)};
    for (uint8_t i = 0; i < 11; ++i)
        fcb[8 + i] = '?';
    Registers& regs = clearedRegisters();
    regs.ax = 0x1A00;
    // Sets the disk transfer area first, because the search puts its match there, again as an
    // extended FCB with the name at 8.
    callWithBuffer(found);
    regs.ax = 0x1100;
    callWithBuffer(fcb);
    if (regs.al() == 0xFF) return emptyResult();
    uint8_t length = 11;
    while (length > 0 && found[8 + length - 1] <= blank)
        --length;
    clearResult();
    for (uint8_t i = 0; i < length; ++i)
        result.text[result.length++] = found[8 + i];
    // Extended mode compares the label with the quoted argument, case included, and returns 1 only
    // if they are equal.
    if (!context.extendedMode) return 1;
    const Argument& text = context.quotedArg;
    if (text.length != length) return 0;
    for (uint8_t i = 0; i < length; ++i)
        if (tailAt(static_cast<uint16_t>(text.start + i)) != found[8 + i]) return 0;
    return 1;
}

uint8_t directoryCommand() {
    clearResult();
    if (context.extendedMode) {
        uint8_t drive;
        if (context.hasLocal(localFlag::x)) {
            uint8_t boot = systemCall(0x21, 0x3305).dl();  // 1 = A:; DOS before 4 leaves it 0
            if (boot == 0) return 0;
            drive = static_cast<uint8_t>(boot - 1);
        } else {
            drive = currentDrive();
        }
        result.text[result.length++] = static_cast<uint8_t>('A' + drive);
        return drive;
    }
    // 0 asks DOS for the current drive; C: becomes 3.
    uint8_t drive = 0;
    if (context.hasPlainArg()) {
        uint8_t c = tailAt(context.plainArg.start);
        if (c >= 'a' && c <= 'z') c = static_cast<uint8_t>(c - 0x20);
        drive = static_cast<uint8_t>(c - 0x40);
    }
    Registers& regs = clearedRegisters();
    regs.ax = 0x4700;
    regs.dx = drive;
    // DOS gives the path without its leading backslash, so it is written behind this one.
    result.text[0] = backslash;
    platform::interruptWithBuffers(regs, result.text + 1, 64, nullptr, 0);
    if (regs.carry()) return 0;
    uint8_t level = 0;
    uint8_t length = 1;
    while (length <= 64 && result.text[length] != 0) {
        if (result.text[length] == backslash) ++level;
        ++length;
    }
    result.length = length;
    // The root gives 0; \DOS\BIN has one backslash after the first and gives 2.
    return length == 1 ? 0 : static_cast<uint8_t>(level + 1);
}

}  // namespace vok
