// The differential tier's small cases (cases_*.cpp): compiled for the host and, through the
// 8086 build's pipeline, for the 8086, called with the same arguments in both. Fixed-width
// types only, and nothing whose result depends on the width of int (16 bits on the MSP430,
// 32 on the host): every result is the value the product would rely on.
#pragma once

#include <stdint.h>

// X(type, short name, its unsigned type) for the integer types the cases run over.
#define CASE_TYPES(X)                                                                                      \
    X(uint8_t, u8, uint8_t)                                                                                \
    X(int8_t, i8, uint8_t) X(uint16_t, u16, uint16_t) X(int16_t, i16, uint16_t) X(uint32_t, u32, uint32_t) \
        X(int32_t, i32, uint32_t)
// X(count) for the constant shifts of each width.
#define CASE_SHIFTS8(X) X(1) X(3) X(7)
#define CASE_SHIFTS16(X) X(1) X(4) X(7) X(8) X(9) X(15)
#define CASE_SHIFTS32(X) X(1) X(5) X(8) X(15) X(16) X(17) X(24) X(31)

// Marks a case's definition: CMake lists the marked names of each source (with CASE_LIST
// defined) as the entry points of its 8086 image, which nothing in the image calls.
#ifdef CASE_LIST
#define CASE CASE_ENTRY
#else
#define CASE
#endif

struct CaseRecord {
    uint16_t a;
    uint8_t b;
    uint32_t c;
    uint8_t text[6];
};

