// File names into FCBs, as INT 21h function 29h parses them and COMMAND.COM fills the PSP's
// two FCBs.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <functional>

namespace sim {

constexpr uint8_t lastDrive = 3;  // A:, B: and C: exist

struct ParsedName {
    uint8_t fcb[16];
    size_t end;      // index of the first character after the name
    uint8_t result;  // 00h, 01h wildcards, FFh bad drive
};

// at(i) gives the i-th character of the text. previous holds the FCB's contents, which
// control bits 1-3 keep where the text gives no drive, name or extension.
ParsedName parseFileName(const std::function<uint8_t(size_t)>& at, uint8_t control,
                         const uint8_t (&previous)[16]);

// Between the two FCB words COMMAND.COM skips to one of these, a switch character or the end.
bool isCommandDelimiter(uint8_t c);

// Whether the 11 bytes of an FCB's name and extension match a directory entry's 11 (blank
// padded) as DOS's FCB search matches them: "?" takes any byte, every other byte only itself.
bool fcbNameMatches(const uint8_t (&pattern)[11], const uint8_t (&name)[11]);

}  // namespace sim
