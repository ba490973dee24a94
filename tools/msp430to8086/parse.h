// Reading clang 14's MSP430 assembly: lines into labels, directives and instructions.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace m2x {

// A refusal: the input holds something the translator does not model.
struct Refusal : std::runtime_error {
    int line;
    Refusal(int line, const std::string& message) : std::runtime_error(message), line(line) {}
};

enum class Mode {
    Register,     // rN
    Immediate,    // #expr
    Absolute,     // &expr
    Indexed,      // expr(rN)
    Indirect,     // @rN
    PostIncrement,  // @rN+
    Label,        // a bare symbol: a jump's target
};

struct Operand {
    Mode mode = Mode::Register;
    int reg = -1;          // rN for Register, Indexed, Indirect, PostIncrement
    std::string expr;      // the symbol expression or number, as written
    std::optional<long> value() const;  // expr as a number, if it is one
};

struct Instruction {
    int line = 0;
    std::string op;        // mnemonic without .b/.w
    bool byte = false;
    std::vector<Operand> operands;
};

// One logical line of the input, comments removed.
struct Line {
    enum Kind { Empty, Label, Directive, Instruction } kind = Empty;
    int number = 0;
    std::string text;             // label name, or directive name with its dot
    std::string arguments;        // a directive's arguments, as written
    m2x::Instruction instruction;
};

std::vector<Line> parseFile(const std::string& content);

std::optional<long> parseNumber(const std::string& text);

}  // namespace m2x
