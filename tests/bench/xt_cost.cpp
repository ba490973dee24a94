/*
 * Runs an .EXE under Unicorn on a simulated machine's memory and sums what its instructions would
 * cost on an 8088. runExe parses the header, publishes its Run through a global pointer and has
 * the machine call back into Run::execute, which loads the module, sets the registers and starts
 * the emulator. Unicorn's hooks then drive the work: the code hook closes the previous
 * instruction's account and opens the next, the memory hook adds to the open one, and the
 * interrupt hook passes software interrupts to the machine. Exceptions raised inside the hooks are
 * stored and rethrown once the emulator has returned.
 */
#include "xt_cost.h"

#include <capstone/capstone.h>
#include <unicorn/unicorn.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "i8088_clocks.h"
#include "platform/sim/memory.h"

namespace xt {

double Cost::milliseconds() const { return double(estimate) / i8088::clockHz * 1000.0; }

std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error(path + ": cannot be read");
    return {std::istreambuf_iterator<char>(file), {}};
}

namespace {

std::string hex(uint32_t value, int digits = 4) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

// What DOS reads of an .EXE header to load it.
struct ExeHeader {
    uint16_t cs = 0, ip = 0, ss = 0, sp = 0;  // relative to the load module's segment
    size_t moduleOffset = 0, moduleSize = 0;

    explicit ExeHeader(const std::vector<uint8_t>& exe) {
        // Little-endian, with no bounds check of its own: the 32-byte minimum must be tested
        // before the first call.
        auto word = [&](size_t at) { return uint16_t(exe[at] | exe[at + 1] << 8); };
        if (exe.size() < 32 || exe[0] != 'M' || exe[1] != 'Z') throw std::runtime_error("not an .EXE file");
        // The module is copied into memory as it stands, without segment fixups, so a file that
        // needs them is refused.
        if (word(6) != 0) throw std::runtime_error("the .EXE file has relocations");
        const size_t lastPage = word(2), pages = word(4);
        moduleOffset = size_t(word(8)) * 16;
        // The page count includes a partly filled last page, and 0 bytes in the last page means a
        // full one: 3 pages with 100 in the last give 1536 - 412 = 1124.
        const size_t fileEnd = pages * 512 - (lastPage != 0 ? 512 - lastPage : 0);
        // The second test also keeps the unsigned subtraction below from wrapping.
        if (fileEnd > exe.size() || fileEnd <= moduleOffset)
            throw std::runtime_error("the .EXE file is cut short");
        moduleSize = fileEnd - moduleOffset;
        ss = word(0x0E), sp = word(0x10), ip = word(0x14), cs = word(0x16);
    }
};

// One run: the emulator on the machine's memory, and the instruction that is executing, whose
// cost is added once the next one starts (a jump is taken when the next one is not behind it).
struct Run {
    sim::Machine& machine;
    const std::vector<uint8_t>& exe;
    ExeHeader header;
    uint64_t limit;
    const Observer& observe;
    Cost cost;
    uc_engine* uc = nullptr;
    csh capstone = 0;
    cs_insn* instruction = nullptr;
    // The first exception raised in a hook; it must not unwind through Unicorn's C frames, so
    // execute rethrows it after uc_emu_start returns.
    std::exception_ptr failure;

    // CX and CL are saved before the instruction runs because it may change them, while its cost
    // is worked out only afterwards.
    struct Executing {
        bool valid = false;
        uint64_t address = 0;
        bool rep = false;
        uint16_t cxBefore = 0;
        uint8_t cl = 0;
        i8088::Execution execution;
    } executing;

    Run(sim::Machine& machine, const std::vector<uint8_t>& exe, uint64_t limit, const Observer& observe)
        : machine(machine), exe(exe), header(exe), limit(limit), observe(observe) {}
    // execute can throw halfway through its setup, so each handle is released only if it was
    // obtained.
    ~Run() {
        if (instruction) cs_free(instruction, 1);
        if (capstone) cs_close(&capstone);
        if (uc) uc_close(uc);
    }

    uint16_t reg(int id) const {
        uint16_t value = 0;
        uc_reg_read(uc, id, &value);
        return value;
    }
    void setReg(int id, uint16_t value) { uc_reg_write(uc, id, &value); }

    void fail(std::exception_ptr why) {
        if (!failure) failure = why;
        uc_emu_stop(uc);
    }

