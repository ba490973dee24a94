// Reading the LLVM IR of the same program (opt's output, beside the MSP430 assembly): each
// function's result and argument registers and whether it returns, from its type.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace m2x {

struct Signature {
    uint16_t arguments = 0xf000;  // of r12-r15 (bit N for rN), the words the arguments fill
    uint16_t results = 0xf000;    // the registers the result is in
    bool noreturn = false;
};

// name -> signature, for every function the IR defines or declares.
std::map<std::string, Signature> readSignatures(const std::string& ir);

}  // namespace m2x
