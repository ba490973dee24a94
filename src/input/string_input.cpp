#include "input/string_input.h"

#include "core/context.h"
#include "core/key_reader.h"
#include "core/output.h"
#include "core/parser.h"
#include "core/result.h"
#include "core/sound.h"

namespace vok {

namespace {

constexpr uint8_t firstFunctionKey = 0x3B;  // F1
constexpr uint8_t lastFunctionKey = 0x44;   // F10
constexpr uint8_t delete_ = 0x7F;
constexpr uint8_t noPatternLength = 255;

bool isDigit(uint8_t c) { return c >= '0' && c <= '9'; }

}  // namespace

uint8_t patternAccepts(uint8_t c, uint8_t p) {
    if (c == p || p == 't') return c;
    if (p == 'T') return toUpperBlank(c);
    // Bit 20h folds the pattern letter's case, so p == lowerP below means a lower-case pattern,
    // which keeps the typed case: q stays q under a but becomes Q under A. A 7 passes under z or Z
    // and gives 0 under a.
    const uint8_t lowerP = p | 0x20;
    if (lowerP == 'a' || lowerP == 'z') {  // letters; z and Z digits too
        const uint8_t upper = c & ~0x20;
        if (upper >= 'A' && upper <= 'Z') return p == lowerP ? c : upper;
        return lowerP == 'z' && isDigit(c) ? c : 0;
    }
    if (p == '9') return isDigit(c) ? c : 0;
    return p == altBlank && c == blank ? altBlank : 0;
}

uint8_t stringInputCommand() {
    showPrompt();
    KeyPrompt prompt = commandPrompt();
    prompt.keyboardFunctionBase = 0;  // the plain BIOS functions, whatever /E says
    const KeyList pattern = prompt.keys;
    const uint8_t maximum = pattern.length != 0 ? static_cast<uint8_t>(pattern.length) : noPatternLength;
    result.capacity = maximum;
    clearResult();
    const bool escapeAnswers = context.hasLocal(localFlag::x);
    uint8_t code = 0;
    uint8_t n = 0;
    uint16_t key;
    if (context.waitValue != 0) {
        key = waitForKey(prompt);
        if (key == 0) {
            playSound();
            goto done;
        }
    } else {
        key = readKeyGuarded(prompt);
    }
    for (;; key = readKeyGuarded(prompt)) {
        uint8_t c = static_cast<uint8_t>(key);
        if (c == carriageReturn) break;
        if (c == backspace) {
            if (n > 0) {
                --n;
                writeCharacter(backspace);
                writeCharacter(blank);
                writeCharacter(backspace);
            }
            continue;
        }
        if (n < maximum) {
            if (c == escape) {
                if (escapeAnswers) {
                    setResultCharacter(escapeSurrogate);
                    code = escapeSurrogate;
                    goto done;
                }
                if (context.hasLocal(localFlag::breakAllowed)) goto done;  // cancelled
            } else if (c >= blank && c <= delete_) {
                uint8_t stored = pattern.length != 0 ? patternAccepts(c, pattern.text[n]) : c;
                if (stored != 0) {
                    result.text[n++] = stored;
                    writeCharacter(context.extendedMode != 0 ? '.' : stored);
                    continue;
                }
            } else {
                uint8_t scan = static_cast<uint8_t>(key >> 8);
                if (context.hasLocal(localFlag::e) && c == 0 && scan >= firstFunctionKey &&
                    scan <= lastFunctionKey) {
                    code = static_cast<uint8_t>(scan + extendedKeyOffset);
                    setResultCharacter(code);
                    goto done;
                }
            }
        }
        playSound();
    }
    result.length = n;
    code = trimResult();
    if (code == 0 && escapeAnswers) {
        setResultCharacter(returnSurrogate);
        code = returnSurrogate;
    }
done:
    newLineBios();
    return code;
}

}  // namespace vok
