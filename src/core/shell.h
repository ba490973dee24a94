// Finding the command processor whose environment block a run changes. The test helper
// CAPTURE uses the same routine, so both see the same block.
#pragma once

#include <stdint.h>

namespace vok {

struct EnvironmentBlock {
    uint16_t segment;
    uint16_t size;   // bytes, from the memory control block
    uint16_t end;    // offset of the zero byte that ends the list
    uint16_t shell;  // the PSP whose word 2Ch names the block
};

// The environment block (segment, size and shell; end is left alone) of the command processor
// that runs the batch file, or with primary set of the primary one. Gives false when no command
// processor with a valid PSP and a memory control block in front of its environment is found.
bool findShellEnvironment(bool primary, EnvironmentBlock& block);

}  // namespace vok
