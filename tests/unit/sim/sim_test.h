// The simulated PC's tests: programs are plain functions run on a sim::Machine, seen through
// the platform functions as a program sees the machine; they report to their tests through
// the collections below, which reset() empties.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/sim/machine.h"

namespace sim_test {

using platform::peekByte;
using platform::peekWord;
using platform::Registers;

inline std::vector<uint8_t> seen;               // bytes a program collected
inline std::vector<Registers> results;          // registers after the calls a program made
inline std::vector<std::string> seenVariables;  // environment strings a program read
inline std::vector<double> seenTicks;           // the clock at points of a program

inline Registers call(uint8_t number, uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    Registers regs;
    regs.ax = ax;
    regs.bx = bx;
    regs.cx = cx;
    regs.dx = dx;
    platform::interrupt(number, regs);
    results.push_back(regs);
    return regs;
}

inline void reset() {
    seen.clear();
    results.clear();
    seenVariables.clear();
    seenTicks.clear();
}

// A program that returns without ending itself.
inline void returnWithoutExit() {}

inline std::string fcbText(const uint8_t* fcb) { return std::string(reinterpret_cast<const char*>(fcb + 1), 11); }

}  // namespace sim_test
