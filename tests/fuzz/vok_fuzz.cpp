// libFuzzer target: whole VOK runs on the simulated PC from arbitrary command tails,
// environments, DOS versions, shell layouts and keys. Besides the sanitizers it reports as a
// finding a run that does not end, a write outside the program's own memory and the blocks it
// may change (SvarCOM's resident part as the parent allows one word more: its offset of
// COMSPEC's value, which must then be right), an environment list that lost its end, any
// variable other than the target and the run counter changed, lost or moved, and an entry
// added beside those two (what a NUL inside a stored name or value would leave).
//
// Input: a 4-byte header, then the command tail up to the first zero byte, then the bytes of
// the parent shell's environment block.
//   byte 0  bits 0-1 shell layout (MS-DOS, FreeDOS, DOSBox), bit 2 secondary shell,
//           bits 3-4 helper program (none, keeps Ctrl-Break, hooks it), bit 5 a 127-byte tail
//           without its CR, bit 6 VOK?=ON in the primary environment, bit 7 each 01h of the
//           tail stands for a NUL (a program may pass one; a batch line cannot)
//   byte 1  DOS version (index into dosVersions)
//   byte 2  environment block size in paragraphs (at least what the bytes need)
//   byte 3  keys queued (low 4 bits), each taken as a word from the tail's bytes; bit 4
//           standard input redirected from a file holding the environment's bytes; bits 5-6
//           the parent as SvarCOM's resident part (none, SvarCOM's, with another signature,
//           with another fallback path)
#include <stddef.h>
#include <stdint.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/context.h"
#include "core/result.h"
#include "platform/sim/machine.h"
#include "vok/commands.h"
#include "vok/main.h"

