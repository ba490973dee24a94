// The differential tier's calls (see cases.h): arguments in registers and on the stack,
// recursion, more live values than registers, state kept between calls.
#include "cases.h"

// Without this a call could be inlined, and its argument passing and register saving would go
// untested.
#define NOINLINE __attribute__((noinline))

extern "C" {

CASE uint16_t args5(uint16_t a, uint16_t b, uint16_t c, uint16_t d, uint16_t e) {
    return static_cast<uint16_t>(a ^ (b << 1) ^ (c << 2) ^ (d << 3) ^ (e - a));
}
// The first four words travel in r12 to r15 and the other four on the stack; call_args8 makes the
// same call from translated code.
NOINLINE CASE uint16_t args8(uint16_t a, uint16_t b, uint16_t c, uint16_t d, uint16_t e, uint16_t f,
                             uint16_t g, uint16_t h) {
    return static_cast<uint16_t>(a + 3 * b - c + (d ^ e) + (f << 2) - (g >> 1) + h * 5);
}
// a, b and c take r12 to r14, so d is split: its low word goes in r15, its high word on the stack,
// with e behind it.
CASE uint32_t args_split(uint16_t a, uint16_t b, uint16_t c, uint32_t d, uint16_t e) {
    return (d ^ (static_cast<uint32_t>(a) << 16)) + b - c + e;
}
// a and b fill the four registers, which leaves both words of c and then d for the stack.
CASE uint32_t args_wide(uint32_t a, uint32_t b, uint32_t c, uint8_t d) { return (a - b) ^ (c + d); }
CASE uint32_t args_mixed(uint16_t a, uint32_t b, uint32_t c, uint16_t d) {
    return a + (b << 1) - (c >> 3) + d;
}
CASE uint16_t call_args8(uint16_t x) {
    return args8(x, static_cast<uint16_t>(x + 1), static_cast<uint16_t>(x * 2), 7, static_cast<uint16_t>(~x),
                 0x8000, static_cast<uint16_t>(x >> 3), 0xFFFF);
}

NOINLINE CASE uint16_t fib(uint16_t n) { return n < 2 ? n : static_cast<uint16_t>(fib(n - 1) + fib(n - 2)); }
// The remainder falls until it is 0: (12, 18), (18, 12), (12, 6), (6, 0) gives 6. gcd(0, 0) is 0.
NOINLINE CASE uint16_t gcd(uint16_t a, uint16_t b) { return b == 0 ? a : gcd(b, a % b); }
// The product is unsigned and wraps modulo 2^32 from 13! on; 12! is the last that fits.
NOINLINE CASE uint32_t factorial(uint16_t n) { return n < 2 ? 1 : n * factorial(n - 1); }
// Each level keeps an array in its frame and reads it after the inner call.
NOINLINE CASE uint16_t frame_recursion(uint16_t n, uint16_t seed) {
    // volatile forces the stores and the later loads, so the array must really lie in the frame.
    volatile uint16_t local[5];
    for (uint16_t i = 0; i < 5; ++i)
        local[i] = static_cast<uint16_t>(seed + i * n);
    // The recursion ends at n == 0, so a call with n uses n + 1 frames.
    uint16_t inner =
        n ? frame_recursion(static_cast<uint16_t>(n - 1), static_cast<uint16_t>(seed * 3 + 1)) : 0;
    return static_cast<uint16_t>(inner + local[0] - local[2] + (local[4] ^ local[1]) + local[3]);
}

// More live values than the 8086 has registers.
CASE uint16_t pressure(uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
    uint16_t v0 = a + b, v1 = a ^ c, v2 = b - d, v3 = c + d, v4 = a - d, v5 = b ^ c, v6 = a + c, v7 = b + d;
    uint16_t v8 = static_cast<uint16_t>(a << 1), v9 = static_cast<uint16_t>(b >> 1), v10 = c | d, v11 = a & b;
    for (uint16_t i = 0; i < 4; ++i) {
        // v0 is overwritten next, but v6 and v11 still need its old value. The other lines use
        // whatever was assigned before them, so their order is part of the result.
        uint16_t t = v0;
        v0 = static_cast<uint16_t>(v1 + v11);
        v1 = static_cast<uint16_t>(v2 ^ v10);
        v2 = static_cast<uint16_t>(v3 - v9);
        v3 = static_cast<uint16_t>(v4 + v8);
        v4 = static_cast<uint16_t>(v5 ^ v7);
        v5 = static_cast<uint16_t>(v6 + i);
        v6 = static_cast<uint16_t>(v7 - t);
        v7 = static_cast<uint16_t>(v8 ^ v0);
        v8 = static_cast<uint16_t>(v9 + v1);
        v9 = static_cast<uint16_t>(v10 - v2);
        v10 = static_cast<uint16_t>(v11 ^ v3);
        v11 = static_cast<uint16_t>(t + v4);
    }
    // Each of the twelve values enters the result, so a single spilled or mixed-up one changes it.
    return static_cast<uint16_t>(v0 ^ v1 ^ v2 ^ v3 ^ v4 ^ v5 ^ v6 ^ v7 ^ v8 ^ v9 ^ v10 ^ v11 ^
                                 (v0 + v5 + v10));
}
static NOINLINE uint16_t opaque(uint16_t x) { return static_cast<uint16_t>(x * 7 + 3); }
// Values that live across calls: kept in the callee-saved registers.
CASE uint32_t pressure_calls(uint16_t a, uint16_t b, uint16_t c) {
    uint16_t p = opaque(a), q = opaque(b), r = opaque(c);
    uint16_t s = opaque(static_cast<uint16_t>(p ^ q)), t = opaque(static_cast<uint16_t>(q + r));
    uint16_t u = opaque(static_cast<uint16_t>(a - c));
    uint32_t wide = static_cast<uint32_t>(p) << 16 | q;
    uint16_t v = opaque(static_cast<uint16_t>(s + t + u));
    // a, b, c and the earlier results are read after the last call to opaque, so they must survive
    // it.
    return wide + (static_cast<uint32_t>(r ^ s) << 8) + t + u + v + a + b + c;
}
// The result depends on all earlier calls: from 7, x = 0 gives 21 and then x = 1 gives 64. Both
// sides need the same calls in the same order.
CASE uint16_t global_update(uint16_t x) {
    static uint16_t state = 7;
    state = static_cast<uint16_t>(state * 3 + x);
    return state;
}

}  // extern "C"
