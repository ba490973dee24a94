// The differential tier's small cases (see cases.h). Arithmetic that may overflow is done in
// an unsigned type, so that it is defined with a 16-bit int as with a 32-bit one; unsigned
// (16 bits here, 32 on the host) keeps a 16-bit product a 16-bit multiplication.
#include "cases.h"

// Defines small functions that each put one operation or code pattern to work, from single
// operators to recursion and buffer loops. Macros stamp the operators over six integer types and
// the constant shifts over each width's counts; the cases after them are written by hand. The
// scalar cases depend on their arguments alone, except global_update, which carries state from
// call to call. The memory cases work through the caller's pointers, so two runs compare only if
// they start from equal buffers and make the same calls.
#define NOINLINE __attribute__((noinline))

// The whole-program step keeps every case: nothing in the 8086 image calls them.
#ifdef __MSP430__
#pragma clang attribute push(__attribute__((used)), apply_to = function)
#endif

extern "C" {

// Tests a relation both as a value and as a branch. The two branch results differ for every x,
// because x + 1 flips bit 0 and the XOR leaves it alone: br_lt_u16(1, 2, 0) gives 1, br_lt_u16(2,
// 1, 0) gives 0x5A5A.
#define DEFINE_RELATION(T, t, name, op)                                  \
    bool cmp_##name##_##t(T a, T b) { return a op b; }                   \
    uint16_t br_##name##_##t(T a, T b, uint16_t x) {                     \
        if (a op b) return static_cast<uint16_t>(x + 1);                 \
        return static_cast<uint16_t>(x ^ 0x5A5A);                        \
    }
// Sums, differences, negations and left shifts go through the unsigned type U and are cut back to
// T, so add_i16(0x7FFF, 1) wraps to -32768. The caller keeps n below the width of T and b non-zero
// for div and rem, and leaves out the smallest signed value divided by -1, whose quotient does not
// fit.
#define DEFINE_TYPE_CASES(T, t, U)                                                          \
    DEFINE_RELATION(T, t, lt, <)                                                            \
    DEFINE_RELATION(T, t, le, <=)                                                           \
    DEFINE_RELATION(T, t, gt, >)                                                            \
    DEFINE_RELATION(T, t, ge, >=)                                                           \
    DEFINE_RELATION(T, t, eq, ==)                                                           \
    DEFINE_RELATION(T, t, ne, !=)                                                           \
    T shl_v_##t(T a, uint8_t n) { return static_cast<T>(static_cast<U>(a) << n); }          \
    T shr_v_##t(T a, uint8_t n) { return static_cast<T>(a >> n); }                          \
    T add_##t(T a, T b) { return static_cast<T>(static_cast<U>(a) + static_cast<U>(b)); }   \
    T sub_##t(T a, T b) { return static_cast<T>(static_cast<U>(a) - static_cast<U>(b)); }   \
    T mul_##t(T a, T b) { return static_cast<T>(static_cast<unsigned>(static_cast<U>(a)) * static_cast<U>(b)); } \
    T div_##t(T a, T b) { return static_cast<T>(a / b); }                                   \
    T rem_##t(T a, T b) { return static_cast<T>(a % b); }                                   \
    T and_##t(T a, T b) { return static_cast<T>(a & b); }                                   \
    T or_##t(T a, T b) { return static_cast<T>(a | b); }                                    \
    T xor_##t(T a, T b) { return static_cast<T>(a ^ b); }                                   \
    T not_##t(T a) { return static_cast<T>(~a); }                                           \
    T neg_##t(T a) { return static_cast<T>(static_cast<U>(0) - static_cast<U>(a)); }
// Gives 24 functions for each of the six types. cases.h declares them by running CASE_TYPES over
// its own macros, so an operator added here needs its declaration there.
CASE_TYPES(DEFINE_TYPE_CASES)

#define DEFINE_SHIFT(T, U, t, k)                                                     \
    T shl_##k##_##t(T a) { return static_cast<T>(static_cast<U>(a) << k); }          \
    T shr_##k##_##t(T a) { return static_cast<T>(a >> k); }
