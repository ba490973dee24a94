/*
 * Applies one 16-bit operation to the plain argument and /W, then leaves the value as a number or
 * a single character, with its low byte as exit code.
 */
#include "text/arithmetic.h"

#include "core/context.h"
#include "core/parser.h"
#include "core/result.h"

namespace vok {

namespace {

uint8_t operatorCharacter() {
    if (!context.quotedArg.present || context.quotedArg.length == 0) return '+';
    return *context.text(context.quotedArg);
}

// Everything but the product stays within 16 bits.
uint32_t compute(uint8_t operation, uint16_t a, uint16_t b) {
    switch (operation) {
        case '-': return uint16_t(a - b);
        case '*': return uint32_t(a) * b;
        // A zero divisor gives back a, so the division never faults.
        case '/': return b == 0 ? a : a / b;
        case '!': return b == 0 ? a : a % b;
        case '=': return a < b ? 0 : a == b ? 1 : 2;
        case '&': return a & b;
        case '#': return a | b;
        case '^': return a ^ b;
        case '~': return uint16_t(~a);
        // '+' also lands here, so a missing operator adds, or subtracts in extendedMode; 3 - 5
        // wraps to 65534.
        default: return context.extendedMode ? uint16_t(a - b) : uint16_t(a + b);
    }
}

}  // namespace

uint8_t arithmeticCommand() {
    uint32_t r = compute(operatorCharacter(), plainArgNumber(), context.waitValue);
    if (context.attributeValue != 0) {
        clearResult();
        // Only the low byte is kept: 321 gives character 65.
        result.text[result.length++] = static_cast<uint8_t>(r);
    } else {
        setResultNumber(r);
    }
    return static_cast<uint8_t>(r);
}

}  // namespace vok
