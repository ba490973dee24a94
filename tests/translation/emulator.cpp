/*
 * Loads a linked 8086 image into one emulated 64 KB segment and runs single functions in it,
 * reporting how a call broke the convention if it did. The constructor checks the image first and
 * opens Unicorn only if it passes, so calls and memory access need loaded() to be true. One engine
 * serves all calls and memory is not reloaded between them: data that one call or write changes is
 * what the next one sees.
 */
#include "emulator.h"

#include <unicorn/unicorn.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace translation {

namespace {

// The linear address of offset 0: 1000h << 4 is 10000h. Unicorn's memory calls and the hook take
// linear addresses, so each offset has this added.
constexpr uint32_t base = uint32_t(segment) << 4;
constexpr uint64_t instructionLimit = 20'000'000;  // an endless loop, not a slow case
constexpr uint8_t hlt = 0xF4;
// The registers words that a call must keep.
const char* const calleeSavedWords[] = {"msp430_r4", "msp430_r5", "msp430_r6", "msp430_r7",
                                        "msp430_r8", "msp430_r9", "msp430_r10"};

std::string hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%04Xh", value);
    return text;
}

}  // namespace

struct Emulator::Engine {
    uc_engine* uc = nullptr;
    uc_hook codeHook = 0;
    uint64_t instructions = 0;
    bool trapped = false;
    uint32_t trapAddress = 0;

    // Runs before each instruction, so the count includes the trapped one. Stopping here makes
    // uc_emu_start return without an error; only trapped tells this end from the others.
    static void onCode(uc_engine* uc, uint64_t address, uint32_t, void* self) {
        auto* engine = static_cast<Engine*>(self);
        ++engine->instructions;
        if (address < base + 0x100) {
            engine->trapped = true;
            engine->trapAddress = uint32_t(address - base);
            uc_emu_stop(uc);
        }
    }

    uint16_t reg(int id) const {
        uint16_t value = 0;
        uc_reg_read(uc, id, &value);
        return value;
    }
    void setReg(int id, uint16_t value) { uc_reg_write(uc, id, &value); }
    uint16_t word(uint16_t offset) const {
        uint8_t b[2] = {};
        uc_mem_read(uc, base + offset, b, 2);
        return uint16_t(b[0] | b[1] << 8);
    }
    void setWord(uint16_t offset, uint16_t value) {
        uint8_t b[2] = {uint8_t(value), uint8_t(value >> 8)};
        uc_mem_write(uc, base + offset, b, 2);
    }
};

Emulator::Emulator(const std::string& elfPath) : engine_(std::make_unique<Engine>()) {
    std::ifstream refusal(elfPath + ".refused");
    if (refusal) {
        std::stringstream text;
        text << refusal.rdbuf();
        error_ = "msp430to8086 refused this image's cases: " + text.str();
        return;
    }
    auto image = elf_image::read(elfPath, error_);
    if (!image) return;
    image_ = std::move(*image);
    for (const char* name : {"msp430_r15", "msp430_r4"})
        if (!has(name)) error_ = elfPath + ": no " + name + " (the 8086 runtime is not linked in)";
    // A section may end exactly at C000h, where the return stub lies, but not beyond. If several
    // fail, the last one is named.
    for (const elf_image::Section& s : image_.sections)
        if (s.address < 0x100 || s.address + s.size > imageEnd)
            error_ = elfPath + ": section " + s.name + " outside 100h.." + hex(imageEnd);
    if (!error_.empty()) return;
    if (uc_open(UC_ARCH_X86, UC_MODE_16, &engine_->uc) != UC_ERR_OK) {
        error_ = "Unicorn does not open in 16-bit mode";
        engine_->uc = nullptr;
        return;
    }
    uc_mem_map(engine_->uc, base, 0x10000, UC_PROT_ALL);
    std::vector<uint8_t> traps(0x100, hlt);
    uc_mem_write(engine_->uc, base, traps.data(), traps.size());
    for (const elf_image::Section& s : image_.sections)
        if (!s.noBits) uc_mem_write(engine_->uc, base + s.address, s.bytes.data(), s.bytes.size());
    uc_mem_write(engine_->uc, base + returnStub, &hlt, 1);
    uc_hook_add(engine_->uc, &engine_->codeHook, UC_HOOK_CODE, reinterpret_cast<void*>(&Engine::onCode),
                engine_.get(), base, base + 0xFFFF);
}

Emulator::~Emulator() {
    if (engine_ && engine_->uc) uc_close(engine_->uc);
}

void Emulator::write(uint16_t offset, const void* bytes, size_t count) {
    uc_mem_write(engine_->uc, base + offset, bytes, count);
}

std::vector<uint8_t> Emulator::read(uint16_t offset, size_t count) {
    std::vector<uint8_t> bytes(count);
    uc_mem_read(engine_->uc, base + offset, bytes.data(), count);
    return bytes;
}