namespace {

struct DosVersion {
    uint8_t major, minor;
};
constexpr DosVersion dosVersions[] = {{0, 0}, {2, 11}, {3, 30}, {4, 0}, {5, 0}, {6, 22}, {7, 10}};

constexpr size_t headerSize = 4;
constexpr size_t tailCapacity = 127;  // the PSP's buffer; with its CR DOS passes 126 at most
constexpr size_t longestTail = 126;
constexpr uint64_t callLimit = 2'000'000;
// Timer ticks per poll of the clock: fast enough that the longest timed wait (65535 seconds)
// ends well within the call limit.
constexpr double fuzzPollStep = 16;

// Runs that stopped at a service the simulated PC does not have yet, or waited for a key that
// never comes: not findings, but counted so that the gaps show.
struct Counts {
    unsigned long runs = 0, notImplemented = 0, waitsForInput = 0;
    ~Counts() {
        std::fprintf(
            stderr,
            "vok_fuzz: %lu runs, %lu stopped at a service the simulated PC lacks, %lu waited for input\n",
            runs, notImplemented, waitsForInput);
    }
} counts;

[[noreturn]] void finding(const std::string& what) {
    std::fprintf(stderr, "vok_fuzz finding: %s\n", what.c_str());
    std::abort();
}

// The tail as the program finds it; with a full buffer there is no CR.
uint8_t rawTail[tailCapacity];
bool useRawTail = false;

// The command word as DOS left it in the first FCB, before X parses its child's FCBs there.
uint8_t wordLetter, wordSecond;

void fuzzedProgram() {
    uint8_t* psp = &sim::currentMachine().byteAt(sim::programPspSegment, 0);
    if (useRawTail) {
        psp[0x80] = tailCapacity;
        std::memcpy(psp + 0x81, rawTail, tailCapacity);
    }
    wordLetter = psp[0x5D];
    wordSecond = psp[0x5E];
    vokMain();
}

struct Block {
    uint16_t segment = 0;
    uint32_t size = 0;
    std::vector<uint8_t> bytes;
};

Block readBlock(sim::Machine& machine, uint16_t segment) {
    Block block{segment, machine.environmentBlockSize(segment), {}};
    for (uint16_t i = 0; i < block.size; ++i)
        block.bytes.push_back(machine.byteAt(segment, i));
    return block;
}

// The variables of a block up to the end of its list; false when the list has no end.
bool variablesOf(const Block& block, std::vector<std::string>& variables) {
    size_t at = 0;
    while (at < block.bytes.size()) {
        if (block.bytes[at] == 0) return true;
        std::string variable;
        while (at < block.bytes.size() && block.bytes[at] != 0)
            variable += static_cast<char>(block.bytes[at++]);
        if (at == block.bytes.size()) return false;
        variables.push_back(variable);
        ++at;
    }
    return false;
}

bool isCounter(const std::string& variable) { return variable.rfind("v$$=", 0) == 0; }

// What the run added to a block (the entries after it less those before it, counted): the
// target and the counter, each once at most. A NUL stored inside a name or a value would cut
// its entry in two and show here as one more.
void checkAdded(const std::vector<std::string>& was, const std::vector<std::string>& is,
                const std::string& target, const char* which) {
    std::vector<std::string> left = was;
    unsigned targets = 0, counters = 0;
    for (const std::string& variable : is) {
        auto same = std::find(left.begin(), left.end(), variable);
        if (same != left.end()) {
            left.erase(same);
        } else if (variable.rfind(target, 0) == 0 && targets == 0) {
            ++targets;
        } else if (isCounter(variable) && counters == 0) {
            ++counters;
        } else {
            finding(std::string(which) + " block: an entry added beside the target " + target +
                    " and the counter (a NUL inside a stored name or value?): [" + variable + "]");
        }
    }
}

// After a run a block holds the same variables in the same order, but for the counter and the
// target (its name with "=").
std::string listed(const std::vector<std::string>& variables) {
    std::string text;
    for (const std::string& variable : variables)
        text += " [" + variable + "]";
    return text;
}

void checkBlock(const Block& before, const Block& after, const std::string& target, const char* which) {
    std::vector<std::string> was, is;
    if (!variablesOf(before, was)) {
        if (after.bytes != before.bytes) finding(std::string(which) + " block without an end was changed");
        return;
    }
    if (!variablesOf(after, is)) finding(std::string(which) + " block lost the end of its list");
    checkAdded(was, is, target, which);
    std::erase_if(was, isCounter);
    std::erase_if(is, isCounter);
    // A block that holds the target twice may lose both: E removes it, then stores it anew.
    std::erase_if(was, [&](const std::string& variable) { return variable.rfind(target, 0) == 0; });
    std::erase_if(is, [&](const std::string& variable) { return variable.rfind(target, 0) == 0; });
    if (is != was)
        finding(std::string(which) + " block: variables other than the target " + target +
                " changed; before," + " without counter and target:" + listed(was) + "; after:" + listed(is));
}

// The offset of COMSPEC's value in a block as SvarCOM's shell keeps it: the first string of the
// list that begins with "COMSPEC=", or 0.
uint16_t comspecValue(const Block& block) {
    static constexpr char name[] = "COMSPEC=";
    const std::vector<uint8_t>& bytes = block.bytes;
    for (size_t at = 0; at < bytes.size() && bytes[at] != 0;) {
        if (bytes.size() - at >= 8 && std::memcmp(&bytes[at], name, 8) == 0)
            return static_cast<uint16_t>(at + 8);
        while (at < bytes.size() && bytes[at] != 0)
            ++at;
        ++at;
    }
    return 0;
}

bool inBlock(uint32_t address, const Block& block) {
    uint32_t start = uint32_t{block.segment} << 4;
    return address >= start && address < start + block.size;
}

// The areas that the row of the command word names as written by design.
bool designedWrite(const vok::CommandRow& row, uint32_t address) {
    for (uint8_t k = 0; k < row.writes.count; ++k)
        if (address >= row.writes.areas[k].start && address < row.writes.areas[k].end) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < headerSize) return 0;
    const uint8_t flags = data[0];
    const DosVersion version = dosVersions[data[1] % std::size(dosVersions)];
    const uint8_t* rest = data + headerSize;
    const size_t restSize = size - headerSize;
    const uint8_t* zero = static_cast<const uint8_t*>(std::memchr(rest, 0, restSize));
    const size_t tailSize = zero == nullptr ? restSize : static_cast<size_t>(zero - rest);
    std::string tail(reinterpret_cast<const char*>(rest), std::min(tailSize, tailCapacity));
    tail = tail.substr(0, tail.find('\r'));  // DOS ends the line at the first CR
    if (flags & 0x80) std::replace(tail.begin(), tail.end(), '\x01', '\0');
    std::vector<uint8_t> environment;
    if (zero != nullptr) environment.assign(zero + 1, rest + restSize);