    void finish(uint64_t next) {
        if (!executing.valid) return;
        // Cleared first, so that a second call, such as the one after the emulator stops, does not
        // count the instruction twice.
        executing.valid = false;
        i8088::Execution& e = executing.execution;
        e.taken = next != executing.address + instruction->size;
        // A REPNE SCAS that starts with CX = 10 and stops at 7 made 3 repetitions.
        if (executing.rep) e.repetitions = uint16_t(executing.cxBefore - reg(UC_X86_REG_CX));
        const uint8_t op = instruction->detail->x86.opcode[0];
        if (op == 0xD2 || op == 0xD3) e.shiftCount = executing.cl;
        // The immediate count is the instruction's last byte.
        if (op == 0xC0 || op == 0xC1) e.shiftCount = instruction->bytes[instruction->size - 1];
        const i8088::Clocks c = i8088::clocks(*instruction, e);
        // The offset is counted from the PSP, so the load module's first byte is reported as
        // 0x100.
        if (observe)
            observe({uint16_t(executing.address - sim::Memory::linear(sim::programPspSegment, 0)),
                     *instruction, e.repetitions, c});
        ++cost.instructions;
        cost.executionUnit += c.executionUnit;
        cost.bus += c.bus;
        // The larger value is taken per instruction, not from the totals: (10, 4) and (2, 8) add
        // 10 + 8 = 18, although both sums are 12.
        cost.estimate += c.estimate();
    }

    static void onCode(uc_engine*, uint64_t address, uint32_t, void* self) {
        static_cast<Run*>(self)->code(address);
    }
    void code(uint64_t address) {
        // Returning here keeps the first CX and lets the memory counts of all repetitions add up.
        // A plain jump to itself is not a repetition and is counted each time.
        if (executing.valid && executing.rep && address == executing.address) return;  // a repetition
        // Must come before the decoding below, which overwrites the instruction that finish still
        // reads.
        finish(address);
        if (cost.instructions >= limit) {
            fail(std::make_exception_ptr(
                std::runtime_error("no end after " + std::to_string(limit) + " instructions")));
            return;
        }
        const uint8_t* bytes = &machine.byteAt(0, 0) + address;
        size_t size = std::min<size_t>(16, sim::imageSize - address);
        uint64_t at = address;
        if (!cs_disasm_iter(capstone, &bytes, &size, &at, instruction)) {
            fail(std::make_exception_ptr(
                std::runtime_error("no instruction at " + hex(uint32_t(address), 5) + "h")));
            return;
        }
        const uint8_t op = instruction->detail->x86.opcode[0];
        const bool stringOp = op >= 0xA4 && op <= 0xAF && op != 0xA8 && op != 0xA9;
        const uint8_t repPrefix = instruction->detail->x86.prefix[0];
        // Also zeroes the transfer counts, so the memory accesses that follow belong to this
        // instruction.
        executing = {};
        executing.valid = true;
        executing.address = address;
        executing.rep = stringOp && (repPrefix == X86_PREFIX_REP || repPrefix == X86_PREFIX_REPNE);
        executing.cxBefore = reg(UC_X86_REG_CX);
        executing.cl = uint8_t(executing.cxBefore);
    }

    static void onMemory(uc_engine*, uc_mem_type, uint64_t, int size, int64_t, void* self) {
        i8088::Execution& e = static_cast<Run*>(self)->executing.execution;
        e.dataBytes += uint32_t(size);
        // A byte access adds 0 words, a 16-bit one adds 1.
        e.wordTransfers += uint32_t(size) / 2;
    }

    static void onInterrupt(uc_engine*, uint32_t number, void* self) {
        static_cast<Run*>(self)->interrupt(uint8_t(number));
    }
    void interrupt(uint8_t number) {
        const uint8_t op = executing.valid ? instruction->detail->x86.opcode[0] : 0;
        if (op != 0xCD && op != 0xCC && op != 0xCE) {
            fail(std::make_exception_ptr(std::runtime_error("processor exception " + std::to_string(number) +
                                                            " at " + hex(reg(UC_X86_REG_CS)) + ":" +
                                                            hex(reg(UC_X86_REG_IP)))));
            return;
        }
        // the INT's own transfers: FLAGS, CS and IP pushed, the vector read
        executing.execution.wordTransfers += 5;
        // For a two-byte INT n the execution unit then needs 51 + 4 x 5 = 71 clocks and the bus 4
        // x (2 + 10) = 48.
        executing.execution.dataBytes += 10;
        platform::Registers regs;
        regs.ax = reg(UC_X86_REG_AX), regs.bx = reg(UC_X86_REG_BX), regs.cx = reg(UC_X86_REG_CX);
        regs.dx = reg(UC_X86_REG_DX), regs.si = reg(UC_X86_REG_SI), regs.di = reg(UC_X86_REG_DI);
        regs.bp = reg(UC_X86_REG_BP), regs.es = reg(UC_X86_REG_ES), regs.ds = reg(UC_X86_REG_DS);
        regs.flags = reg(UC_X86_REG_FLAGS);
        try {
            machine.serviceInterrupt(number, regs, nullptr);
        } catch (...) {  // the program's end too, which Machine::run catches
            fail(std::current_exception());
            return;
        }
        // CS, IP, SS and SP are left alone, so the program goes on behind the INT with the
        // service's results and flags.
        setReg(UC_X86_REG_AX, regs.ax), setReg(UC_X86_REG_BX, regs.bx), setReg(UC_X86_REG_CX, regs.cx);
        setReg(UC_X86_REG_DX, regs.dx), setReg(UC_X86_REG_SI, regs.si), setReg(UC_X86_REG_DI, regs.di);
        setReg(UC_X86_REG_BP, regs.bp), setReg(UC_X86_REG_ES, regs.es), setReg(UC_X86_REG_DS, regs.ds);
        setReg(UC_X86_REG_FLAGS, regs.flags);
    }

