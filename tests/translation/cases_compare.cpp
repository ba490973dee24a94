// The differential tier's comparisons (see cases.h): the six relations as values and as
// branches at each width, and comparisons with constants.
#include "cases.h"

extern "C" {

#define DEFINE_RELATION(T, t, name, op)                     \
    CASE bool cmp_##name##_##t(T a, T b) { return a op b; } \
    CASE uint16_t br_##name##_##t(T a, T b, uint16_t x) {   \
        if (a op b) return static_cast<uint16_t>(x + 1);    \
        return static_cast<uint16_t>(x ^ 0x5A5A);           \
    }
#define DEFINE_RELATIONS(T, t, U) \
    DEFINE_RELATION(T, t, lt, <)  \
    DEFINE_RELATION(T, t, le, <=) \
    DEFINE_RELATION(T, t, gt, >)  \
    DEFINE_RELATION(T, t, ge, >=) \
    DEFINE_RELATION(T, t, eq, ==) \
    DEFINE_RELATION(T, t, ne, !=)
CASE_TYPES(DEFINE_RELATIONS)

CASE bool k_u16_lt_8000(uint16_t a) { return a < 0x8000; }
CASE bool k_i16_lt_0(int16_t a) { return a < 0; }
CASE bool k_i16_gt_0(int16_t a) { return a > 0; }
CASE bool k_u16_eq_0(uint16_t a) { return a == 0; }
CASE bool k_u16_ge_100(uint16_t a) { return a >= 100; }
CASE bool k_u8_lt_80(uint8_t a) { return a < 0x80; }
CASE bool k_i8_ge_m1(int8_t a) { return a >= -1; }
CASE bool k_u32_ge_10000(uint32_t a) { return a >= 0x10000; }
CASE bool k_i32_lt_0(int32_t a) { return a < 0; }
CASE bool k_i32_le_m70000(int32_t a) { return a <= -70000; }
CASE bool k_u32_eq_12345678(uint32_t a) { return a == 0x12345678; }
CASE bool k_u32_gt_ffff(uint32_t a) { return a > 0xFFFF; }

// A comparison's value from the status register, in a function whose caller reads only r12.
static __attribute__((noinline)) bool differs(uint8_t a, uint8_t b) { return a != b; }
CASE uint16_t count_differences(const uint8_t* a, const uint8_t* b, uint16_t n) {
    uint16_t count = 0;
    for (uint16_t i = 0; i < n; ++i)
        count = static_cast<uint16_t>(count + differs(a[i], b[i]));
    return count;
}

}  // extern "C"
