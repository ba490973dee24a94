#include "text/moving_text.h"

#include "core/context.h"
#include "core/dos.h"
#include "core/key_reader.h"
#include "core/open_file.h"
#include "core/output.h"
#include "core/result.h"
#include "core/run.h"
#include "platform/platform.h"

namespace vok {

namespace {

constexpr uint16_t bufferParagraphs = 256;
constexpr uint16_t bufferBytes = bufferParagraphs * 16;
constexpr uint16_t windowBytes = 79;
constexpr uint16_t shortestText = windowBytes + 1;
constexpr uint16_t textRow = 24;
constexpr uint16_t stepHundredths = 15;

// The DOS clock as second * 256 + hundredths.
uint16_t clockStamp() { return systemCall(0x21, 0x2C00).dx; }

// 15 hundredths, or less when the second changes; a second that wrapped to 0 starts again.
void pace() {
    uint16_t reference = clockStamp();
    for (;;) {
        uint16_t now = clockStamp();
        if (now < reference) {
            reference = now;
        } else if (now - reference >= stepHundredths) {
            return;
        }
    }
}

// INT 21h 3Fh or 40h with a buffer in the text block.
const platform::Registers& blockTransfer(uint8_t function, uint16_t handle, uint16_t offset, uint16_t count) {
    platform::Registers& regs = clearedRegisters();
    regs.ax = platform::pair(function, 0);
    regs.bx = handle;
    regs.cx = count;
    regs.ds = bufferSegment;
    regs.dx = offset;
    callWithRegisters(0x21);
    return regs;
}

}  // namespace

uint8_t movingTextCommand() {
    allocateBufferOrExit(bufferParagraphs);
    OpenedFile file = openFileWithSizeOrExit(context.quotedArg);
    if (file.error != 0 || file.size == 0) invalidCommandExit();
    uint16_t count = file.size > bufferBytes ? bufferBytes : static_cast<uint16_t>(file.size);
    const platform::Registers& read = blockTransfer(0x3F, file.handle, 0, count);
    if (read.carry() || read.ax < shortestText) invalidCommandExit();
    const uint16_t positions = static_cast<uint16_t>(read.ax - windowBytes);
    const KeyPrompt prompt = commandPrompt();
    installGuard(prompt);  // under /C while the text moves too: that is most of the wait
    for (;;) {
        systemCall(0x21, 0x0C06, 0x00FF);  // the type-ahead emptied, a waiting character dropped
        for (uint16_t position = 0;;) {
            systemCall(0x10, 0x0200, textRow << 8);
            blockTransfer(0x40, standardErrorHandle, position, windowBytes);
            if (systemCall(0x21, 0x4406).al() == 0xFF) break;
            if (++position == positions) position = 0;
            pace();
        }
        uint16_t key = readKeyGuarded(prompt);
        clearResult();
        uint8_t code = acceptKey(prompt, key, context.extendedMode == 0);
        if (code != 0) {
            removeGuard(prompt);
            return code;
        }
    }
}

}  // namespace vok