    sim::Machine machine;
    const bool secondary = (flags & 0x04) != 0;
    const int helper = (flags >> 3) & 3;
    const auto layout = static_cast<sim::ShellLayout>((flags & 3) % 3);
    // The plain rule reaches the primary block where INT 23h names no shell and only the chain
    // of parents is left: an MS-DOS or DOSBox secondary shell is not its own parent.
    const bool plainReachesPrimary = secondary && helper == 2 && layout != sim::ShellLayout::freeDos;
    try {
        machine.setShellLayout(layout);
        std::vector<std::string> primary = {"COMSPEC=A:\\COMMAND.COM", "v$$=3"};
        if (flags & 0x40) primary.push_back("VOK?=ON");
        machine.setPrimaryEnvironment(primary, 256);
        if (secondary) machine.useSecondaryShell({}, 256);
        if (helper != 0) machine.useHelperProgram(helper == 2);
        uint16_t paragraphs =
            std::max<uint16_t>(data[2] & 0x3F, static_cast<uint16_t>((environment.size() + 15) / 16));
        machine.setParentEnvironmentBytes(environment,
                                          static_cast<uint16_t>(std::max<uint16_t>(paragraphs, 1) * 16));
    } catch (const std::invalid_argument&) {
        return 0;  // a layout the simulated PC cannot hold
    }
    machine.setDosVersion(version.major, version.minor);
    std::vector<sim::Key> keys;
    for (size_t i = 0; i < (data[3] & 0x0F) && 2 * i + 1 < tail.size(); ++i)
        keys.push_back({static_cast<uint16_t>(uint8_t(tail[2 * i]) << 8 | uint8_t(tail[2 * i + 1]))});
    machine.queueKeys(keys);
    if (data[3] & 0x10) machine.setStandardInput(std::string(environment.begin(), environment.end()));
    useRawTail = (flags & 0x20) != 0;
    if (useRawTail) {
        std::memset(rawTail, ' ', tailCapacity);
        std::copy(tail.begin(), tail.end(), rawTail);
    }
    machine.setCallLimit(callLimit);
    machine.setPollStep(fuzzPollStep);

    const Block parentBefore = readBlock(machine, machine.parentEnvironmentSegment());
    const Block primaryBefore = readBlock(machine, machine.primaryEnvironmentSegment());
    // The resident part's word as its shell set it before the batch file ran.
    const int resident = (data[3] >> 5) & 3;
    const uint16_t residentPsp = machine.parentPspSegment();
    const uint32_t residentWord = uint32_t{residentPsp} * 16 + sim::residentComspecWord;
    if (resident != 0) {
        sim::ResidentPart part;
        part.comspecOffset = comspecValue(parentBefore);
        if (resident == 2) part.signature.back() ^= 1;
        if (resident == 3) part.fallbackPath += 'X';
        machine.useResidentPart(part);
    }
    ++counts.runs;
    sim::RunResult result;
    try {
        // A full buffer without its CR is put in place once the run has started.
        result = machine.run(fuzzedProgram, tail.substr(0, longestTail));
    } catch (const sim::NotImplemented&) {
        ++counts.notImplemented;
        return 0;
    } catch (const sim::RunawayProgram& runaway) {
        finding(std::string("no end: ") + runaway.what());
    } catch (const std::runtime_error& error) {
        if (std::strstr(error.what(), "never comes") == nullptr) finding(error.what());
        ++counts.waitsForInput;
        return 0;
    } catch (const std::exception& error) {
        finding(error.what());
    }
    // W and WE end the run by restarting the machine.
    if (!result.terminated && !result.restarted) finding("the program returned without ending the process");

    // What the parser made of the tail: /M and the target's name; a value read from the parent's
    // block goes there under /M too.
    const bool primaryIsTarget =
        plainReachesPrimary || (vok::context.hasLocal(vok::localFlag::m) && !vok::result.parentBlock);
    const std::string target(reinterpret_cast<const char*>(vok::context.varName), vok::context.varNameLength);
    const Block parentAfter = readBlock(machine, parentBefore.segment);
    const Block primaryAfter = readBlock(machine, primaryBefore.segment);
    for (uint32_t address : machine.programWrites()) {
        if (machine.isProgramMemory(address) || inBlock(address, parentBefore)) continue;
        if (primaryIsTarget && inBlock(address, primaryBefore)) continue;
        if (designedWrite(vok::rowOf(wordLetter, wordSecond), address)) continue;
        if (resident == 1 && (address == residentWord || address == residentWord + 1)) continue;
        char text[80];
        std::snprintf(text, sizeof text, "write at %05X outside the program and its target", address);
        finding(text);
    }
    // SvarCOM's word follows COMSPEC wherever the run moved it; another part's stays.
    if (resident != 0) {
        const uint16_t expected = comspecValue(resident == 1 ? parentAfter : parentBefore);
        const uint16_t word = machine.wordAt(residentPsp, sim::residentComspecWord);
        if (word != expected)
            finding("the resident part's COMSPEC offset is " + std::to_string(word) + ", not " +
                    std::to_string(expected));
    }
    checkBlock(parentBefore, parentAfter, target, "parent");
    if (primaryBefore.segment != parentBefore.segment)
        checkBlock(primaryBefore, primaryAfter, target, "primary");
    return 0;
}
