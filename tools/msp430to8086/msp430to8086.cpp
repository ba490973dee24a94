// msp430to8086 INPUT.s OUTPUT.S
//
// Translates the MSP430 assembly that clang 14 emits for the whole program (one file, from
// cmake/Msp430.cmake) into GNU as 8086 assembly (.code16, .arch i8086, AT&T syntax). The rules
// are in README.md beside this file. It refuses, with INPUT:LINE: message and exit status 1,
// every instruction, addressing mode, directive or flag use it does not model.
//
// Parts: parse.cpp reads lines into labels, directives and instructions, signatures.cpp the
// functions' signatures from the IR beside the input; isa.h holds the instructions, flags and
// 8086 registers the translation knows; program.cpp splits the lines into functions and data
// objects (Program) and writes the data objects, each in its own section; FunctionTranslator
// (function_translator.h) checks each function and translates it: its blocks (blocks.cpp), flag,
// register and high-byte liveness (liveness.cpp), the flag state of each instruction and the
// status-register check (flags.cpp), the register assignment (registers.cpp), the emitter
// (emit.cpp, with its idioms in idioms.cpp) and the final clean-ups (peephole.cpp). This file:
// the registers each function reads on entry and its callers read after calling it, to a fixed
// point over the program, then every function translated.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "function_translator.h"
#include "parse.h"
#include "program.h"
#include "signatures.h"

namespace m2x {
namespace {

std::string inputName;

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace
}  // namespace m2x

int main(int argc, char** argv) {
    using namespace m2x;
    if (argc != 3) {
        std::cerr << "usage: msp430to8086 INPUT.s OUTPUT.S\n";
        return 2;
    }
    inputName = argv[1];
    try {
        std::vector<Line> lines = parseFile(readAll(argv[1]));
        std::string ir = inputName.ends_with(".s") ? inputName.substr(0, inputName.size() - 2) + ".ll" : "";
        if (!ir.empty() && std::ifstream(ir)) signatures = readSignatures(readAll(ir));
        Program program = readProgram(lines);
        std::vector<std::string> out = {"# translated from " + inputName + " by msp430to8086",
                                        "\t.code16", "\t.arch i8086"};
        std::vector<FunctionTranslator> functions;
        for (const Function& f : program.functions) functions.emplace_back(f, program, out);
        // Which of r12-r15 each function reads on entry, and which its callers read after
        // calling it: to a fixed point. A function called from outside returns what its type
        // says (the IR's), else at most 32 bits (r12:r13); one called through a pointer, what is
        // read after such calls.
        std::map<std::string, uint16_t> calleeReads, resultReads;
        resultReads["*"] = 0;
        for (auto& f : functions) {
            calleeReads[f.name()] = 0;
            resultReads[f.name()] = 0;
        }
        for (const Function& f : program.functions)
            if (f.global) {
                auto s = signatures.find(f.name);
                resultReads[f.name] = s != signatures.end() ? s->second.results : 0x3000;
            }
        for (auto& f : functions) {
            f.calleeReads = &calleeReads;
            f.resultReads = &resultReads;
        }
        for (bool changed = true; changed;) {
            changed = false;
            std::map<std::string, uint16_t> results = resultReads;
            for (auto& f : functions) {
                f.analyse();
                uint16_t reads = f.entryLive() & 0xf000;
                if (reads != calleeReads[f.name()]) {
                    calleeReads[f.name()] = reads;
                    changed = true;
                }
                f.noteResultReads(results);
            }
            for (const Function& f : program.functions)
                if (program.addressTaken.count(f.name)) results[f.name] |= results["*"];
            if (results != resultReads) {
                resultReads = results;
                changed = true;
            }
        }
        for (auto& f : functions) f.translate();
        out.push_back("");
        for (const std::string& l : program.data) out.push_back(l);
        std::ofstream o(argv[2], std::ios::binary);
        for (const std::string& l : out) o << l << "\n";
        if (!o) throw std::runtime_error(std::string("cannot write ") + argv[2]);
    } catch (const Refusal& r) {
        std::cerr << inputName << ":" << r.line << ": " << r.what() << "\n";
        std::remove(argv[2]);
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "msp430to8086: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
