// Reading the program: its functions, its data objects, each written into its own section, and
// its jump tables; what is known of a callee.
#include "program.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <sstream>

#include <cxxabi.h>

namespace m2x {

// Turns parsed MSP430 assembly lines into a Program in one pass and tells callers what a callee
// takes and whether it returns. readProgram tracks the current section kind and function: text
// lines become a function's items, while data lines go through DataWriter, which writes them out
// at once in sections of their own. Input it does not know ends in refuse, which throws. returns
// and argumentWords consult the signatures map, so it has to be filled before they are asked.
std::map<std::string, Signature> signatures;

// False needs evidence: a callee with no signature counts as returning.
bool returns(const std::string& callee) {
    auto s = signatures.find(callee);
    return s == signatures.end() || !s->second.noreturn;
}

[[noreturn]] void refuse(int line, const std::string& message) { throw Refusal(line, message); }

namespace {

// ---- Data sections ---------------------------------------------------------------------------
// Each object goes into its own section, named after its kind and its label, so that
// ld --gc-sections keeps only what is referenced.
class DataWriter {
public:
    explicit DataWriter(std::vector<std::string>& out) : out(out) {}
    void setKind(const std::string& kind) {
        this->kind = kind;
        // Even a switch to the same kind closes the section, so the next label starts a new one
        // and a value before that label is refused.
        open = false;
    }
    const std::string& currentKind() const { return kind; }
    void align(const std::string& arguments) { pendingAlign = arguments; }
    void label(const std::string& name) {
        // Labels with no value between them name the same object and share the section named after
        // the first; once a value is written, the next label opens a new section.
        if (!open || filled) {
            std::string flags = kind == "rodata" ? "\"a\",@progbits"
                                : kind == "data" ? "\"aw\",@progbits"
                                                 : "\"aw\",@nobits";
            // A local label loses its leading dot, so .L.str in rodata goes into .rodata.L.str.
            std::string section = "." + kind + "." + (name[0] == '.' ? name.substr(1) : name);
            out.push_back("\t.section\t" + section + "," + flags);
            open = true;
            filled = false;
        }
        // Held back until the .section line is out, since .p2align acts on the section it stands
        // in.
        if (!pendingAlign.empty()) out.push_back("\t.p2align\t" + pendingAlign);
        pendingAlign.clear();
        out.push_back(name + ":");
    }
    void value(int line, const std::string& directive, const std::string& arguments) {
        if (!open) refuse(line, "data before any label");
        out.push_back("\t" + directive + "\t" + arguments);
        filled = true;
    }
    // .comm places the object in .bss and leaves the current section as it was
    void common(const std::string& name, const std::string& size, const std::string& alignment) {
        std::string previous = kind;
        setKind("bss");
        // .comm gives the alignment in bytes but .p2align takes the exponent: 4 gives 2, 1 gives
        // 0, and 3 is rounded up to 2.
        int a = std::atoi(alignment.c_str()), log = 0;
        while ((1 << log) < a) ++log;
        pendingAlign = std::to_string(log);
        label(name);
        out.push_back("\t.zero\t" + size);
        // Restores the kind but leaves no section open, so the next value needs a label first.
        setKind(previous);
    }
    void raw(const std::string& line) { out.push_back(line); }

private:
    std::vector<std::string>& out;
    std::string kind = "text";
    std::string pendingAlign;
    // filled counts only while open is set; label clears it with each new section.
    bool open = false, filled = false;
};

// Empty text gives no parts. Quotes are not heeded, so data directives pass on their unsplit
// argument text instead.
std::vector<std::string> splitComma(const std::string& text) {
    std::vector<std::string> parts;
    std::stringstream stream(text);
    std::string part;
    while (std::getline(stream, part, ',')) {
        size_t b = part.find_first_not_of(" \t"), e = part.find_last_not_of(" \t");
        parts.push_back(b == std::string::npos ? "" : part.substr(b, e - b + 1));
    }
    return parts;
}

}  // namespace

Program readProgram(const std::vector<Line>& lines) {
    Program program;
    DataWriter data(program.data);
    std::set<std::string> functionNames, globals;
    // Points into program.functions, whose elements push_back may move, so it is set again right
    // after the push_back below. Null means outside a function.
    Function* current = nullptr;
    std::string lastDataLabel;
    for (const Line& line : lines) {
        if (line.kind == Line::Directive) {
            const std::string& d = line.text;
            const std::string& a = line.arguments;
            std::vector<std::string> args = splitComma(a);
            if (d == ".text") {
                data.setKind("text");
            } else if (d == ".data") {
                data.setKind("data");
            } else if (d == ".bss") {
                data.setKind("bss");
            } else if (d == ".section") {
                // Quotes stay part of the name, as the comparisons below expect. Only the kind is
                // kept: .rodata.str1.1 becomes plain rodata, since DataWriter makes its own
                // section names and flags.
                const std::string& name = args[0];
                if (name == ".text" || name.starts_with(".text.")) data.setKind("text");
                else if (name == ".rodata" || name.starts_with(".rodata.")) data.setKind("rodata");
                else if (name == ".data" || name.starts_with(".data.")) data.setKind("data");
                else if (name == ".bss" || name.starts_with(".bss.")) data.setKind("bss");
                else if (name == "\".note.GNU-stack\"") data.raw("\t.section\t.note.GNU-stack,\"\",@progbits"), data.setKind("none");
                else if (name == "\".linker-options\"") data.setKind("none");
                else refuse(line.number, "unknown section " + name);
            } else if (d == ".globl") {
                // A function's label looks itself up here when it is met, so its .globl must come
                // first.
                globals.insert(a);
                if (data.currentKind() != "text") data.raw("\t.globl\t" + a);
            } else if (d == ".type") {
                // This too must precede the label, which would otherwise be refused or taken for a
                // label inside the previous function.
                if (args.size() == 2 && args[1] == "@function") functionNames.insert(args[0]);
                else if (args.size() != 2 || args[1] != "@object")
                    refuse(line.number, "unknown symbol type " + a);
            } else if (d == ".size") {
                // Closes the function: until the next function label, other labels and
                // instructions in text are refused. The sizes of data objects are dropped.
                if (current && args[0] == current->name) {
                    current->trailer.push_back("\t.size\t" + a);
                    current = nullptr;
                }
            } else if (d == ".p2align") {
                if (data.currentKind() != "text") data.align(a);
            } else if (d == ".byte" || d == ".short" || d == ".long" || d == ".ascii" ||
                       d == ".asciz" || d == ".zero") {
                if (data.currentKind() == "text" || data.currentKind() == "none")
                    refuse(line.number, "data directive " + d + " outside a data section");
                data.value(line.number, d, a);
                // A .short that is no number becomes a table entry under the latest data label,
                // whichever data section it is in.
                if (d == ".short" && !lastDataLabel.empty() && !parseNumber(a))
                    program.tables[lastDataLabel].push_back(a);
                if (d == ".short" || d == ".long") program.addressTaken.insert(a);
            } else if (d == ".local") {
                // .comm below places it
            } else if (d == ".comm") {
                if (args.size() != 3) refuse(line.number, "unknown .comm form");
                if (globals.count(args[0])) data.raw("\t.globl\t" + args[0]);
                data.common(args[0], args[1], args[2]);
            } else if (d == ".file" || d == ".ident" || d == ".addrsig") {
                // nothing to carry over
            } else {
                refuse(line.number, "unknown directive " + d);
            }
            continue;
        }
        // After .note.GNU-stack or .linker-options the kind is none, and no label, instruction or
        // data is accepted until another section begins.
        if (data.currentKind() == "none") refuse(line.number, "code or label in an unknown section");
        if (line.kind == Line::Label) {
            if (data.currentKind() == "text") {
                if (functionNames.count(line.text)) {
                    program.functions.push_back({line.text, globals.count(line.text) > 0, {}, {}});
                    current = &program.functions.back();
                } else if (!current) {
                    refuse(line.number, "label outside a function: " + line.text);
                } else {
                    current->items.push_back({true, line.text, {}});
                }
            } else {
                data.label(line.text);
                lastDataLabel = line.text;
            }
            continue;
        }
        if (line.kind == Line::Instruction) {
            if (!current || data.currentKind() != "text")
                refuse(line.number, "instruction outside a function");
            current->items.push_back({false, "", line.instruction});
            const Instruction& in = line.instruction;
            for (const Operand& o : in.operands)
                if (o.mode == Mode::Immediate && in.op != "call" && in.op != "br") {
                    // The search starts at 1 so that a leading sign is not taken for an offset:
                    // table+4 gives table, -5 stays whole.
                    std::string symbol = o.expr.substr(0, o.expr.find_first_of("+-", 1));
                    program.addressTaken.insert(symbol);
                }
        }
    }
    return program;
}

// Asks the fixed helpers first, then the IR's signature, and only then the demangled name.
int argumentWords(const std::string& callee) {
    static const std::map<std::string, int> helpers = {
        {"memset", 3}, {"memcpy", 3}, {"memmove", 3}, {"memcmp", 3},
        {"__mspabi_mpyi", 2}, {"__mspabi_divi", 2}, {"__mspabi_divu", 2}, {"__mspabi_remi", 2},
        {"__mspabi_remu", 2}, {"__mspabi_slll", 3}, {"__mspabi_srll", 3}, {"__mspabi_sral", 3},
    };
    if (auto h = helpers.find(callee); h != helpers.end()) return h->second;
    // Each set bit of the mask is one register, so 0x7000 gives 3.
    if (auto s = signatures.find(callee); s != signatures.end())
        return std::popcount(static_cast<unsigned>(s->second.arguments));
    int status = 0;
    char* text = abi::__cxa_demangle(callee.c_str(), nullptr, nullptr, &status);
    if (status != 0 || !text) return 4;
    std::string d = text;
    // __cxa_demangle returns malloc'ed memory that the caller must free.
    std::free(text);
    // Exactly one opening parenthesis is accepted; a function pointer parameter or an (anonymous
    // namespace) brings a second, and the answer is then 4.
    size_t open = d.find('('), close = d.rfind(')');
    if (open == std::string::npos || close == std::string::npos || d.find('(', open + 1) != std::string::npos)
        return 4;
    std::string list = d.substr(open + 1, close - open - 1);
    if (list.empty() || list == "void") return 0;
    int words = 0;
    // f(char*, long) gives 1 + 2 = 3 words. A type not listed, such as long long, ends the count
    // with 4 at once.
    for (const std::string& raw : splitComma(list)) {
        std::string t = raw;
        bool pointer = t.find('*') != std::string::npos || t.find('&') != std::string::npos;
        if (pointer || t == "bool" || t == "char" || t == "unsigned char" || t == "signed char" ||
            t == "short" || t == "unsigned short" || t == "int" || t == "unsigned int")
            words += 1;
        else if (t == "long" || t == "unsigned long")
            words += 2;
        else
            return 4;
    }
    // Only four registers carry arguments, so f(long, long, int) with its 5 words gives 4.
    return std::min(words, 4);
}

}  // namespace m2x
