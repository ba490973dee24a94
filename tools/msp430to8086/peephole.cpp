// The clean-ups over a function's emitted lines.
#include "function_translator.h"

namespace m2x {

void FunctionTranslator::peephole(size_t start) {
    auto moveOperands = [](const std::string& l, std::string& a, std::string& b) {
        if (!l.starts_with("\tmovw ") || l.find('(') != std::string::npos) return false;
        size_t comma = l.find(", ");
        if (comma == std::string::npos) return false;
        a = l.substr(6, comma - 6);
        b = l.substr(comma + 2);
        return true;
    };
    std::vector<std::string> kept(out.begin(), out.begin() + start);
    // registers loaded with a constant since the last line that is no constant load
    std::map<std::string, std::string> constants;
    for (size_t k = start; k < out.size(); ++k) {
        std::string line = out[k], a1, b1, a2, b2;
        if (!kept.empty() && moveOperands(kept.back(), a1, b1) && moveOperands(line, a2, b2) &&
            a1 == b2 && b1 == a2)
            continue;
        // a word read back from where a register was just stored: from the register
        if (!kept.empty() && moveOperands(kept.back(), a1, b1) && a1.starts_with("%") &&
            line.starts_with("\tmovw " + b1 + ", ")) {
            line = "\tmovw " + a1 + ", " + line.substr(8 + b1.size());
            if (line == "\tmovw " + a1 + ", " + a1) continue;
        }
        // a call straight followed by the return: a jump
        if (line == "\tret" && !kept.empty() && kept.back().starts_with("\tcall ")) {
            kept.back() = "\tjmp " + kept.back().substr(6);
            constants.clear();
            continue;
        }
        // a constant that a register already holds: moved from the register
        bool load = false;
        if (moveOperands(line, a2, b2) && a2.starts_with("$")) {
            load = true;
            for (const auto& [reg, value] : constants)
                if (value == a2 && reg != b2) {
                    line = "\tmovw " + reg + ", " + b2;
                    break;
                }
            if (b2.starts_with("%")) constants[b2] = a2;
            else constants.erase(b2);
        } else if (line.starts_with("\txorw %") && line.size() == 14 &&
                   line.substr(6, 3) == line.substr(11, 3)) {
            load = true;
            constants[line.substr(6, 3)] = "$0";
        }
        if (!load) constants.clear();
        kept.push_back(line);
    }
    out = std::move(kept);
}

}  // namespace m2x