CallResult Emulator::call(const std::string& function, const std::vector<uint16_t>& registers,
                          const std::vector<uint16_t>& stack) {
    CallResult result;
    auto entry = image_.address(function);
    if (!entry) {
        result.error = function + " is not in the image";
        return result;
    }
    Engine& e = *engine_;
    for (int id : {UC_X86_REG_CS, UC_X86_REG_DS, UC_X86_REG_ES, UC_X86_REG_SS})
        e.setReg(id, segment);
    const int argumentRegisters[] = {UC_X86_REG_AX, UC_X86_REG_DX, UC_X86_REG_CX};
    // Registers with no argument get DEADh, so a function that reads more than it was given does
    // not find a value left by the last call.
    for (size_t i = 0; i < 3; ++i)
        e.setReg(argumentRegisters[i], i < registers.size() ? registers[i] : 0xDEAD);
    e.setWord(uint16_t(*image_.address("msp430_r15")), registers.size() > 3 ? registers[3] : 0xDEAD);
    // Values the callee must keep, different at each call.
    static uint16_t salt = 0x1357;
    // The first call turns 1357h into 91F4h, so SI is C0A5h, DI 4025h, msp430_r4 91F4h and
    // msp430_r5 A305h. The salt is static and runs on across Emulator objects.
    salt = uint16_t(salt * 5 + 0x3141);
    const uint16_t si = uint16_t(salt ^ 0x5151), di = uint16_t(salt ^ 0xD1D1);
    e.setReg(UC_X86_REG_SI, si);
    e.setReg(UC_X86_REG_DI, di);
    e.setReg(UC_X86_REG_BX, 0xBBBB);
    e.setReg(UC_X86_REG_BP, 0xBEEF);
    std::vector<uint16_t> kept;
    for (const char* name : calleeSavedWords) {
        kept.push_back(uint16_t(salt + kept.size() * 0x1111));
        e.setWord(uint16_t(*image_.address(name)), kept.back());
    }
    // With two stack words SP is FFFAh here, the words lie at FFFAh and FFFCh, and the return
    // address then goes to FFF8h.
    uint16_t sp = uint16_t(stackTop - 2 * stack.size());
    for (size_t i = 0; i < stack.size(); ++i)
        e.setWord(uint16_t(sp + 2 * i), stack[i]);
    sp = uint16_t(sp - 2);
    e.setWord(sp, returnStub);
    e.setReg(UC_X86_REG_SP, sp);
    // Bit 1 always reads as one on x86; the other flags, the direction flag among them, start
    // clear.
    e.setReg(UC_X86_REG_FLAGS, 0x0002);
    e.instructions = 0;
    e.trapped = false;

    // Ends at the return stub, at a stop from the hook, on an error or after instructionLimit
    // instructions. Reaching the limit also gives UC_ERR_OK, which is why IP is compared below.
    uc_err status = uc_emu_start(e.uc, base + *entry, base + returnStub, 0, instructionLimit);
    result.ax = e.reg(UC_X86_REG_AX);
    result.dx = e.reg(UC_X86_REG_DX);
    result.instructions = e.instructions;
    const uint16_t ip = e.reg(UC_X86_REG_IP);
    // Tested first, because a trap leaves status at UC_ERR_OK and would otherwise read as a plain
    // failure to return. The address does not tell which symbol was meant, so all undefined ones
    // are listed.
    if (e.trapped) {
        std::string undefined;
        for (const elf_image::Symbol& s : image_.symbols)
            if (!s.defined && !s.name.empty()) undefined += " " + s.name;
        result.error =
            "jumped to " + hex(e.trapAddress) + " (a call of an undefined symbol:" + undefined + ")";
    } else if (status != UC_ERR_OK) {
        result.error =
            std::string("stopped at ") + hex(ip) + " (" + image_.describe(ip) + "): " + uc_strerror(status);
    } else if (ip != returnStub) {
        result.error = "did not return: stopped at " + hex(ip) + " (" + image_.describe(ip) + ") after " +
                       std::to_string(e.instructions) + " instructions";
    } else if (e.reg(UC_X86_REG_SP) != uint16_t(sp + 2)) {
        // A near return pops two bytes and leaves the arguments to the caller: with two stack
        // words SP must be FFFAh again. A function that removes its own arguments ends up here.
        result.error = "the stack pointer is " + hex(e.reg(UC_X86_REG_SP)) + " after the return, not " +
                       hex(uint16_t(sp + 2));
    } else if (e.reg(UC_X86_REG_SI) != si || e.reg(UC_X86_REG_DI) != di) {
        result.error = "SI or DI not kept";
    } else if (e.reg(UC_X86_REG_FLAGS) & 0x0400) {
        result.error = "the direction flag is set on return";
    } else {
        for (int id : {UC_X86_REG_CS, UC_X86_REG_DS, UC_X86_REG_ES, UC_X86_REG_SS})
            if (e.reg(id) != segment) result.error = "a segment register changed";
        // kept has the order of calleeSavedWords; of several mismatches the last is reported.
        for (size_t i = 0; i < kept.size(); ++i)
            if (e.word(uint16_t(*image_.address(calleeSavedWords[i]))) != kept[i])
                result.error = std::string(calleeSavedWords[i]) + " not kept";
    }
    return result;
}

}  // namespace translation
