// The differential tier's arithmetic (see cases.h). What may overflow is done in an unsigned
// type, so that it is defined with a 16-bit int as with a 32-bit one; unsigned (16 bits here,
// 32 on the host) keeps a 16-bit product a 16-bit multiplication.
#include "cases.h"

extern "C" {

// Every operand that may overflow goes through U first, so a negative value is shifted and negated
// as its bit pattern. The leading 1u keeps a product unsigned even where U promotes to a 32-bit
// int: 0xFFFF * 0xFFFF is 0xFFFE0001, more than a signed int holds. div and rem have no guard, so
// their inputs must leave out b == 0 and the most negative value by -1, as divisions() does.
#define DEFINE_OPERATIONS(T, t, U)                                                                  \
    CASE T shl_v_##t(T a, uint8_t n) { return static_cast<T>(static_cast<U>(a) << n); }             \
    CASE T shr_v_##t(T a, uint8_t n) { return static_cast<T>(a >> n); }                             \
    CASE T add_##t(T a, T b) { return static_cast<T>(static_cast<U>(a) + static_cast<U>(b)); }      \
    CASE T sub_##t(T a, T b) { return static_cast<T>(static_cast<U>(a) - static_cast<U>(b)); }      \
    CASE T mul_##t(T a, T b) { return static_cast<T>(1u * static_cast<U>(a) * static_cast<U>(b)); } \
    CASE T div_##t(T a, T b) { return static_cast<T>(a / b); }                                      \
    CASE T rem_##t(T a, T b) { return static_cast<T>(a % b); }                                      \
    CASE T and_##t(T a, T b) { return static_cast<T>(a & b); }                                      \
    CASE T or_##t(T a, T b) { return static_cast<T>(a | b); }                                       \
    CASE T xor_##t(T a, T b) { return static_cast<T>(a ^ b); }                                      \
    CASE T not_##t(T a) { return static_cast<T>(~a); }                                              \
    CASE T neg_##t(T a) { return static_cast<T>(static_cast<U>(0) - static_cast<U>(a)); }
// The test expands the same CASE_TYPES list, so a type added there is defined here and compared
// there.
CASE_TYPES(DEFINE_OPERATIONS)

#define DEFINE_SHIFT(T, U, t, k)                                                 \
    CASE T shl_##k##_##t(T a) { return static_cast<T>(static_cast<U>(a) << k); } \
    CASE T shr_##k##_##t(T a) { return static_cast<T>(a >> k); }
#define DEFINE_SHIFT8(k) DEFINE_SHIFT(uint8_t, uint8_t, u8, k) DEFINE_SHIFT(int8_t, uint8_t, i8, k)
#define DEFINE_SHIFT16(k) DEFINE_SHIFT(uint16_t, uint16_t, u16, k) DEFINE_SHIFT(int16_t, uint16_t, i16, k)
#define DEFINE_SHIFT32(k) DEFINE_SHIFT(uint32_t, uint32_t, u32, k) DEFINE_SHIFT(int32_t, uint32_t, i32, k)
CASE_SHIFTS8(DEFINE_SHIFT8)
CASE_SHIFTS16(DEFINE_SHIFT16)
CASE_SHIFTS32(DEFINE_SHIFT32)

CASE bool carry_add16(uint16_t a, uint16_t b) { return static_cast<uint16_t>(a + b) < a; }
// The difference wraps above a exactly when b > a: 3 - 5 gives 0xFFFE, above 3. The cast is needed
// because a 32-bit int would hold -2 instead.
CASE bool borrow_sub16(uint16_t a, uint16_t b) { return static_cast<uint16_t>(a - b) > a; }
CASE uint32_t add32_16(uint32_t a, uint16_t b) { return a + b; }
CASE uint32_t inc32(uint32_t a) { return a + 1; }
CASE uint32_t dec32(uint32_t a) { return a - 1; }
// Widening before the multiplication keeps the upper half of the product, which a 16-bit int would
// lose.
CASE uint32_t mul16x16(uint16_t a, uint16_t b) { return static_cast<uint32_t>(a) * b; }
CASE int32_t muls16x16(int16_t a, int16_t b) { return static_cast<int32_t>(a) * b; }
CASE uint16_t div10_u16(uint16_t a) { return a / 10; }
CASE uint32_t div10_u32(uint32_t a) { return a / 10; }
CASE uint16_t rem10_u32(uint32_t a) { return static_cast<uint16_t>(a % 10); }
CASE int16_t div7_i16(int16_t a) { return static_cast<int16_t>(a / 7); }
CASE uint16_t avg_u16(uint16_t a, uint16_t b) {
    // The sum needs 17 bits: 0xFFFF + 0xFFFF is 0x1FFFE, and its half is 0xFFFF again.
    return static_cast<uint16_t>((static_cast<uint32_t>(a) + b) >> 1);
}
CASE uint16_t min_u16(uint16_t a, uint16_t b) { return a < b ? a : b; }
CASE int16_t max_i16(int16_t a, int16_t b) { return a > b ? a : b; }
// -32768 has no positive int16_t, but 0 - 0x8000 is 0x8000, which the unsigned result holds as
// 32768.
CASE uint16_t abs_i16(int16_t a) { return a < 0 ? static_cast<uint16_t>(0u - static_cast<uint16_t>(a)) : a; }
CASE uint16_t clamp_u32(uint32_t a) { return a > 0xFFFF ? 0xFFFF : static_cast<uint16_t>(a); }

}  // extern "C"
