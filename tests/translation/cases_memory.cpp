// The differential tier's memory cases (see cases.h): the buffers lie in the 8086 segment, or
// on the host in the test.
#include "cases.h"

extern "C" {

CASE void fill_bytes(uint8_t* p, uint16_t n, uint8_t v) { __builtin_memset(p, v, n); }
CASE void copy_bytes(uint8_t* to, const uint8_t* from, uint16_t n) { __builtin_memcpy(to, from, n); }
CASE void move_bytes(uint8_t* to, const uint8_t* from, uint16_t n) { __builtin_memmove(to, from, n); }
CASE int16_t compare_bytes(const uint8_t* a, const uint8_t* b, uint16_t n) {
    int r = __builtin_memcmp(a, b, n);
    // memcmp promises just the sign of its result, so it is reduced to -1, 0 or 1 before the two
    // sides are compared.
    return static_cast<int16_t>(r < 0 ? -1 : r > 0 ? 1 : 0);
}
CASE uint16_t sum_words(const uint16_t* p, uint16_t n) {
    uint16_t s = 0;
    while (n--)
        s = static_cast<uint16_t>(s + *p++);
    return s;
}
CASE void reverse_bytes(uint8_t* p, uint16_t n) {
    // For n == 0, j wraps to 0xFFFF and i < j would hold; the test of n stops that. With an odd n
    // the middle byte stays where it is.
    for (uint16_t i = 0, j = static_cast<uint16_t>(n - 1); n && i < j; ++i, --j) {
        uint8_t t = p[i];
        p[i] = p[j];
        p[j] = t;
    }
}
CASE uint16_t string_length(const uint8_t* s) {
    uint16_t n = 0;
    while (s[n])
        ++n;
    return n;
}
CASE void upper_string(uint8_t* s) {
    for (; *s; ++s)
        if (*s >= 'a' && *s <= 'z') *s = static_cast<uint8_t>(*s - 32);
}
CASE uint32_t record_sum(const CaseRecord* r) { return static_cast<uint32_t>(r->a) + r->b + r->c + r->text[0] + r->text[5]; }
CASE void record_write(CaseRecord* r, uint16_t v) {
    r->a = static_cast<uint16_t>(v * 3);
    r->b = static_cast<uint8_t>(v);
    // The shift carries bits into the high word: 0xFFFF becomes 0x0FFFF000.
    r->c = static_cast<uint32_t>(v) << 12;
    for (uint8_t i = 0; i < sizeof r->text; ++i)
        r->text[i] = static_cast<uint8_t>('a' + static_cast<uint16_t>(v + i) % 26);
}
CASE void add32_memory(uint32_t* p, uint32_t v) { *p += v; }
// Each word is rotated left by k: 0x8001 with k = 4 becomes 0x0018. k must be 1 to 15, as 0 would
// ask for a right shift by 16, the full width of a 16-bit int.
CASE void shift_buffer(uint16_t* p, uint16_t n, uint8_t k) {
    for (uint16_t i = 0; i < n; ++i)
        p[i] = static_cast<uint16_t>(p[i] << k | p[i] >> (16 - k));
}

}  // extern "C"
