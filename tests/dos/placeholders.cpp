/*
 * Replaces each {...} mark in a scenario's expected text in one pass from left to right. expand()
 * copies plain text through, then tries a mark as the banner mark, as a golden text and last as an
 * arithmetic expression over the measured values. The order matters: a golden text hides a
 * measured value of the same name, and a name that nothing knows ends in evaluate()'s FileError.
 */
#include "placeholders.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "dos_session.h"
#include "golden.h"
#include "scenario_text.h"

namespace scenarios {

using dos_session::FileError;

namespace {

// {envsize}, {envfree}, {hour} and {minute} (DOS's clock just before the run; {hh} and {mm}
// with two digits), {memfree} (base memory in KB less what lies below the program's PSP, and
// 1), with + - / and a number applied left to right ({envfree/10}, {envfree+8}),
// {min255:EXPR}, and {hex:EXPR} in upper-case hexadecimal.
long evaluate(const std::string& expression, const Measured& measured) {
    std::string text = expression;
    bool cap = false;
    if (text.rfind("min255:", 0) == 0) {
        cap = true;
        text = text.substr(7);
    }
    // Without an operator `at` is npos: the base is then the whole text and the loop below does
    // not run.
    size_t at = text.find_first_of("+-/");
    std::string base = text.substr(0, at);
    long value;
    if (base == "memfree") {
        value = measured.memfree;
    } else if (base == "envsize") {
        value = measured.envsize;
    } else if (base == "envfree") {
        value = measured.envfree;
    } else if (base == "hour" || base == "hh") {
        // The time is HHMM as a decimal number: 1405 gives hour 14 and minute 5.
        value = measured.time / 100;
    } else if (base == "minute" || base == "mm") {
        value = measured.time % 100;
    } else {
        throw FileError{"unknown placeholder {" + expression + "}"};
    }
    while (at != std::string::npos) {
        char op = text[at];
        size_t next = text.find_first_of("+-/", at + 1);
        // No operator binds tighter than another: with envfree 100, {envfree+8/2} is 54, not 104.
        long operand = parseNumber(text.substr(at + 1, next == std::string::npos ? next : next - at - 1),
                                   "placeholder operand");
        if (op == '+') value += operand;
        if (op == '-') value -= operand;
        if (op == '/') {
            if (operand == 0) throw FileError{"division by zero in {" + expression + "}"};
            value /= operand;
        }
        at = next;
    }
    // The cap applies to the final result, not to the base, and sets no lower bound.
    return cap ? std::min(value, 255L) : value;
}

// {banner}, {help1} ...: a golden text, which is VOK's own words.
std::optional<std::string> goldenText(const std::string& name) {
    bool plain = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    });
    return plain ? golden::find(name) : std::nullopt;
}

}  // namespace

std::string expand(const std::string& text, const Measured& measured) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '{') {
            out += text[i];
            continue;
        }
        size_t close = text.find('}', i);
        if (close == std::string::npos) throw FileError{"{ without }"};
        std::string expression = text.substr(i + 1, close - i - 1);
        // The loop's ++i then steps past the brace; inserted text is not scanned again, so braces
        // in it stay as they are.
        i = close;
        if ("{" + expression + "}" == vokBannerMark) {
            out += vokBannerMark;
            continue;
        }
        if (std::optional<std::string> text = goldenText(expression)) {
            out += escaped(*text);
            continue;
        }
        std::string number;
        if (expression.rfind("hex:", 0) == 0) {
            char digits[16];
            // hex: must come first: {hex:min255:envsize} with envsize 300 gives FF.
            std::snprintf(digits, sizeof digits, "%lX", evaluate(expression.substr(4), measured));
            number = digits;
        } else {
            number = std::to_string(evaluate(expression, measured));
        }
        // Only the bare names are padded: at 905 {hh} gives 09, but {hh+0} gives 9.
        if ((expression == "hh" || expression == "mm") && number.size() < 2) number = "0" + number;
        out += number;
    }
    return out;
}

}  // namespace scenarios
