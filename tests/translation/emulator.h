// A linked image of the 8086 build in one 64 KB segment of Unicorn's 8086 (16-bit mode), and
// calls into it in the translated code's calling convention: arguments in AX, DX, CX and the
// word msp430_r15, then on the stack behind the return address; the result in AX or DX:AX.
// Each call checks what the convention promises the caller: SI, DI and msp430_r4..msp430_r10
// kept, the stack balanced, the direction flag clear, the segment registers unchanged.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "elf_image.h"

namespace translation {

// Where things lie in the segment: the PSP's place (a trap: a call of an unresolved symbol
// lands there), the image from 100h, the caller's return stub, buffers, the stack.
constexpr uint16_t segment = 0x1000;
constexpr uint16_t imageEnd = 0xC000;
constexpr uint16_t returnStub = 0xC000;
constexpr uint16_t bufferArea = 0xC100;  // 8 KB of buffers for the memory cases
constexpr uint16_t stackTop = 0xFFFE;

struct CallResult {
    uint16_t ax = 0, dx = 0;
    uint64_t instructions = 0;
    std::string error;  // empty when the call returned and kept the convention
    uint32_t value32() const { return uint32_t(dx) << 16 | ax; }
};

class Emulator {
public:
    // Loads the image; error() tells why when loaded() is false, among others because the
    // translator refused the image's code (the file elfPath.refused says so).
    explicit Emulator(const std::string& elfPath);
    ~Emulator();
    Emulator(const Emulator&) = delete;
    Emulator& operator=(const Emulator&) = delete;

    bool loaded() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    const elf_image::Image& image() const { return image_; }
    bool has(const std::string& symbol) const { return image_.address(symbol).has_value(); }

    // Calls the function with up to four register words (AX, DX, CX, msp430_r15) and the
    // stack words behind the return address.
    CallResult call(const std::string& function, const std::vector<uint16_t>& registers,
                    const std::vector<uint16_t>& stack = {});

    void write(uint16_t offset, const void* bytes, size_t count);
    std::vector<uint8_t> read(uint16_t offset, size_t count);

private:
    struct Engine;
    std::unique_ptr<Engine> engine_;
    elf_image::Image image_;
    std::string error_;
};

}  // namespace translation
