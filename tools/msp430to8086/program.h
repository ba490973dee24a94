// The program as read from the input: its functions, its data objects (translated) and its
// jump tables; and what is known of the functions it calls.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "parse.h"
#include "signatures.h"

namespace m2x {

struct Item {
    bool isLabel = false;
    std::string label;
    Instruction insn;
};

struct Function {
    std::string name;
    bool global = false;
    std::vector<Item> items;
    std::vector<std::string> trailer;  // .size
};

struct Program {
    std::vector<Function> functions;
    std::vector<std::string> data;                         // translated data lines
    std::map<std::string, std::vector<std::string>> tables;  // a data label's .short labels
    std::set<std::string> addressTaken;                      // symbols used other than by call
};

// The functions' signatures from the program's IR, where it lies beside the input.
extern std::map<std::string, Signature> signatures;

bool returns(const std::string& callee);

// How many of r12-r15 a call's arguments fill, read from the callee's mangled name (all four
// where it cannot tell).
int argumentWords(const std::string& callee);

[[noreturn]] void refuse(int line, const std::string& message);

// The functions (a label declared .type name,@function, up to its .size), the data objects and
// the jump tables (.short label lists in .rodata).
Program readProgram(const std::vector<Line>& lines);

}  // namespace m2x