extern "C" {

#define DECLARE_TYPE_CASES(T, t, U) \
    DECLARE_RELATIONS_OF(T, t)      \
    T shl_v_##t(T a, uint8_t n);    \
    T shr_v_##t(T a, uint8_t n);    \
    T add_##t(T a, T b);            \
    T sub_##t(T a, T b);            \
    T mul_##t(T a, T b);            \
    T div_##t(T a, T b);            \
    T rem_##t(T a, T b);            \
    T and_##t(T a, T b);            \
    T or_##t(T a, T b);             \
    T xor_##t(T a, T b);            \
    T not_##t(T a);                 \
    T neg_##t(T a);
#define DECLARE_RELATION(T, t, name, op) \
    bool cmp_##name##_##t(T a, T b);     \
    uint16_t br_##name##_##t(T a, T b, uint16_t x);
#define DECLARE_RELATIONS_OF(T, t)                                                              \
    DECLARE_RELATION(T, t, lt, <)                                                               \
    DECLARE_RELATION(T, t, le, <=) DECLARE_RELATION(T, t, gt, >) DECLARE_RELATION(T, t, ge, >=) \
        DECLARE_RELATION(T, t, eq, ==) DECLARE_RELATION(T, t, ne, !=)
CASE_TYPES(DECLARE_TYPE_CASES)
#undef DECLARE_RELATIONS_OF
#undef DECLARE_RELATION
#undef DECLARE_TYPE_CASES

#define DECLARE_SHIFT(T, t, k) \
    T shl_##k##_##t(T a);      \
    T shr_##k##_##t(T a);
#define DECLARE_SHIFT_U8(k) DECLARE_SHIFT(uint8_t, u8, k) DECLARE_SHIFT(int8_t, i8, k)
#define DECLARE_SHIFT_U16(k) DECLARE_SHIFT(uint16_t, u16, k) DECLARE_SHIFT(int16_t, i16, k)
#define DECLARE_SHIFT_U32(k) DECLARE_SHIFT(uint32_t, u32, k) DECLARE_SHIFT(int32_t, i32, k)
CASE_SHIFTS8(DECLARE_SHIFT_U8)
CASE_SHIFTS16(DECLARE_SHIFT_U16)
CASE_SHIFTS32(DECLARE_SHIFT_U32)
#undef DECLARE_SHIFT_U8
#undef DECLARE_SHIFT_U16
#undef DECLARE_SHIFT_U32
#undef DECLARE_SHIFT

// Comparisons with constants (the immediate forms, tests of one word, of the sign).
bool k_u16_lt_8000(uint16_t a);
bool k_i16_lt_0(int16_t a);
bool k_i16_gt_0(int16_t a);
bool k_u16_eq_0(uint16_t a);
bool k_u16_ge_100(uint16_t a);
bool k_u8_lt_80(uint8_t a);
bool k_i8_ge_m1(int8_t a);
bool k_u32_ge_10000(uint32_t a);
bool k_i32_lt_0(int32_t a);
bool k_i32_le_m70000(int32_t a);
bool k_u32_eq_12345678(uint32_t a);
bool k_u32_gt_ffff(uint32_t a);
uint16_t count_differences(const uint8_t* a, const uint8_t* b, uint16_t n);

// Carries and wide arithmetic.
bool carry_add16(uint16_t a, uint16_t b);
bool borrow_sub16(uint16_t a, uint16_t b);
uint32_t add32_16(uint32_t a, uint16_t b);
uint32_t inc32(uint32_t a);
uint32_t dec32(uint32_t a);
uint32_t mul16x16(uint16_t a, uint16_t b);
int32_t muls16x16(int16_t a, int16_t b);
uint16_t div10_u16(uint16_t a);
uint32_t div10_u32(uint32_t a);
uint16_t rem10_u32(uint32_t a);
int16_t div7_i16(int16_t a);
uint16_t avg_u16(uint16_t a, uint16_t b);
uint16_t min_u16(uint16_t a, uint16_t b);
int16_t max_i16(int16_t a, int16_t b);
uint16_t abs_i16(int16_t a);
uint16_t clamp_u32(uint32_t a);

// Byte operations.
uint16_t byte_add_widen(uint8_t a, uint8_t b);
uint16_t byte_sub_widen(uint8_t a, uint8_t b);
uint16_t high_byte(uint16_t a);
uint16_t low_byte_sum(uint16_t a, uint16_t b);
uint16_t swap_bytes(uint16_t a);
int16_t sign_extend8(uint8_t a);
uint8_t to_upper(uint8_t c);
uint16_t digit_value(uint8_t c);
uint16_t pack_bytes(uint8_t a, uint8_t b);
uint8_t byte_rotate(uint8_t a);
uint16_t bit_count(uint16_t a);
uint8_t byte_of_word(uint16_t a, uint8_t which);

// Control flow.
uint16_t dense_switch(uint16_t a);
uint16_t op_switch(uint8_t op, uint16_t a, uint16_t b);
uint16_t sparse_switch(uint16_t a);
uint16_t loop_sum(uint16_t n);
uint16_t collatz_steps(uint16_t n);

// Arguments on the stack, in registers and split between both.
uint16_t args5(uint16_t a, uint16_t b, uint16_t c, uint16_t d, uint16_t e);
uint16_t args8(uint16_t a, uint16_t b, uint16_t c, uint16_t d, uint16_t e, uint16_t f, uint16_t g,
               uint16_t h);
uint32_t args_split(uint16_t a, uint16_t b, uint16_t c, uint32_t d, uint16_t e);
uint32_t args_wide(uint32_t a, uint32_t b, uint32_t c, uint8_t d);
uint32_t args_mixed(uint16_t a, uint32_t b, uint32_t c, uint16_t d);
uint16_t call_args8(uint16_t x);

// Recursion and register pressure.
uint16_t fib(uint16_t n);
uint16_t gcd(uint16_t a, uint16_t b);
uint32_t factorial(uint16_t n);
uint16_t frame_recursion(uint16_t n, uint16_t seed);
uint16_t pressure(uint16_t a, uint16_t b, uint16_t c, uint16_t d);
uint32_t pressure_calls(uint16_t a, uint16_t b, uint16_t c);
uint16_t global_update(uint16_t x);

// Memory: the buffers lie in the 8086 segment, or on the host in the test.
void fill_bytes(uint8_t* p, uint16_t n, uint8_t v);
void copy_bytes(uint8_t* to, const uint8_t* from, uint16_t n);
void move_bytes(uint8_t* to, const uint8_t* from, uint16_t n);
int16_t compare_bytes(const uint8_t* a, const uint8_t* b, uint16_t n);
uint16_t sum_words(const uint16_t* p, uint16_t n);
void reverse_bytes(uint8_t* p, uint16_t n);
uint16_t string_length(const uint8_t* s);
void upper_string(uint8_t* s);
uint32_t record_sum(const CaseRecord* r);
void record_write(CaseRecord* r, uint16_t v);
void add32_memory(uint32_t* p, uint32_t v);
void shift_buffer(uint16_t* p, uint16_t n, uint8_t k);

}  // extern "C"