#define DEFINE_SHIFT8(k) DEFINE_SHIFT(uint8_t, uint8_t, u8, k) DEFINE_SHIFT(int8_t, uint8_t, i8, k)
#define DEFINE_SHIFT16(k) DEFINE_SHIFT(uint16_t, uint16_t, u16, k) DEFINE_SHIFT(int16_t, uint16_t, i16, k)
#define DEFINE_SHIFT32(k) DEFINE_SHIFT(uint32_t, uint32_t, u32, k) DEFINE_SHIFT(int32_t, uint32_t, i32, k)
CASE_SHIFTS8(DEFINE_SHIFT8)
CASE_SHIFTS16(DEFINE_SHIFT16)
CASE_SHIFTS32(DEFINE_SHIFT32)

bool k_u16_lt_8000(uint16_t a) { return a < 0x8000; }
bool k_i16_lt_0(int16_t a) { return a < 0; }
// Needs the sign and the zero test together: 0 and -1 both give false.
bool k_i16_gt_0(int16_t a) { return a > 0; }
bool k_u16_eq_0(uint16_t a) { return a == 0; }
bool k_u16_ge_100(uint16_t a) { return a >= 100; }
bool k_u8_lt_80(uint8_t a) { return a < 0x80; }
bool k_i8_ge_m1(int8_t a) { return a >= -1; }
// Only the high word decides: 0x0000FFFF gives false, 0x00010000 true.
bool k_u32_ge_10000(uint32_t a) { return a >= 0x10000; }
bool k_i32_lt_0(int32_t a) { return a < 0; }
// The constant is 0xFFFEEE90 and does not fit in 16 bits, so when the high words are equal the low
// words decide, compared as unsigned.
bool k_i32_le_m70000(int32_t a) { return a <= -70000; }
bool k_u32_eq_12345678(uint32_t a) { return a == 0x12345678; }
bool k_u32_gt_ffff(uint32_t a) { return a > 0xFFFF; }

// The wrapped sum is below a exactly when the addition carried out of bit 15: 0xFFFF + 1 gives 0,
// which is below 0xFFFF.
bool carry_add16(uint16_t a, uint16_t b) { return static_cast<uint16_t>(a + b) < a; }
// The wrapped difference exceeds a exactly when b > a: 0 - 1 gives 0xFFFF.
bool borrow_sub16(uint16_t a, uint16_t b) { return static_cast<uint16_t>(a - b) > a; }
uint32_t add32_16(uint32_t a, uint16_t b) { return a + b; }
uint32_t inc32(uint32_t a) { return a + 1; }
uint32_t dec32(uint32_t a) { return a - 1; }
// Widening one factor before the multiplication keeps the full product: 0xFFFF * 0xFFFF is
// 0xFFFE0001.
uint32_t mul16x16(uint16_t a, uint16_t b) { return static_cast<uint32_t>(a) * b; }
int32_t muls16x16(int16_t a, int16_t b) { return static_cast<int32_t>(a) * b; }
uint16_t div10_u16(uint16_t a) { return a / 10; }
uint32_t div10_u32(uint32_t a) { return a / 10; }
uint16_t rem10_u32(uint32_t a) { return static_cast<uint16_t>(a % 10); }
// Division truncates toward zero, so -8 / 7 is -1, where an arithmetic shift or floor would give
// -2.
int16_t div7_i16(int16_t a) { return static_cast<int16_t>(a / 7); }
// The sum needs 17 bits: 0xFFFF and 0xFFFF add up to 0x1FFFE, and halving that gives 0xFFFF again.
uint16_t avg_u16(uint16_t a, uint16_t b) { return static_cast<uint16_t>((static_cast<uint32_t>(a) + b) >> 1); }
uint16_t min_u16(uint16_t a, uint16_t b) { return a < b ? a : b; }
int16_t max_i16(int16_t a, int16_t b) { return a > b ? a : b; }
// The unsigned result has room for the magnitude of -32768, which comes out as 0x8000.
uint16_t abs_i16(int16_t a) { return a < 0 ? static_cast<uint16_t>(0u - static_cast<uint16_t>(a)) : a; }
uint16_t clamp_u32(uint32_t a) { return a > 0xFFFF ? 0xFFFF : static_cast<uint16_t>(a); }

