/*
 * Converts between raw bytes and the printable escapes of a scenario value, and parses numbers
 * strictly. escaped() and unescape() form a pair: bytes written by the first come back unchanged
 * from the second. show() is for people to read, since its quotes and its \" are not part of that
 * syntax. Malformed text makes unescape() and parseNumber() throw FileError with a message that
 * holds no file or line.
 */
#include "scenario_text.h"

#include <cctype>
#include <cstdio>
#include <stdexcept>

#include "dos_session.h"

namespace scenarios {

using dos_session::FileError;

std::string show(const std::string& bytes) {
    std::string out = "\"";
    // Unsigned, so that byte E9 prints as E9 and not sign-extended as FFFFFFE9.
    for (unsigned char c : bytes) {
        switch (c) {
            case '\r': out += "\\r"; break;
            case '\n': out += "\\n"; break;
            case '\a': out += "\\a"; break;
            case '\b': out += "\\b"; break;
            case '\t': out += "\\t"; break;
            case '\\': out += "\\\\"; break;
            case '"': out += "\\\""; break;
            default:
                if (c >= 0x20 && c < 0x7F) {
                    out += static_cast<char>(c);
                } else {
                    char hex[8];
                    std::snprintf(hex, sizeof hex, "\\x%02X", c);
                    out += hex;
                }
        }
    }
    return out + "\"";
}

std::string escaped(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c < 0x20 || c >= 0x7F) {
            // Always two digits, as many as unescape() takes, so byte 1 followed by 'A' becomes
            // \x01A and reads back correctly.
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

std::string unescape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (++i >= text.size()) throw FileError{"a backslash ends the value"};
        switch (text[i]) {
            case 'r': out += '\r'; break;
            case 'n': out += '\n'; break;
            case 'a': out += '\a'; break;
            case 'b': out += '\b'; break;
            case 't': out += '\t'; break;
            case '\\': out += '\\'; break;
            case 'x': {
                // Each index is checked before it is read: a value ending in \x4 gives low = -1
                // and the error, while \x1F gives 1 * 16 + 15 = 31.
                int high = i + 1 < text.size() ? hexDigit(text[i + 1]) : -1;
                int low = i + 2 < text.size() ? hexDigit(text[i + 2]) : -1;
                if (high < 0 || low < 0) throw FileError{"\\x needs two hex digits"};
                out += static_cast<char>(high * 16 + low);
                i += 2;
                break;
            }
            default: throw FileError{std::string("unknown escape \\") + text[i]};
        }
    }
    return out;
}

long parseNumber(const std::string& text, const std::string& what, int base) {
    size_t used = 0;
    long value = 0;
    try {
        // stol stops at the first character that does not fit, so used must equal the whole
        // length: 12a gives 2 of 3 and is refused. Overflow throws and ends in the same error.
        value = std::stol(text, &used, base);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used == 0 || used != text.size()) throw FileError{what + " is not a number: " + text};
    return value;
}

}  // namespace scenarios
