// Child programs for EXEC: the child gets the command tail of the parameter block and hands
// back its return code.
#include "platform/sim/children.h"

#include <algorithm>

#include "platform/sim/device.h"

namespace sim {

using platform::carryFlag;
using platform::Registers;

namespace {
bool sameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return upper(static_cast<uint8_t>(x)) == upper(static_cast<uint8_t>(y));
           });
}
}  // namespace

void ChildPrograms::exec(const std::string& name, const platform::ExecParameterBlock& block,
                         Registers& regs) {
    auto child = std::find_if(children_.begin(), children_.end(),
                              [&](const auto& entry) { return sameName(entry.first, name); });
    if (child == children_.end()) {
        regs.ax = 2;  // file not found
        setFlag(regs, carryFlag, true);
        return;
    }
    uint8_t length = memory_.get(block.tailSegment, block.tailOffset);
    std::string tail;
    for (uint16_t i = 1; i <= length; ++i) {
        tail +=
            static_cast<char>(memory_.get(block.tailSegment, static_cast<uint16_t>(block.tailOffset + i)));
    }
    last_ = child->second(tail);
    regs.ax = 0;
    setFlag(regs, carryFlag, false);
}

Machine::ChildResult ChildPrograms::takeLastResult() {
    Machine::ChildResult result = last_;
    last_ = {};
    return result;
}

}  // namespace sim
