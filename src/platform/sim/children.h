// Child programs for EXEC: host functions by program name, and the return code and
// termination type of the last one, which INT 21h 4Dh gives once.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/sim/machine.h"
#include "platform/sim/memory.h"

namespace sim {

class ChildPrograms {
public:
    using Child = std::function<Machine::ChildResult(const std::string&)>;

    explicit ChildPrograms(const Memory& memory) : memory_(memory) {}

    void add(const std::string& name, Child child) { children_.emplace_back(name, std::move(child)); }
    // INT 21h 4B00h: runs the child the name gives (case-insensitive) with the tail the block
    // points at; an unknown name fails with DOS error 2.
    void exec(const std::string& name, const platform::ExecParameterBlock& block, platform::Registers& regs);
    Machine::ChildResult takeLastResult();

    Machine::ChildResult lastResult() const { return last_; }
    void setLastResult(Machine::ChildResult result) { last_ = result; }

private:
    const Memory& memory_;
    std::vector<std::pair<std::string, Child>> children_;
    Machine::ChildResult last_;
};

}  // namespace sim