    // The program, inside Machine::run: loaded as DOS loads it, then run until it ends.
    void execute() {
        if (uc_open(UC_ARCH_X86, UC_MODE_16, &uc) != UC_ERR_OK) {
            uc = nullptr;
            throw std::runtime_error("Unicorn does not open in 16-bit mode");
        }
        if (cs_open(CS_ARCH_X86, CS_MODE_16, &capstone) != CS_ERR_OK)
            throw std::runtime_error("Capstone does not open in 16-bit mode");
        // Has to precede cs_malloc, which allocates the detail record only when the option is on.
        cs_option(capstone, CS_OPT_DETAIL, CS_OPT_ON);
        instruction = cs_malloc(capstone);

        uint8_t* memory = &machine.byteAt(0, 0);
        // The memory is shared, not copied: what the program writes is what the machine's services
        // see, and the reverse.
        if (uc_mem_map_ptr(uc, 0, sim::imageSize, UC_PROT_ALL, memory) != UC_ERR_OK)
            throw std::runtime_error("Unicorn does not map the machine's memory");
        const uint16_t psp = sim::programPspSegment, loadSegment = uint16_t(psp + 0x10);
        std::memcpy(memory + sim::Memory::linear(loadSegment, 0), exe.data() + header.moduleOffset,
                    header.moduleSize);
        for (int id : {UC_X86_REG_DS, UC_X86_REG_ES})
            setReg(id, psp);
        // The sum wraps at 16 bits, so a header CS of 0xFFF0 yields the PSP's own segment.
        setReg(UC_X86_REG_CS, uint16_t(loadSegment + header.cs));
        setReg(UC_X86_REG_SS, uint16_t(loadSegment + header.ss));
        setReg(UC_X86_REG_SP, header.sp);
        setReg(UC_X86_REG_FLAGS, 0x0202);

        uc_hook hook;
        // A begin address above the end address (1, 0) makes the hook cover all of memory.
        uc_hook_add(uc, &hook, UC_HOOK_CODE, reinterpret_cast<void*>(&Run::onCode), this, 1, 0);
        uc_hook_add(uc, &hook, UC_HOOK_MEM_READ | UC_HOOK_MEM_WRITE, reinterpret_cast<void*>(&Run::onMemory),
                    this, 1, 0);
        uc_hook_add(uc, &hook, UC_HOOK_INTR, reinterpret_cast<void*>(&Run::onInterrupt), this, 1, 0);

        const uint32_t entry = sim::Memory::linear(uint16_t(loadSegment + header.cs), header.ip);
        const uc_err status = uc_emu_start(uc, entry, sim::imageSize, 0, 0);
        // The last instruction has no successor to close its account, so it is closed as if
        // execution had gone on right behind it.
        finish(executing.address + (executing.valid ? instruction->size : 0));
        if (failure) std::rethrow_exception(failure);
        // A regular end arrives as a stored exception, so getting here is an error even when the
        // status is OK.
        throw std::runtime_error(std::string("the program stopped at ") + hex(reg(UC_X86_REG_CS)) + ":" +
                                 hex(reg(UC_X86_REG_IP)) + ": " + uc_strerror(status));
    }
};

// runRunning takes no argument and finds its Run here.
Run* running = nullptr;

void runRunning() { running->execute(); }

}  // namespace

ImageRun runExe(sim::Machine& machine, const std::vector<uint8_t>& exe, const std::string& commandTail,
                const Observer& observe, uint64_t instructionLimit) {
    Run run(machine, exe, instructionLimit, observe);
    // Restored on both ways out, so a nested call leaves the outer run's pointer intact.
    Run* previous = running;
    running = &run;
    ImageRun result;
    try {
        result.result = machine.run(&runRunning, commandTail);
    } catch (...) {
        running = previous;
        throw;
    }
    running = previous;
    result.cost = run.cost;
    return result;
}

}  // namespace xt
