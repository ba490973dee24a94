/*
 * Turns assembly text into a list of labels, directives and instructions, each with its input line
 * number. parseFile cuts the text at newlines, strips comments and outer blanks, and sorts each
 * line by its ending or its first character; an instruction's operands then go through
 * splitOperands and parseOperand. Directive arguments stay raw text and mnemonics are not checked
 * here, but an operand of unknown form throws a Refusal carrying its line.
 */
#include "parse.h"

#include <cctype>
#include <cstdlib>
#include <set>

namespace m2x {

namespace {

std::string trim(const std::string& text) {
    size_t begin = text.find_first_not_of(" \t\r");
    if (begin == std::string::npos) return "";
    size_t end = text.find_last_not_of(" \t\r");
    return text.substr(begin, end - begin + 1);
}

// The line up to its comment: ';' outside a string literal starts one.
std::string withoutComment(const std::string& text) {
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (quoted) {
            // A backslash hides the next character, so the quote in \" does not end the string.
            if (c == '\\') ++i;
            else if (c == '"') quoted = false;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ';') {
            return text.substr(0, i);
        }
    }
    return text;
}

bool isSymbolChar(char c) {
    // isalnum is defined only for unsigned char values and EOF, and a plain char may be negative.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '$';
}

// A symbol, a number or symbol+number / symbol-number: the expressions clang writes.
bool isExpression(const std::string& text) {
    if (text.empty()) return false;
    size_t i = 0;
    auto term = [&]() {
        // Each term may carry its own minus, so -2 and sym+-4 pass, while sym+ fails for lack of a
        // term.
        if (i < text.size() && text[i] == '-') ++i;
        size_t start = i;
        while (i < text.size() && isSymbolChar(text[i])) ++i;
        return i > start;
    };
    if (!term()) return false;
    while (i < text.size()) {
        if (text[i] != '+' && text[i] != '-') return false;
        ++i;
        if (!term()) return false;
    }
    return true;
}

// Returns -1 for text that names no register, r16 included, so callers must test the result before
// storing it.
int parseRegister(const std::string& text) {
    if (text == "pc") return 0;
    if (text == "sp") return 1;
    if (text == "sr") return 2;
    if (text.size() < 2 || text.size() > 3 || text[0] != 'r') return -1;
    for (size_t i = 1; i < text.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return -1;
    int n = std::atoi(text.c_str() + 1);
    return n <= 15 ? n : -1;
}

Operand parseOperand(const std::string& raw, int line) {
    std::string text = trim(raw);
    Operand o;
    if (text.empty()) throw Refusal(line, "empty operand");
    // Registers come first because r12 would also pass isExpression and end up as a label.
    if (int r = parseRegister(text); r >= 0) {
        o.mode = Mode::Register;
        o.reg = r;
        return o;
    }
    if (text[0] == '#' || text[0] == '&') {
        o.mode = text[0] == '#' ? Mode::Immediate : Mode::Absolute;
        o.expr = text.substr(1);
        if (!isExpression(o.expr)) throw Refusal(line, "unknown operand '" + text + "'");
        return o;
    }
    if (text[0] == '@') {
        // For @r5+ the length passed to substr is 4 - 1 - 1 = 2, which cuts out r5 without the
        // plus.
        bool increment = text.back() == '+';
        int r = parseRegister(text.substr(1, text.size() - 1 - (increment ? 1 : 0)));
        if (r < 0) throw Refusal(line, "unknown operand '" + text + "'");
        o.mode = increment ? Mode::PostIncrement : Mode::Indirect;
        o.reg = r;
        return o;
    }
    if (text.back() == ')') {
        size_t open = text.rfind('(');
        if (open == std::string::npos) throw Refusal(line, "unknown operand '" + text + "'");
        int r = parseRegister(text.substr(open + 1, text.size() - open - 2));
        o.expr = text.substr(0, open);
        // (r5) with nothing before the bracket is refused too, as isExpression wants at least one
        // term.
        if (r < 0 || !isExpression(o.expr))
            throw Refusal(line, "unknown addressing mode '" + text + "'");
        o.mode = Mode::Indexed;
        o.reg = r;
        return o;
    }
    if (isExpression(text)) {
        o.mode = Mode::Label;
        o.expr = text;
        return o;
    }
    throw Refusal(line, "unknown addressing mode '" + text + "'");
}

// Commas inside brackets do not split. A blank last piece is dropped, so an instruction without
// operands gives an empty list; a blank piece before a comma is kept, and parseOperand then
// refuses the line.
std::vector<std::string> splitOperands(const std::string& text) {
    std::vector<std::string> parts;
    std::string current;
    int depth = 0;
    for (char c : text) {
        if (c == '(') ++depth;
        if (c == ')') --depth;
        if (c == ',' && depth == 0) {
            parts.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!trim(current).empty()) parts.push_back(current);
    return parts;
}

}  // namespace

std::optional<long> parseNumber(const std::string& text) {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    // Base 0 takes 0x10 as 16 and 010 as 8; text left over, as in sym+2, means no number.
    long v = std::strtol(text.c_str(), &end, 0);
    if (*end != '\0') return std::nullopt;
    return v;
}

std::optional<long> Operand::value() const { return parseNumber(expr); }

std::vector<Line> parseFile(const std::string& content) {
    std::vector<Line> lines;
    size_t pos = 0;
    int number = 0;
    while (pos <= content.size()) {
        size_t end = content.find('\n', pos);
        if (end == std::string::npos) end = content.size();
        std::string text = trim(withoutComment(content.substr(pos, end - pos)));
        pos = end + 1;
        // Counted before blank lines are dropped, so the number is the line's place in the input,
        // not in the result.
        ++number;
        Line line;
        line.number = number;
        if (text.empty()) {
            if (pos > content.size()) break;
            continue;
        }
        // a label: name followed by ':' (clang puts each on its own line)
        if (text.back() == ':' && isExpression(text.substr(0, text.size() - 1))) {
            line.kind = Line::Label;
            line.text = text.substr(0, text.size() - 1);
            lines.push_back(line);
            continue;
        }
        size_t space = text.find_first_of(" \t");
        std::string head = text.substr(0, space);
        std::string rest = space == std::string::npos ? "" : trim(text.substr(space));
        // Labels such as .LBB0_1: also start with a dot, so the label test has to come first.
        if (head[0] == '.') {
            line.kind = Line::Directive;
            line.text = head;
            line.arguments = rest;
            lines.push_back(line);
            continue;
        }
        line.kind = Line::Instruction;
        Instruction& insn = line.instruction;
        insn.line = number;
        insn.op = head;
        // add.b becomes op add with byte set; .w and no suffix both leave byte false.
        if (head.size() > 2 && (head.ends_with(".b") || head.ends_with(".w"))) {
            insn.byte = head.ends_with(".b");
            insn.op = head.substr(0, head.size() - 2);
        }
        for (const std::string& part : splitOperands(rest))
            insn.operands.push_back(parseOperand(part, number));
        lines.push_back(line);
    }
    return lines;
}

}  // namespace m2x
