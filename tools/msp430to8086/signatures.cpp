// Reading function signatures from LLVM 14 IR text (define and declare lines, attribute groups).
#include "signatures.h"

#include <set>
#include <sstream>
#include <vector>

namespace m2x {
namespace {

// The words of r12-r15 a value of this IR type takes (0 for void); 4 for what is not a scalar.
int typeWords(const std::string& type) {
    if (type == "void") return 0;
    // An i1 or i8 still takes a whole register. Pointers are recognised in both spellings, ptr and
    // a trailing star.
    if (type == "i1" || type == "i8" || type == "i16" || type == "ptr" ||
        (!type.empty() && type.back() == '*'))
        return 1;
    if (type == "i32" || type == "float") return 2;
    // i64, double and aggregates end here, as does the "?" of a type that was not found.
    return 4;
}

uint16_t wordsMask(int words) {
    if (words > 4) words = 4;
    // Fills from r12 upwards: 2 words give (4 - 1) << 12 = 0x3000, which is r12 and r13.
    return static_cast<uint16_t>(((1u << words) - 1) << 12);
}

// Splits at commas outside (), {}, [], <> and quotes.
std::vector<std::string> topLevel(const std::string& text) {
    std::vector<std::string> parts;
    std::string current;
    int depth = 0;
    bool quoted = false;
    for (char c : text) {
        // Brackets and commas inside a quoted name must not count, or the depth would go wrong for
        // the rest of the line.
        if (c == '"') quoted = !quoted;
        if (!quoted && (c == '(' || c == '{' || c == '[' || c == '<')) ++depth;
        if (!quoted && (c == ')' || c == '}' || c == ']' || c == '>')) --depth;
        if (c == ',' && depth == 0 && !quoted) {
            parts.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    // An empty last part is left out, so an empty argument list gives no arguments at all. The
    // parts keep their leading blanks, which firstWord skips.
    if (!current.empty()) parts.push_back(current);
    return parts;
}

// The first word, a quoted part with its spaces counting as one.
std::string firstWord(const std::string& text) {
    size_t b = text.find_first_not_of(" \t");
    if (b == std::string::npos) return "";
    std::string w;
    bool quoted = false;
    // A type written with blanks is cut short: { i16, i16 } gives just {, which typeWords counts
    // as 4.
    for (size_t k = b; k < text.size() && (quoted || (text[k] != ' ' && text[k] != '\t')); ++k) {
        if (text[k] == '"') quoted = !quoted;
        w += text[k];
    }
    return w;
}

}  // namespace

std::map<std::string, Signature> readSignatures(const std::string& ir) {
    static const std::set<std::string> prefixes = {
        "internal", "private", "dso_local", "dso_preemptable", "fastcc", "ccc", "coldcc",
        "noundef", "zeroext", "signext", "inreg", "noalias", "nonnull", "local_unnamed_addr",
        "unnamed_addr", "hidden", "protected", "default", "linkonce_odr", "weak_odr", "external",
        "available_externally", "extern_weak", "weak", "linkonce", "common"};
    std::map<std::string, Signature> signatures;
    // Functions name their group by number and the group's own line may come later, so the two are
    // joined only after the whole text is read.
    std::map<std::string, std::string> groupOf;  // function -> its attribute group (#N)
    std::set<std::string> noreturnGroups;
    std::istringstream lines(ir);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.starts_with("attributes #")) {
            // "attributes " is 11 characters long, so the group keeps its # and matches the form
            // stored in groupOf.
            std::string group = firstWord(line.substr(11));
            if (line.find(" noreturn") != std::string::npos) noreturnGroups.insert(group);
            continue;
        }
        bool define = line.starts_with("define ");
        if (!define && !line.starts_with("declare ")) continue;
        size_t at = line.find(" @");
        if (at == std::string::npos) continue;
        std::string name;
        size_t p = at + 2;
        // The quotes are left out of the stored name, and p ends up on the opening parenthesis, as
        // it does for a plain name.
        if (line[p] == '"') {
            size_t e = line.find('"', p + 1);
            name = line.substr(p + 1, e - p - 1);
            p = e + 1;
        } else {
            while (p < line.size() && line[p] != '(') name += line[p++];
        }
        // Intrinsics are not functions that the assembly calls by these names.
        if (name.starts_with("llvm.")) continue;
        // the return type: the last word before the name that is no linkage or attribute
        std::istringstream head(line.substr(line.find(' '), at - line.find(' ')));
        // The last word that survives wins: "dso_local noundef i16" gives i16 and so 0x1000. A
        // struct leaves its closing brace, which counts as 4 words.
        std::string word, type = "?";
        while (head >> word)
            if (!prefixes.count(word) && !word.starts_with("align")) type = word;
        Signature s;
        s.results = wordsMask(typeWords(type));
        // the arguments: up to the matching parenthesis
        int depth = 0;
        size_t open = p, close = p;
        // Depth is counted because arguments have parentheses of their own, as in sret(...).
        for (size_t k = open; k < line.size(); ++k) {
            if (line[k] == '(') ++depth;
            if (line[k] == ')' && --depth == 0) {
                close = k;
                break;
            }
        }
        // (i16, i32) adds up to 3 words and the mask 0x7000. A variadic or byval argument sets the
        // count to 4, and wordsMask cuts off whatever is added beyond that.
        int words = 0;
        for (const std::string& argument : topLevel(line.substr(open + 1, close - open - 1))) {
            std::string t = firstWord(argument);
            if (t == "...") words = 4;
            else if (argument.find("sret(") != std::string::npos || argument.find("byval(") == std::string::npos)
                words += t.empty() ? 0 : typeWords(t);
            else words = 4;
        }
        s.arguments = wordsMask(words);
        // Only the text behind the argument list is searched, where a function's own attributes
        // stand, either spelled out or as a group number.
        std::string rest = line.substr(close + 1);
        if (rest.find(" noreturn") != std::string::npos) s.noreturn = true;
        size_t hash = rest.find(" #");
        if (hash != std::string::npos) groupOf[name] = firstWord(rest.substr(hash + 1));
        signatures[name] = s;
    }
    // Adds noreturn where it comes from the group; a flag already set from the function's own line
    // stays.
    for (auto& [name, s] : signatures) {
        auto g = groupOf.find(name);
        if (g != groupOf.end() && noreturnGroups.count(g->second)) s.noreturn = true;
    }
    return signatures;
}

}  // namespace m2x
