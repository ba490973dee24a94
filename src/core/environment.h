// The command processor's environment block: finding it, looking variables up, and storing
// the result as the target variable.
#pragma once

#include <stdint.h>

#include "core/shell.h"

namespace vok {

// Finds the block of the shell that runs the batch file (primary: the primary shell's). Gives
// false when no command processor with a valid block is found. A block without the end of its
// list ends the run (outOfEnvironmentExit).
bool locateEnvironmentOrExit(bool primary, EnvironmentBlock& block);
// The end of the block's list (the empty string that ends it) into block.end; false when the
// block holds none.
bool findEndOfList(EnvironmentBlock& block);

struct PatternMatch {
    bool found;
    uint16_t afterHit;   // the position right after the hit
    uint16_t afterRest;  // the position right after the compared rest of the pattern
    uint16_t remaining;  // bytes from the hit to the far end of the range, the hit included
};

// Scans the count bytes from start (forward, or backward from the last of them) in the
// given segment for firstByte followed by rest; a match must end at or before textEnd.
PatternMatch findPattern(uint8_t firstByte, const uint8_t* rest, uint16_t restLength, uint16_t segment,
                         uint16_t start, uint16_t count, uint16_t textEnd, bool backward);

// The offset of the value of the variable whose name (given with its "=") matches byte for
// byte, or 0 when there is none: a value never starts at 0, its name stands in front of it.
uint16_t findVariable(const EnvironmentBlock& block, const uint8_t* name, uint8_t nameLength);

// "VOK?=" with a value that begins with ON in any case turns the trace on.
void checkTrace(const EnvironmentBlock& block);
// Removes the variable: the variables behind it, and the end of the list, move down over it.
// This and the append of storeResultVariableOrExit keep SvarCOM's pointer to COMSPEC right.
void removeVariable(EnvironmentBlock& block, const uint8_t* name, uint8_t nameLength);

// Where the result goes: the name with its "=", and whether into the primary shell's block.
struct StoreTarget {
    const uint8_t* name;
    uint8_t nameLength;
    bool primary;
};

enum class StoreMode { normal, withoutTraceCheck };

// Removes the variable and appends it with the result as its value, in the case of /U or /L.
// Gives false when there is no room (the old value is gone then) or no block; a block
// without the end of its list ends the run.
bool storeResultVariableOrExit(const StoreTarget& target, StoreMode mode);

// Raises the first character of the value of the parent's variable in place; gives its new
// code (0 for FFh, which is left as it is), or -1 when the variable is absent or has an empty
// value. A block without the end of its list ends the run.
int16_t incrementVariableOrExit(const uint8_t* name, uint8_t nameLength);

}  // namespace vok
