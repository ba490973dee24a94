// A line of text that the DOS-side test programs build up before they write it to a file.
// Meant for static storage, which starts it empty.
#pragma once

#include <stdint.h>

struct TextLine {
    char text[255];
    uint8_t length;

    void put(const char* more) {
        while (*more != '\0' && length < sizeof text)
            text[length++] = *more++;
    }

    void putNumber(uint32_t value) {
        char digits[10];
        uint8_t n = 0;
        do {
            digits[n++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        while (n > 0 && length < sizeof text)
            text[length++] = digits[--n];
    }

    // Four upper-case hexadecimal digits.
    void putHexWord(uint16_t value) {
        static const char digits[] = "0123456789ABCDEF";
        for (int shift = 12; shift >= 0 && length < sizeof text; shift -= 4)
            text[length++] = digits[value >> shift & 15];
    }
};
