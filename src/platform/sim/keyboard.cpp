// The keyboard: scripted keys, each available from its arrival tick, typed into the BIOS
// ring (15 keys) on each poll of the clock; INT 16h reads, checks and stuffs the ring.
// Ctrl-Break is typed as the BIOS does it: the ring emptied, the break bit at 40:71h set,
// INT 1Bh called, then the word 0000h stored.
#include "platform/sim/keyboard.h"

#include <stdexcept>

namespace sim {

using platform::pair;
using platform::Registers;
using platform::zeroFlag;

namespace {
uint16_t nextSlot(uint16_t pointer) {
    pointer = static_cast<uint16_t>(pointer + 2);
    return pointer == bda::ringEnd ? bda::ringStart : pointer;
}

constexpr uint16_t ctrlBreak = 0x0000;
constexpr uint8_t lastStandardScan = 0x84;
// A program that only looks at the keyboard this often, with no key to come, waits forever.
constexpr unsigned idleLookLimit = 10000;

[[noreturn]] void keyNeverComes() {
    throw std::runtime_error("keyboard: program waits for a key that never comes");
}
}  // namespace

Keyboard::Keyboard(Memory& memory, Clock& clock, Breaks& breaks)
    : memory_(memory), clock_(clock), breaks_(breaks) {
    memory_.setWord(biosData, bda::keyHead, bda::ringStart);
    memory_.setWord(biosData, bda::keyTail, bda::ringStart);
    memory_.setWord(biosData, bda::ringStartPointer, bda::ringStart);
    memory_.setWord(biosData, bda::ringEndPointer, bda::ringEnd);
    clock_.onPoll([this] { deliver(); });
}

void Keyboard::queue(const std::vector<Key>& keys) {
    pending_.insert(pending_.end(), keys.begin(), keys.end());
    deliver();
}

uint16_t Keyboard::ringPointer(uint16_t offset) const {
    uint16_t pointer = memory_.word(biosData, offset);
    if (pointer < bda::ringStart || pointer >= bda::ringEnd || pointer % 2 != 0) {
        throw std::logic_error("simulated PC: keyboard buffer pointer 40:" + hex(offset, 4) + " is " +
                               hex(pointer, 4) + "h");
    }
    return pointer;
}

bool Keyboard::ringEmpty() const { return ringPointer(bda::keyHead) == ringPointer(bda::keyTail); }

size_t Keyboard::ringCount() const {
    int count = (ringPointer(bda::keyTail) - ringPointer(bda::keyHead)) / 2;
    return static_cast<size_t>(count < 0 ? count + (bda::ringEnd - bda::ringStart) / 2 : count);
}

bool Keyboard::ringPush(uint16_t key, Writer by) {
    uint16_t tail = ringPointer(bda::keyTail);
    uint16_t next = nextSlot(tail);
    if (next == ringPointer(bda::keyHead)) return false;
    memory_.setWord(biosData, tail, key, by);
    memory_.setWord(biosData, bda::keyTail, next, by);
    return true;
}

uint16_t Keyboard::ringFront() const { return memory_.word(biosData, ringPointer(bda::keyHead)); }

uint16_t Keyboard::ringPop() {
    uint16_t head = ringPointer(bda::keyHead);
    uint16_t key = memory_.word(biosData, head);
    memory_.setWord(biosData, bda::keyHead, nextSlot(head));
    deliver();
    return key;
}

void Keyboard::deliver() {
    while (!pending_.empty() && pending_.front().arrivalTick <= clock_.ticks()) {
        if (pending_.front().code == ctrlBreak) {
            pending_.pop_front();
            memory_.setWord(biosData, bda::keyHead, ringPointer(bda::keyTail));
            memory_.at(biosData, bda::breakFlag) |= 0x80;
            breaks_.ctrlBreak();
            ringPush(ctrlBreak, Writer::machine);
            continue;
        }
        if (!ringPush(pending_.front().code, Writer::machine)) break;
        pending_.pop_front();
    }
}

// Enhanced keys: the extended code E0h becomes 00h, the grey Enter and "/" get their ordinary
// scan codes, and keys that only the enhanced functions know (F11, F12, ...) are dropped.
bool Keyboard::standardForm(uint16_t& key) {
    uint8_t scan = static_cast<uint8_t>(key >> 8), character = static_cast<uint8_t>(key);
    if (scan == 0xE0) scan = character == '\r' || character == '\n' ? 0x1C : 0x35;
    if (character == 0xE0 && scan != 0) character = 0;
    key = pair(scan, character);
    return scan <= lastStandardScan;
}

void Keyboard::flushTyped() {
    memory_.setWord(biosData, bda::keyHead, ringPointer(bda::keyTail));
    while (!pending_.empty() && pending_.front().arrivalTick <= clock_.ticks()) {
        pending_.pop_front();
    }
}

uint16_t Keyboard::waitForKey() {
    while (ringEmpty()) {
        if (pending_.empty() || clock_.pollStep() <= 0) keyNeverComes();
        clock_.poll();
    }
    return ringPop();
}

void Keyboard::interrupt(uint8_t number, Registers& regs, void*) {
    if (regs.ah() == 0x01 || regs.ah() == 0x11) {
        if (!ringEmpty() || !pending_.empty()) {
            idleLooks_ = 0;
        } else if (++idleLooks_ > idleLookLimit) {
            keyNeverComes();
        }
    }
    switch (regs.ah()) {
        case 0x00:
            for (uint16_t key;;) {
                key = waitForKey();
                if (standardForm(key)) {
                    regs.ax = key;
                    break;
                }
            }
            break;
        case 0x10: regs.ax = waitForKey(); break;
        case 0x01:
            clock_.poll();
            for (uint16_t key; !ringEmpty(); ringPop()) {
                key = ringFront();
                if (standardForm(key)) {
                    regs.ax = key;
                    break;
                }
            }
            setFlag(regs, zeroFlag, ringEmpty());
            break;
        case 0x11:
            clock_.poll();
            setFlag(regs, zeroFlag, ringEmpty());
            if (!ringEmpty()) regs.ax = ringFront();
            break;
        case 0x02: setLow(regs.ax, memory_.get(biosData, bda::keyFlags)); break;
        case 0x12:
            regs.ax = pair(memory_.get(biosData, bda::keyFlags + 1), memory_.get(biosData, bda::keyFlags));
            break;
        case 0x05: setLow(regs.ax, ringPush(regs.cx, Writer::program) ? 0 : 1); break;
        default: notImplemented(number, regs);
    }
}

}  // namespace sim
