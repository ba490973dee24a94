// The disk and directory commands, and the drive routines they share.
#pragma once

#include <stdint.h>

namespace vok {

// The drive the plain argument's first letter names (0 = A:), else the current drive.
uint8_t selectDrive();
// Whether the diskette in drive 0 or 1 can be read (and, with /X, written): the DOS absolute
// read with /A or on a true DOS version from 20 on, else up to three BIOS resets and verifies.
// Not ready: false, with the DOS error, the last BIOS status or 3 (write protected). Without a
// DOS block for its sector buffer the run ends (noBufferExit).
bool checkDriveReadyOrExit(uint8_t drive, uint8_t& failure);

// K and Q (E: /100): free and total kilobytes of a drive.
uint8_t freeSpaceCommand();
uint8_t capacityCommand();
// L and LE: the volume label; LE compares it with the quoted text.
uint8_t labelCommand();
// Y: a drive's current directory and its level; YE: the current drive, YE /X the boot drive.
uint8_t directoryCommand();

}  // namespace vok
