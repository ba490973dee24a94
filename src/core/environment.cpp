#include "core/environment.h"

#include "core/output.h"
#include "core/parser.h"
#include "core/result.h"
#include "core/run.h"
#include "platform/platform.h"

namespace vok {

namespace {

constexpr uint8_t traceName[] = {'V', 'O', 'K', '?', '='};
constexpr char environmentLabel[] = "\rEnvironment: ";
constexpr uint8_t comspecName[] = {'C', 'O', 'M', 'S', 'P', 'E', 'C', '='};

// SvarCOM's resident part, the PSP that runs the shell's programs, reloads the shell from the
// path at the offset it keeps in its word 1CEh; the shell sets that word only before its own
// commands. The part is known by its signature at 100h and its fallback path "X:\COMMAND.COM"
// (the drive letter patched) at 1D0h.
constexpr uint16_t residentSignatureAt = 0x100;
constexpr uint8_t residentSignature[] = {0x83, 0x19, 0x85, 0x19, 0x17, 0x20, 0x19, 0x20};
constexpr uint16_t residentComspecAt = 0x1CE;
constexpr uint16_t residentFallbackAt = 0x1D1;
constexpr uint8_t residentFallback[] = ":\\COMMAND.COM";  // with its zero

using platform::peekByte;
using platform::pokeByte;

bool matchesAt(uint16_t segment, uint16_t at, const uint8_t* bytes, uint16_t count) {
    for (uint16_t i = 0; i < count; ++i) {
        if (peekByte(segment, static_cast<uint16_t>(at + i)) != bytes[i]) return false;
    }
    return true;
}

// After a change that moves the list or adds to it: when the block's shell is that resident
// part, its word as the shell would set it (0 without COMSPEC).
void refreshResidentComspec(const EnvironmentBlock& block) {
    if (!matchesAt(block.shell, residentSignatureAt, residentSignature, sizeof residentSignature) ||
        !matchesAt(block.shell, residentFallbackAt, residentFallback, sizeof residentFallback))
        return;
    platform::pokeWord(block.shell, residentComspecAt, findVariable(block, comspecName, sizeof comspecName));
}

}  // namespace

void checkTrace(const EnvironmentBlock& block) {
    uint16_t value = findVariable(block, traceName, sizeof traceName);
    if (value == 0) return;
    if (toUpperBlank(peekByte(block.segment, value)) == 'O' &&
        toUpperBlank(peekByte(block.segment, static_cast<uint16_t>(value + 1))) == 'N')
        traceEnabled = true;
}

void removeVariable(EnvironmentBlock& block, const uint8_t* name, uint8_t nameLength) {
    uint16_t next = findVariable(block, name, nameLength);
    if (next == 0) return;
    const uint16_t start = static_cast<uint16_t>(next - nameLength);
    while (peekByte(block.segment, next) != 0)
        ++next;
    ++next;
    uint16_t to = start;
    for (uint16_t from = next; from <= block.end; ++from, ++to)
        pokeByte(block.segment, to, peekByte(block.segment, from));
    block.end = static_cast<uint16_t>(block.end - (next - start));
    refreshResidentComspec(block);
}

namespace {

// The list ends with an empty string. Inline: as a call of its own it costs each lookup of a
// block some 50 instructions more in the 8086 build.
__attribute__((always_inline)) inline bool endOfList(EnvironmentBlock& block) {
    uint16_t at = 0;
    while (at < block.size) {
        if (peekByte(block.segment, at) == 0) {
            block.end = at;
            return true;
        }
        at =
            static_cast<uint16_t>(platform::scanForByte(block.segment, at, uint16_t(block.size - at), 0) + 1);
    }
    return false;
}

}  // namespace

// Out of line for CAPTURE; VOK's own walk is the one above, where the caller takes it in.
bool findEndOfList(EnvironmentBlock& block) { return endOfList(block); }

bool locateEnvironmentOrExit(bool primary, EnvironmentBlock& block) {
    if (!findShellEnvironment(primary, block)) return false;
    if (!endOfList(block)) outOfEnvironmentExit();
    return true;
}

PatternMatch findPattern(uint8_t firstByte, const uint8_t* rest, uint16_t restLength, uint16_t segment,
                         uint16_t start, uint16_t count, uint16_t textEnd, bool backward) {
    for (uint16_t k = 0; k < count; ++k) {
        uint16_t hit = static_cast<uint16_t>(backward ? start + count - 1 - k : start + k);
        if (!backward) {
            // Forward, the first byte is found with one string instruction.
            hit = platform::scanForByte(segment, hit, static_cast<uint16_t>(count - k), firstByte);
            k = static_cast<uint16_t>(hit - start);
            if (k >= count) break;
        } else if (peekByte(segment, hit) != firstByte) {
            continue;
        }
        if (uint32_t(hit) + 1 + restLength > textEnd) continue;
        if (!matchesAt(segment, static_cast<uint16_t>(hit + 1), rest, restLength)) continue;
        return {true, static_cast<uint16_t>(hit + 1), static_cast<uint16_t>(hit + 1 + restLength),
                static_cast<uint16_t>(count - k)};
    }
    return {false, 0, 0, 0};
}

// A zero byte followed by the name, over the list, as if a zero stood in front of the list:
// the name at the start of one of its strings, within the list. The strings are taken one by
// one, each skipped with one string instruction, which a run pays for on every lookup; only a
// string that starts with the name's first byte is compared further.
uint16_t findVariable(const EnvironmentBlock& block, const uint8_t* name, uint8_t nameLength) {
    for (uint16_t at = 0; at < block.end;) {
        if (uint32_t(at) + nameLength <= block.end && peekByte(block.segment, at) == name[0] &&
            matchesAt(block.segment, at, name, nameLength))
            return static_cast<uint16_t>(at + nameLength);
        at = static_cast<uint16_t>(platform::scanForByte(block.segment, at, uint16_t(block.end - at), 0) + 1);
    }
    return 0;
}

bool storeResultVariableOrExit(const StoreTarget& target, StoreMode mode) {
    // A NUL would end the entry early and make the rest a variable of its own: a value ends at
    // its first NUL, and a name holding one is no name (nothing is removed or written).
    if (lengthBeforeNul(target.name, target.nameLength) != target.nameLength) return true;
    result.length = static_cast<uint8_t>(lengthBeforeNul(result.text + result.start, result.length));
    EnvironmentBlock block;
    if (!locateEnvironmentOrExit(target.primary, block)) return false;
    if (mode == StoreMode::normal) checkTrace(block);
    removeVariable(block, target.name, target.nameLength);
    if (int32_t(block.end) + target.nameLength + result.length >= int32_t(block.size) - 2) return false;
    if (result.length == 0) return true;
    applyCaseToResult();
    // The entry, its zero and the new end of the list at the end, which moves past them.
    uint16_t& at = block.end;
    for (uint8_t i = 0; i < target.nameLength; ++i)
        pokeByte(block.segment, at++, target.name[i]);
    for (uint8_t i = 0; i < result.length; ++i)
        pokeByte(block.segment, at++, result.text[result.start + i]);
    pokeByte(block.segment, at++, 0);
    pokeByte(block.segment, at, 0);
    refreshResidentComspec(block);
    if (traceEnabled) writeTraceLine(environmentLabel, sizeof environmentLabel - 1);
    return true;
}

int16_t incrementVariableOrExit(const uint8_t* name, uint8_t nameLength) {
    EnvironmentBlock block;
    if (!locateEnvironmentOrExit(false, block)) return -1;
    uint16_t value = findVariable(block, name, nameLength);
    if (value == 0) return -1;
    uint8_t code = peekByte(block.segment, value);
    if (code == 0) return -1;  // an empty value has no character to raise
    // FFh wraps to 0, which written in place would end the list early: report the wrap and
    // leave the byte for the caller to store anew.
    if (code == 0xFF) return 0;
    code = static_cast<uint8_t>(code + 1);
    pokeByte(block.segment, value, code);
    return code;
}

}  // namespace vok
