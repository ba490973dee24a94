// The scenario files' text: escapes in values, bytes shown quoted in messages, numbers.
#pragma once

#include <string>

namespace scenarios {

// Bytes as a readable quoted string: \r \n \a \t \\ and \xHH for the rest of the controls.
std::string show(const std::string& bytes);
// Bytes as a value's text: what unescape() turns back into them.
std::string escaped(const std::string& bytes);
// A value's escapes (\r \n \a \b \t \\ \xHH) as the bytes they stand for.
std::string unescape(const std::string& text);
// The whole text as a number; what names it in the error.
long parseNumber(const std::string& text, const std::string& what, int base = 10);

}  // namespace scenarios
