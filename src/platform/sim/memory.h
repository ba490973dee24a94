// The 1 MB memory image that every device reads and writes, and the fixed places in it that
// more than one device uses.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <vector>

namespace sim {

constexpr uint32_t imageSize = 0x100000;
constexpr uint16_t biosData = 0x0040;
constexpr uint16_t biosCode = 0xF000;
constexpr uint16_t biosIret = 0xFF53;  // where unused vectors point

// BIOS data area offsets.
namespace bda {
constexpr uint16_t equipment = 0x10, memoryKilobytes = 0x13;
constexpr uint16_t keyFlags = 0x17, keyHead = 0x1A, keyTail = 0x1C;
constexpr uint16_t ringStart = 0x1E, ringEnd = 0x3E, ringStartPointer = 0x80, ringEndPointer = 0x82;
constexpr uint16_t mode = 0x49, columns = 0x4A, pageBytes = 0x4C, cursor = 0x50, cursorType = 0x60;
constexpr uint16_t page = 0x62, crtPort = 0x63, ticks = 0x6C, midnight = 0x70, breakFlag = 0x71, rows = 0x84;
constexpr uint16_t characterHeight = 0x85, videoControl = 0x87;
}  // namespace bda

// Who writes: the machine itself (the hardware, DOS and the BIOS keeping their own data, and
// run() setting up the program) or the running program, directly or through a service that
// writes where the program says.
enum class Writer { machine, program };

class Memory {
public:
    // Interrupt vectors point at an IRET in the BIOS; the BIOS data area says what the
    // machine has.
    Memory();

    // Segment:offset to the address in the image: wraps at 1 MB, as on a machine with A20 off.
    static uint32_t linear(uint16_t segment, uint16_t offset) {
        return ((static_cast<uint32_t>(segment) << 4) + offset) & (imageSize - 1);
    }
    static uint32_t wrap(uint32_t address) { return address & (imageSize - 1); }

    uint8_t& at(uint16_t segment, uint16_t offset) { return image_[linear(segment, offset)]; }
    uint8_t get(uint16_t segment, uint16_t offset) const { return image_[linear(segment, offset)]; }
    uint8_t get(uint32_t address) const { return image_[wrap(address)]; }
    uint16_t word(uint16_t segment, uint16_t offset) const;
    // The one place for a write the program makes; it is recorded.
    void set(uint16_t segment, uint16_t offset, uint8_t value, Writer by = Writer::machine);
    // Byte i of the data a service hands the program at DS:DX: into the host buffer of
    // interruptWithBuffer when there is one, else into the image as the program's write.
    void setCallerByte(uint16_t ds, uint16_t dx, void* buffer, size_t i, uint8_t value) {
        if (buffer != nullptr) {
            static_cast<uint8_t*>(buffer)[i] = value;
        } else {
            set(ds, static_cast<uint16_t>(dx + i), value, Writer::program);
        }
    }
    void setWord(uint16_t segment, uint16_t offset, uint16_t value, Writer by = Writer::machine);
    void setVector(uint8_t number, uint16_t segment, uint16_t offset, Writer by = Writer::machine);
    // Bytes from segment:0000 on (within the image).
    void fill(uint16_t segment, uint32_t bytes, uint8_t value);
    void copyIn(uint16_t segment, uint16_t offset, const uint8_t* bytes, size_t count);

    std::vector<uint8_t> save(uint32_t from, uint32_t to) const;
    void restore(uint32_t from, const std::vector<uint8_t>& bytes);

    // Addresses of the program's writes, in order, since the log was last cleared.
    const std::vector<uint32_t>& programWrites() const { return programWrites_; }
    void clearProgramWrites() { programWrites_.clear(); }

private:
    std::unique_ptr<uint8_t[]> image_;
    std::vector<uint32_t> programWrites_;
};

}  // namespace sim
