// The differential tier's byte operations and control flow (see cases.h).
#include "cases.h"

extern "C" {

// A byte result used as a word: the high byte of the register must be 0.
CASE uint16_t byte_add_widen(uint8_t a, uint8_t b) {
    // The cast drops the carry: 0xFF + 1 becomes 0 and the result 0x1234. A carry left in the
    // register's high byte would give 0x1334.
    uint8_t s = static_cast<uint8_t>(a + b);
    return static_cast<uint16_t>(s + 0x1234);
}
CASE uint16_t byte_sub_widen(uint8_t a, uint8_t b) {
    // 0 - 1 must become 0xFF and the result 0x40FF; a borrow left in the high byte would show as
    // 0xFFFF.
    uint8_t s = static_cast<uint8_t>(a - b);
    return static_cast<uint16_t>(s | 0x4000);
}
CASE uint16_t high_byte(uint16_t a) { return a >> 8; }
CASE uint16_t low_byte_sum(uint16_t a, uint16_t b) {
    // Both bytes widen before the addition, so the carry stays: 0xFF + 0xFF is 0x1FE.
    return static_cast<uint16_t>(static_cast<uint8_t>(a) + static_cast<uint8_t>(b));
}
CASE uint16_t swap_bytes(uint16_t a) { return static_cast<uint16_t>(a << 8 | a >> 8); }
// The result takes its high byte from bit 7: 0x80 becomes 0xFF80, 0x7F stays 0x007F.
CASE int16_t sign_extend8(uint8_t a) { return static_cast<int8_t>(a); }
CASE uint8_t to_upper(uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 32) : c; }
CASE uint16_t digit_value(uint8_t c) {
    if (c >= '0' && c <= '9') return static_cast<uint16_t>(c - '0');
    // Clearing bit 5 folds lower case to upper, 'f' (0x66) to 'F' (0x46), so one range check
    // serves both.
    uint8_t u = static_cast<uint8_t>(c & 0xDF);
    if (u >= 'A' && u <= 'F') return static_cast<uint16_t>(u - 'A' + 10);
    return 0xFFFF;
}
CASE uint16_t pack_bytes(uint8_t a, uint8_t b) { return static_cast<uint16_t>(a << 8 | b); }
CASE uint8_t byte_rotate(uint8_t a) { return static_cast<uint8_t>(a << 1 | a >> 7); }
CASE uint16_t bit_count(uint16_t a) {
    uint16_t n = 0;
    // a & (a - 1) clears the lowest set bit, so the loop runs once for each set bit: 0x8001,
    // 0x8000, 0.
    for (; a; a &= static_cast<uint16_t>(a - 1))
        ++n;
    return n;
}
CASE uint8_t byte_of_word(uint16_t a, uint8_t which) { return static_cast<uint8_t>(which ? a >> 8 : a); }

// Dense enough for a jump table.
CASE uint16_t dense_switch(uint16_t a) {
    switch (a) {
        case 0: return 11;
        case 1: return 0x1F2;
        case 2: return 37;
        case 3: return a * 9 + 1;
        case 4: return 0xFFFF;
        case 5: return 0x8000;
        case 6: return 4711;
        case 7: return 3;
        case 8: return 99;
        case 9: return 0x7FFF;
        case 10: return 2;
        case 11: return 1234;
        default: return 0xABCD;
    }
}
CASE uint16_t op_switch(uint8_t op, uint16_t a, uint16_t b) {
    switch (op) {
        case '+': return static_cast<uint16_t>(a + b);
        case '-': return static_cast<uint16_t>(a - b);
        case '*': return static_cast<uint16_t>(static_cast<unsigned>(a) * b);
        // A zero divisor returns a unchanged, here and for '!', so the division is not reached.
        case '/': return b ? static_cast<uint16_t>(a / b) : a;
        case '!': return b ? static_cast<uint16_t>(a % b) : a;
        case '&': return a & b;
        case '#': return a | b;
        case '^': return a ^ b;
        case '~': return static_cast<uint16_t>(~a);
        case '=': return a < b ? 0 : a == b ? 1 : 2;
        default: return 0xEEEE;
    }
}
CASE uint16_t sparse_switch(uint16_t a) {
    switch (a) {
        case 3: return 1;
        case 300: return 2;
        case 0x7FFF: return 3;
        case 0x8000: return 4;
        case 0xFFFF: return 5;
        default: return 0;
    }
}
CASE uint16_t loop_sum(uint16_t n) {
    uint16_t s = 0;
    for (uint16_t i = 0; i < n; ++i)
        s = static_cast<uint16_t>(s + static_cast<unsigned>(i) * i);
    return s;
}
CASE uint16_t collatz_steps(uint16_t n) {
    uint16_t steps = 0;
    // The steps leave 16 bits quickly: 65535 goes to 196606 at once.
    uint32_t x = n;
    // 0 and 1 return 0 steps; the bound of 1000 ends the loop whatever path x takes.
    while (x > 1 && steps < 1000) {
        x = (x & 1) ? 3 * x + 1 : x >> 1;
        ++steps;
    }
    return steps;
}

}  // extern "C"
