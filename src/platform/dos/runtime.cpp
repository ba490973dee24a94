// The few routines the compiler may call; there is no C runtime.
#include <stddef.h>
#include <stdint.h>

extern "C" {

void* memcpy(void* destination, const void* source, size_t count) {
    auto* to = static_cast<uint8_t*>(destination);
    auto* from = static_cast<const uint8_t*>(source);
    asm volatile("rep movsb" : "+D"(to), "+S"(from), "+c"(count) : : "memory");
    return destination;
}

void* memmove(void* destination, const void* source, size_t count) {
    auto* to = static_cast<uint8_t*>(destination);
    auto* from = static_cast<const uint8_t*>(source);
    // Copying upwards works unless the destination starts inside the source: with from 10, to 12
    // and count 4, byte 12 would be overwritten before it was read. A count of 0 always leaves
    // here, so count - 1 below cannot wrap.
    if (to <= from || to >= from + count) return memcpy(destination, source, count);
    to += count - 1;
    from += count - 1;
    // The closing cld restores the upward direction that the other string instructions rely on.
    asm volatile("std\n\trep movsb\n\tcld" : "+D"(to), "+S"(from), "+c"(count) : : "memory");
    return destination;
}

// Only the low byte of value, in AL, is stored.
void* memset(void* destination, int value, size_t count) {
    auto* to = static_cast<uint8_t*>(destination);
    asm volatile("rep stosb" : "+D"(to), "+c"(count) : "a"(value) : "memory");
    return destination;
}

// Bytes compare as unsigned, so 80h ranks above 7Fh.
int memcmp(const void* left, const void* right, size_t count) {
    auto* a = static_cast<const uint8_t*>(left);
    auto* b = static_cast<const uint8_t*>(right);
    for (size_t i = 0; i < count; ++i) {
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    }
    return 0;
}
}
