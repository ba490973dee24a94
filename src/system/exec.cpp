#include "system/exec.h"

#include "core/context.h"
#include "core/dos.h"
#include "core/parser.h"
#include "core/result.h"
#include "platform/data_areas.h"
#include "platform/platform.h"

namespace vok {

namespace {

using platform::psp::firstFcb;
using platform::psp::secondFcb;
using platform::psp::tailText;
constexpr uint8_t abnormalEndBase = 20;

// INT 21h 2901h into the FCB from a tail position; gives the position where the parse stopped.
uint16_t parseIntoFcb(uint16_t position, uint16_t fcb) {
    platform::Registers& regs = clearedRegisters();
    regs.ax = 0x2901;
    regs.ds = regs.es = platform::ownSegment();
    regs.si = static_cast<uint16_t>(tailText + position);
    regs.di = fcb;
    callWithRegisters(0x21);
    return static_cast<uint16_t>(regs.si - tailText);
}

// The path DOS 3 and later put behind the environment's variables and a count word.
uint8_t ownPath() {
    if (majorOf(reportedDosVersion()) < 3) return 0;
    OwnEnvironment environment = ownEnvironment();
    uint16_t segment = environment.segment;
    uint16_t offset = static_cast<uint16_t>(environment.end + 3);  // the list's end and the count
    uint16_t end = platform::scanForByte(segment, offset, 0x7FFF, 0);
    setResultText(segment, offset, static_cast<uint16_t>(end - offset));
    return result.length != 0 ? result.text[result.start] : 0;
}

// EXEC takes the child's command tail by its address, and the plain argument already stands
// in the tail the command was parsed from, our PSP's (parseOwnCommand): the child's tail is
// built there, a length byte in front of the argument and a CR behind it, without a copy.
// Without an argument the tail's own length byte and first position take them. The two bytes
// may be ones the context's views refer to (the quote that ends the program's name among
// them), so the command reads what it needs of its arguments first.
void buildChildTailInPlace(uint16_t start) {
    const uint8_t length = static_cast<uint8_t>(context.plainArg.length);
    uint8_t* tail = platform::ownPsp() + tailText;
    tail[start - 1] = length;
    tail[start + length] = carriageReturn;
}

}  // namespace

uint8_t execCommand() {
    if (context.extendedMode != 0) return ownPath();

    // The name goes into the result's text, which stays empty until the child has ended.
    uint8_t* name = result.text;
    const uint8_t* quoted = context.text(context.quotedArg);
    uint16_t nameLength = context.quotedArg.length;
    for (uint16_t i = 0; i < nameLength; ++i)
        name[i] = quoted[i];
    name[nameLength] = 0;

    const uint16_t start = context.hasPlainArg() ? context.plainArg.start : 0;
    buildChildTailInPlace(start);
    uint16_t next = parseIntoFcb(context.argsWord1 != noPosition ? context.argsWord1 : start, firstFcb);
    parseIntoFcb(context.argsWord2 != noPosition ? context.argsWord2 : next, secondFcb);

    platform::Registers& regs = clearedRegisters();
    platform::shrinkOwnBlock(regs);  // a failure only leaves the child less memory
    const uint16_t segment = platform::ownSegment();
    platform::ExecParameterBlock block{
        0, static_cast<uint16_t>(tailText - 1 + start), segment, firstFcb, segment, secondFcb, segment};
    platform::execProgram(reinterpret_cast<const char*>(name), block, regs);
    if (regs.carry()) return regs.al();

    const platform::Registers& ended = systemCall(0x21, 0x4D00);
    uint8_t code = ended.al(), type = ended.ah();
    if (type != 0) return static_cast<uint8_t>(abnormalEndBase + type);
    setResultNumber(code);
    return code;
}

}  // namespace vok
