// FCB file-name parsing: optional separator, drive, name and extension with wildcards.
#include "platform/sim/fcb_names.h"

#include <cstring>

#include "platform/sim/device.h"

namespace sim {

namespace {

bool isBlank(uint8_t c) { return c == ' ' || c == '\t'; }

// Every byte up to the space counts, so the zero that ends the text stops the scans in
// parseFileName as well.
bool isNameTerminator(uint8_t c) {
    return c <= ' ' || (c != 0 && std::strchr(".\"/\\[]<>|:;,=+", c) != nullptr);
}

// Skipped once before the name when parse control bit 0 is set.
bool isSeparator(uint8_t c) { return c != 0 && std::strchr(":;,=+", c) != nullptr; }

}  // namespace

ParsedName parseFileName(const std::function<uint8_t(size_t)>& at, uint8_t control,
                         const uint8_t (&previous)[16]) {
    ParsedName parsed{};
    std::memcpy(parsed.fcb, previous, sizeof parsed.fcb);
    // The defaults go in before the text is read, so a part that the text leaves out keeps either
    // the blank value or, with its control bit set, the previous one.
    if ((control & 0x02) == 0) parsed.fcb[0] = 0;
    if ((control & 0x04) == 0) std::memset(parsed.fcb + 1, ' ', 8);
    if ((control & 0x08) == 0) std::memset(parsed.fcb + 9, ' ', 3);
    std::memset(parsed.fcb + 12, 0, 4);

    size_t i = 0;
    auto skipBlanks = [&] {
        while (isBlank(at(i)))
            ++i;
    };
    skipBlanks();
    if ((control & 0x01) != 0 && isSeparator(at(i))) {
        ++i;
        skipBlanks();
    }

    uint8_t first = upper(at(i));
    if (!isNameTerminator(first) && at(i + 1) == ':') {
        // 'A' - '@' is 1, so "C:" gives 3, while "D:" gives 4 and sets FFh. Parsing still goes on,
        // and a later wildcard leaves FFh as it is because it only ORs in bit 0.
        int drive = first - '@';
        parsed.fcb[0] = static_cast<uint8_t>(drive);
        if (drive <= 0 || drive > lastDrive) parsed.result = 0xFF;
        i += 2;
    }

    // One field: a given name replaces the whole field, blank-padded; the rest of a name
    // longer than the field is skipped.
    auto field = [&](int start, int length) {
        int filled = 0;
        for (;;) {
            uint8_t c = upper(at(i));
            if (isNameTerminator(c)) break;
            ++i;
            if (filled == length) continue;
            if (c == '*') {
                while (filled < length)
                    parsed.fcb[start + filled++] = '?';
            } else {
                parsed.fcb[start + filled++] = c;
            }
            if (c == '*' || c == '?') parsed.result |= 0x01;
        }
        while (filled < length)
            parsed.fcb[start + filled++] = ' ';
    };
    if (!isNameTerminator(upper(at(i)))) field(1, 8);
    // A dot with nothing after it still runs the field, so it blanks the extension even when
    // control bit 3 asked to keep it.
    if (at(i) == '.') {
        ++i;
        field(9, 3);
    }
    parsed.end = i;
    return parsed;
}

bool isCommandDelimiter(uint8_t c) { return c == ' ' || c == '\t' || c == ',' || c == ';' || c == '='; }

// "?" also takes a padding blank, so a pattern of eleven "?" matches every name.
bool fcbNameMatches(const uint8_t (&pattern)[11], const uint8_t (&name)[11]) {
    for (size_t i = 0; i < 11; ++i)
        if (pattern[i] != '?' && pattern[i] != name[i]) return false;
    return true;
}

}  // namespace sim