// A byte result used as a word: the high byte of the register must be 0.
uint16_t byte_add_widen(uint8_t a, uint8_t b) {
    // The cast drops the carry before the widening: 200 + 100 is 300, kept as 44 (0x2C), so the
    // result is 0x1260.
    uint8_t s = static_cast<uint8_t>(a + b);
    return static_cast<uint16_t>(s + 0x1234);
}
uint16_t byte_sub_widen(uint8_t a, uint8_t b) {
    // A borrow stays within the byte too: 0 - 1 is 0xFF and the result 0x40FF.
    uint8_t s = static_cast<uint8_t>(a - b);
    return static_cast<uint16_t>(s | 0x4000);
}
uint16_t high_byte(uint16_t a) { return a >> 8; }
// Here the carry out of the byte is kept, unlike in byte_add_widen: 0xFF and 0xFF give 0x1FE.
uint16_t low_byte_sum(uint16_t a, uint16_t b) {
    return static_cast<uint16_t>(static_cast<uint8_t>(a) + static_cast<uint8_t>(b));
}
uint16_t swap_bytes(uint16_t a) { return static_cast<uint16_t>(a << 8 | a >> 8); }
int16_t sign_extend8(uint8_t a) { return static_cast<int8_t>(a); }
uint8_t to_upper(uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 32) : c; }
uint16_t digit_value(uint8_t c) {
    if (c >= '0' && c <= '9') return static_cast<uint16_t>(c - '0');
    // Clearing bit 5 folds 'a' to 'f' onto 'A' to 'F', so 'f' and 'F' both give 15. Digits have to
    // be taken first, since the mask would change them as well.
    uint8_t u = static_cast<uint8_t>(c & 0xDF);
    if (u >= 'A' && u <= 'F') return static_cast<uint16_t>(u - 'A' + 10);
    // Marks a character that is no hex digit; real values end at 15.
    return 0xFFFF;
}
uint16_t pack_bytes(uint8_t a, uint8_t b) { return static_cast<uint16_t>(a << 8 | b); }
uint8_t byte_rotate(uint8_t a) { return static_cast<uint8_t>(a << 1 | a >> 7); }
uint16_t bit_count(uint16_t a) {
    uint16_t n = 0;
    // Each pass clears the lowest set bit, so the loop runs once per set bit: 0x000C, then 0x0008,
    // then 0 gives 2.
    for (; a; a &= static_cast<uint16_t>(a - 1)) ++n;
    return n;
}
uint8_t byte_of_word(uint16_t a, uint8_t which) { return static_cast<uint8_t>(which ? a >> 8 : a); }

