// Child programs for EXEC: host functions by program name, and the return code and
// termination type of the last one, which INT 21h 4Dh gives once.
#pragma once

#include <functional>
#include <optional>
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
    void refuse(const std::string& name, uint8_t dosError) { refusals_.emplace_back(name, dosError); }
    // INT 21h 4B00h: runs the child the name gives (case-insensitive) with the tail the block
    // points at; a refused name fails with its error, an unknown one with DOS error 2.
    void exec(const std::string& name, const platform::ExecParameterBlock& block, platform::Registers& regs);
    const std::optional<Machine::ExecCall>& lastCall() const { return lastCall_; }
    Machine::ChildResult takeLastResult();

    Machine::ChildResult lastResult() const { return last_; }
    void setLastResult(Machine::ChildResult result) { last_ = result; }

private:
    std::string bytesAt(uint16_t segment, uint16_t offset, uint16_t count) const;

    const Memory& memory_;
    std::vector<std::pair<std::string, Child>> children_;
    std::vector<std::pair<std::string, uint8_t>> refusals_;
    std::optional<Machine::ExecCall> lastCall_;
    Machine::ChildResult last_;
};

}  // namespace sim
