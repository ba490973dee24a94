// The golden texts: what VOK writes, byte for byte, kept once in tests/golden/NAME.txt for the
// program tests and the DOS scenarios ({NAME} in a scenario's expected text): the banner and
// the help pager's three screens.
#pragma once

#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>

namespace golden {

// NAME.txt's bytes, or nothing when there is no such text. VOK_GOLDEN_DIR is the directory.
inline std::optional<std::string> find(const std::string& name) {
    std::ifstream in(std::string(VOK_GOLDEN_DIR) + "/" + name + ".txt", std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// NAME.txt's bytes; a missing one is an error in the tests themselves.
inline std::string text(const std::string& name) {
    std::optional<std::string> found = find(name);
    if (!found) throw std::runtime_error("no golden text " + std::string(VOK_GOLDEN_DIR) + "/" + name + ".txt");
    return *found;
}

}  // namespace golden
