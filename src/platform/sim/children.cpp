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

// Count bytes from segment:offset.
std::string ChildPrograms::bytesAt(uint16_t segment, uint16_t offset, uint16_t count) const {
    std::string bytes;
    // The offset wraps within the segment, so a tail that reaches FFFFh goes on at offset 0.
    for (uint16_t i = 0; i < count; ++i)
        bytes += static_cast<char>(memory_.get(segment, static_cast<uint16_t>(offset + i)));
    return bytes;
}

// The call is recorded before the name is looked up, so lastCall shows refused and unknown
// programs as well. The tail starts with a length byte, and the child gets only as many characters
// as that byte counts.
void ChildPrograms::exec(const std::string& name, const platform::ExecParameterBlock& block,
                         Registers& regs) {
    uint8_t length = memory_.get(block.tailSegment, block.tailOffset);
    std::string tail = bytesAt(block.tailSegment, static_cast<uint16_t>(block.tailOffset + 1), length);
    lastCall_ = Machine::ExecCall{name, tail, bytesAt(block.fcb1Segment, block.fcb1Offset, 12),
                                  bytesAt(block.fcb2Segment, block.fcb2Offset, 12), block.environmentSegment};
    auto named = [&](const auto& entry) { return sameName(entry.first, name); };
    auto refusal = std::find_if(refusals_.begin(), refusals_.end(), named);
    auto child = std::find_if(children_.begin(), children_.end(), named);
    // A refusal outranks a child added under the same name, and either failure leaves last_ as it
    // was. Of several children that match, the first added runs.
    if (refusal != refusals_.end() || child == children_.end()) {
        regs.ax = refusal != refusals_.end() ? refusal->second : 2;  // 2: file not found
        setFlag(regs, carryFlag, true);
        return;
    }
    last_ = child->second(tail);
    regs.ax = 0;
    setFlag(regs, carryFlag, false);
}

// Clears the result as it hands it over, so a second INT 21h 4Dh gets a default one; lastResult
// looks without taking.
Machine::ChildResult ChildPrograms::takeLastResult() {
    Machine::ChildResult result = last_;
    last_ = {};
    return result;
}

}  // namespace sim
