#pragma once

#include <stdint.h>

namespace vok {

// Sounds as /S selects: level 1 a BEL through DOS; 2 to 255 one tone per non-zero half of
// the value, 1765 Hz divided by that half, lasting 5 to 6 timer ticks.
void playSound(uint8_t level);
// The level of /S.
void playSound();

}  // namespace vok
