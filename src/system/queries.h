// The system queries: DOS, DESQview, 4DOS and Windows, free memory, the processor, ANSI.SYS
// and the PC model.
#pragma once

#include <stdint.h>

namespace vok {

// D and DE: the DOS version (major, or minor with E).
uint8_t dosVersionCommand();
// DV: DESQview's major version.
uint8_t desqviewCommand();
// 4 and 4E: 4DOS's major version, or whether Windows is active.
uint8_t fourDosCommand();
// E and EE: the free room of the environment block, or its full size with /X.
uint8_t environmentCommand();
// M and ME: free conventional memory in kilobytes.
uint8_t memoryCommand();
// 7 and 7E: the coprocessor bit of the equipment word, or the processor generation.
uint8_t processorCommand();
// A and AE: whether ANSI.SYS answers, or the model byte and the BIOS date.
uint8_t ansiCommand();

}  // namespace vok
