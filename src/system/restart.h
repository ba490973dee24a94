// The restart.
#pragma once

#include <stdint.h>

namespace vok {

// W and WE: with an argument and no prompt, whether the last start was warm; otherwise, after
// the prompt and key if one was given, a warm (W) or cold (WE) restart.
uint8_t restartCommand();

}  // namespace vok
