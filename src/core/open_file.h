// Files named on the command line, as F and T open them.
#pragma once

#include <stdint.h>

#include "core/context.h"

namespace vok {

constexpr uint16_t noHandle = 0xFFFF;

// A name from the command line as DOS takes it: ASCIIZ, with room for an appended ".". It
// lies in the upper half of the result's text, which a command fills only once it is done
// with the name.
char* fileName();
// The argument copied there; gives its length.
uint8_t copyFileName(const Argument& name);

// A file opened for reading at offset 0 with its size (error 0), a directory (error 0, size 0,
// no handle), or the DOS error code.
struct OpenedFile {
    uint16_t error;
    uint16_t handle;
    uint32_t size;
};

// Opens the file named by an argument of the command line; without a name the run ends
// (invalidCommandExit). A trailing backslash goes unless a colon or a blank stands in
// front of it (C:\ stays, C:\DOS\ becomes C:\DOS).
OpenedFile openFileWithSizeOrExit(const Argument& name);

}  // namespace vok
