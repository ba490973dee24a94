// The memory image: bytes, words and vectors at segment:offset, and the power-on contents
// that belong to no device.
#include "platform/sim/memory.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "platform/platform.h"

namespace sim {

Memory::Memory() : image_(new uint8_t[imageSize]()) {
    for (int vector = 0; vector < 256; ++vector) {
        setVector(static_cast<uint8_t>(vector), biosCode, biosIret);
    }
    setWord(biosData, bda::equipment, 0x0063);  // two floppies, 80x25 colour
    setWord(biosData, bda::memoryKilobytes, 640);
}

// At offset FFFFh the high byte comes from offset 0 of the same segment, where setWord puts it.
uint16_t Memory::word(uint16_t segment, uint16_t offset) const {
    return platform::pair(get(segment, static_cast<uint16_t>(offset + 1)), get(segment, offset));
}

void Memory::set(uint16_t segment, uint16_t offset, uint8_t value, Writer by) {
    const uint32_t address = linear(segment, offset);
    // The log takes the linear address, so 0040:0000 and 0000:0400 both appear as 400h, and a
    // write that changes nothing is logged too.
    if (by == Writer::program) programWrites_.push_back(address);
    image_[address] = value;
}

// Byte by byte: offset FFFFh wraps within the segment.
void Memory::setWord(uint16_t segment, uint16_t offset, uint16_t value, Writer by) {
    set(segment, offset, static_cast<uint8_t>(value), by);
    set(segment, static_cast<uint16_t>(offset + 1), static_cast<uint8_t>(value >> 8), by);
}

// Vector n lies at 0000:n*4, offset word first: for 21h the offset goes to 0084h and the segment
// to 0086h.
void Memory::setVector(uint8_t number, uint16_t segment, uint16_t offset, Writer by) {
    setWord(0, static_cast<uint16_t>(number * 4), offset, by);
    setWord(0, static_cast<uint16_t>(number * 4 + 2), segment, by);
}

void Memory::fill(uint16_t segment, uint32_t bytes, uint8_t value) {
    const uint32_t from = linear(segment, 0);
    // Compared with the room left, since from + bytes could overflow 32 bits.
    if (bytes > imageSize - from) throw std::logic_error("simulated PC: fill past the end of memory");
    std::memset(&image_[from], value, bytes);
}

// Goes through at(), so nothing is logged; the offset wraps within the segment.
void Memory::copyIn(uint16_t segment, uint16_t offset, const uint8_t* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        at(segment, static_cast<uint16_t>(offset + i)) = bytes[i];
    }
}

// Linear addresses, with to exclusive; neither is wrapped, so from <= to <= imageSize must hold.
std::vector<uint8_t> Memory::save(uint32_t from, uint32_t to) const {
    return std::vector<uint8_t>(&image_[from], &image_[to]);
}

void Memory::restore(uint32_t from, const std::vector<uint8_t>& bytes) {
    std::copy(bytes.begin(), bytes.end(), &image_[from]);
}

}  // namespace sim
