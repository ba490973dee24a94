// The file commands, and the file and memory routines other commands share.
#pragma once

#include <stdint.h>

#include "core/context.h"
#include "text/datetime.h"

namespace vok {

constexpr uint16_t noHandle = 0xFFFF;

// A file opened for reading at offset 0 with its size (error 0), a directory (error 0, size 0,
// no handle), or the DOS error code.
struct OpenedFile {
    uint16_t error;
    uint16_t handle;
    uint32_t size;
};

// Opens the file named by an argument of the command line; without a name the run ends
// through invalidCommandExit. A trailing backslash goes unless a colon or a blank stands in
// front of it (C:\ stays, C:\DOS\ becomes C:\DOS).
OpenedFile openFileWithSize(const Argument& name);

// The segment of the block allocateBuffer obtained last.
extern uint16_t bufferSegment;
// A DOS block of this many paragraphs into bufferSegment; without one the run ends with the
// sound of /S and exit code 0, writing nothing.
void allocateBuffer(uint16_t paragraphs);

// The fields of a DOS packed date and time, as the date and time formatter takes them; the
// day of the week and the hundredths are 0.
DateTime unpackFileDateTime(uint16_t date, uint16_t time);

// F and FE: a file's size (kilobytes + 1, /A bytes, /X hexadecimal) or its date (/E, /C the
// packed date).
uint8_t fileCommand();
// FP: the full path of a name, the exit code its directory level.
uint8_t fullPathCommand();

}  // namespace vok