// Dense enough for a jump table.
uint16_t dense_switch(uint16_t a) {
    // Cases 0 to 11 leave no gap and every result is different, so an entry taken one place off
    // shows. From 12 on the default must be reached.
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
uint16_t op_switch(uint8_t op, uint16_t a, uint16_t b) {
    switch (op) {
        case '+': return static_cast<uint16_t>(a + b);
        case '-': return static_cast<uint16_t>(a - b);
        case '*': return static_cast<uint16_t>(static_cast<unsigned>(a) * b);
        // A zero divisor returns a instead of dividing, and '!', the remainder, does the same.
        case '/': return b ? static_cast<uint16_t>(a / b) : a;
        case '!': return b ? static_cast<uint16_t>(a % b) : a;
        case '&': return a & b;
        case '#': return a | b;
        case '^': return a ^ b;
        case '~': return static_cast<uint16_t>(~a);
        // A three-way comparison, unsigned: 0 for below, 1 for equal, 2 for above.
        case '=': return a < b ? 0 : a == b ? 1 : 2;
        default: return 0xEEEE;
    }
}
uint16_t sparse_switch(uint16_t a) {
    // 0x7FFF and 0x8000 are neighbours only when compared as unsigned; as signed words they lie at
    // opposite ends of the range.
    switch (a) {
        case 3: return 1;
        case 300: return 2;
        case 0x7FFF: return 3;
        case 0x8000: return 4;
        case 0xFFFF: return 5;
        default: return 0;
    }
}
uint16_t loop_sum(uint16_t n) {
    uint16_t s = 0;
    // Adds the squares below n modulo 65536: n = 4 gives 0 + 1 + 4 + 9 = 14.
    for (uint16_t i = 0; i < n; ++i) s = static_cast<uint16_t>(s + static_cast<unsigned>(i) * i);
    return s;
}
uint16_t collatz_steps(uint16_t n) {
    uint16_t steps = 0;
    // 32 bits are needed because 3 * x + 1 passes 16 bits from x = 21845 on. For n = 6 the path 3,
    // 10, 5, 16, 8, 4, 2, 1 gives 8 steps; 0 and 1 give none.
    uint32_t x = n;
    while (x > 1 && steps < 1000) {
        x = (x & 1) ? 3 * x + 1 : x >> 1;
        ++steps;
    }
    return steps;
}

// Each argument enters with a weight of its own, so one passed in the wrong place tends to change
// the result.
uint16_t args5(uint16_t a, uint16_t b, uint16_t c, uint16_t d, uint16_t e) {
    return static_cast<uint16_t>(a ^ (b << 1) ^ (c << 2) ^ (d << 3) ^ (e - a));
}
NOINLINE uint16_t args8(uint16_t a, uint16_t b, uint16_t c, uint16_t d, uint16_t e, uint16_t f, uint16_t g,
                        uint16_t h) {
    return static_cast<uint16_t>(a + 3 * b - c + (d ^ e) + (f << 2) - (g >> 1) + h * 5);
}
uint32_t args_split(uint16_t a, uint16_t b, uint16_t c, uint32_t d, uint16_t e) {
    return (d ^ (static_cast<uint32_t>(a) << 16)) + b - c + e;
}
uint32_t args_wide(uint32_t a, uint32_t b, uint32_t c, uint8_t d) { return (a - b) ^ (c + d); }
uint32_t args_mixed(uint16_t a, uint32_t b, uint32_t c, uint16_t d) { return a + (b << 1) - (c >> 3) + d; }
// Mixes constants with values computed from x for an eight-argument call that is not inlined: x =
// 1 passes 1, 2, 2, 7, 0xFFFE, 0x8000, 0, 0xFFFF and gives 0xFFF9.
uint16_t call_args8(uint16_t x) {
    return args8(x, static_cast<uint16_t>(x + 1), static_cast<uint16_t>(x * 2), 7, static_cast<uint16_t>(~x), 0x8000,
                 static_cast<uint16_t>(x >> 3), 0xFFFF);
}

// The number of calls grows about as fast as the result, so n should stay small. The sum wraps at
// 16 bits from n = 25: 75025 becomes 9489.
NOINLINE uint16_t fib(uint16_t n) { return n < 2 ? n : static_cast<uint16_t>(fib(n - 1) + fib(n - 2)); }
// When a < b the first call merely swaps them: (12, 18), (18, 12), (12, 6), (6, 0) gives 6.
NOINLINE uint16_t gcd(uint16_t a, uint16_t b) { return b == 0 ? a : gcd(b, a % b); }
// Exact up to 12; from 13 on the product wraps at 32 bits.
NOINLINE uint32_t factorial(uint16_t n) { return n < 2 ? 1 : n * factorial(n - 1); }
// Each level keeps an array in its frame and reads it after the inner call.
NOINLINE uint16_t frame_recursion(uint16_t n, uint16_t seed) {
    // volatile forces real stores and loads, so the values must survive in the frame while the
    // inner call runs.
    volatile uint16_t local[5];
    for (uint16_t i = 0; i < 5; ++i) local[i] = static_cast<uint16_t>(seed + i * n);
    // The recursion ends at n = 0. For n = 1, seed = 0 the inner level holds five ones and returns
    // 1, the outer holds 0 to 4, and the result is 1 + 0 - 2 + 5 + 3 = 7.
    uint16_t inner = n ? frame_recursion(static_cast<uint16_t>(n - 1), static_cast<uint16_t>(seed * 3 + 1)) : 0;
    return static_cast<uint16_t>(inner + local[0] - local[2] + (local[4] ^ local[1]) + local[3]);
}

// More live values than the 8086 has registers.
uint16_t pressure(uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
    uint16_t v0 = a + b, v1 = a ^ c, v2 = b - d, v3 = c + d, v4 = a - d, v5 = b ^ c, v6 = a + c, v7 = b + d;
    uint16_t v8 = static_cast<uint16_t>(a << 1), v9 = static_cast<uint16_t>(b >> 1), v10 = c | d, v11 = a & b;
    for (uint16_t i = 0; i < 4; ++i) {
        // v0 is overwritten first, but v6 and v11 still need its old value. The order of the steps
        // matters: v7 to v11 combine an old value with one already renewed in this round.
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
    return static_cast<uint16_t>(v0 ^ v1 ^ v2 ^ v3 ^ v4 ^ v5 ^ v6 ^ v7 ^ v8 ^ v9 ^ v10 ^ v11 ^ (v0 + v5 + v10));
}
// Not inlined, so its callers have to keep their own values across a real call.
NOINLINE uint16_t opaque(uint16_t x) { return static_cast<uint16_t>(x * 7 + 3); }
// Values that live across calls: kept in the callee-saved registers.
uint32_t pressure_calls(uint16_t a, uint16_t b, uint16_t c) {
    uint16_t p = opaque(a), q = opaque(b), r = opaque(c);
    uint16_t s = opaque(static_cast<uint16_t>(p ^ q)), t = opaque(static_cast<uint16_t>(q + r));
    uint16_t u = opaque(static_cast<uint16_t>(a - c));
    uint32_t wide = static_cast<uint32_t>(p) << 16 | q;
    uint16_t v = opaque(static_cast<uint16_t>(s + t + u));
    return wide + (static_cast<uint32_t>(r ^ s) << 8) + t + u + v + a + b + c;
}
// The result depends on all earlier calls: starting from 7, two calls with 1 give 22 and then 67.
uint16_t global_update(uint16_t x) {
    static uint16_t state = 7;
    state = static_cast<uint16_t>(state * 3 + x);
    return state;
}

void fill_bytes(uint8_t* p, uint16_t n, uint8_t v) { __builtin_memset(p, v, n); }
// The two ranges must not overlap; move_bytes is the one that allows it.
void copy_bytes(uint8_t* to, const uint8_t* from, uint16_t n) { __builtin_memcpy(to, from, n); }
void move_bytes(uint8_t* to, const uint8_t* from, uint16_t n) { __builtin_memmove(to, from, n); }
int16_t compare_bytes(const uint8_t* a, const uint8_t* b, uint16_t n) {
    int r = __builtin_memcmp(a, b, n);
    // memcmp promises only the sign of its result, so it is reduced to -1, 0 or 1 before two
    // implementations can be compared.
    return static_cast<int16_t>(r < 0 ? -1 : r > 0 ? 1 : 0);
}
uint16_t sum_words(const uint16_t* p, uint16_t n) {
    uint16_t s = 0;
    while (n--) s = static_cast<uint16_t>(s + *p++);
    return s;
}
void reverse_bytes(uint8_t* p, uint16_t n) {
    // With n = 0, j wraps to 0xFFFF and only the test of n keeps the loop from running. An odd
    // length leaves its middle byte alone.
    for (uint16_t i = 0, j = static_cast<uint16_t>(n - 1); n && i < j; ++i, --j) {
        uint8_t t = p[i];
        p[i] = p[j];
        p[j] = t;
    }
}
uint16_t string_length(const uint8_t* s) {
    uint16_t n = 0;
    while (s[n]) ++n;
    return n;
}
void upper_string(uint8_t* s) {
    for (; *s; ++s) *s = to_upper(*s);
}
uint32_t record_sum(const CaseRecord* r) { return r->a + r->b + r->c + r->text[0] + r->text[5]; }
void record_write(CaseRecord* r, uint16_t v) {
    r->a = static_cast<uint16_t>(v * 3);
    r->b = static_cast<uint8_t>(v);
    // Widened before the shift, so the top bits survive: 0xFFFF becomes 0x0FFFF000.
    r->c = static_cast<uint32_t>(v) << 12;
    for (uint8_t i = 0; i < sizeof r->text; ++i) r->text[i] = static_cast<uint8_t>('a' + (v + i) % 26);
}
void add32_memory(uint32_t* p, uint32_t v) { *p += v; }
void shift_buffer(uint16_t* p, uint16_t n, uint8_t k) {
    // Rotates each word left: with k = 4, 0x1234 becomes 0x2341. k must be 1 to 15, since 0 would
    // ask for a right shift by 16, the full width of a 16-bit int.
    for (uint16_t i = 0; i < n; ++i) p[i] = static_cast<uint16_t>(p[i] << k | p[i] >> (16 - k));
}

}  // extern "C"

#ifdef __MSP430__
#pragma clang attribute pop
#endif
