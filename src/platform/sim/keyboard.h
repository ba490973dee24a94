// The keyboard: keys a test scripts, typed into the BIOS ring at 40:1Eh as their time comes
// (the key word 0000h is Ctrl-Break), and INT 16h.
#pragma once

#include <deque>
#include <vector>

#include "platform/sim/breaks.h"
#include "platform/sim/clock.h"
#include "platform/sim/device.h"
#include "platform/sim/machine.h"
#include "platform/sim/memory.h"

namespace sim {

class Keyboard : public Device {
public:
    Keyboard(Memory& memory, Clock& clock, Breaks& breaks);

    void interrupt(uint8_t number, platform::Registers& regs, void* buffer) override;

    void queue(const std::vector<Key>& keys);
    size_t waiting() const { return ringCount() + pending_.size(); }  // in the ring and still to come

    bool ringEmpty() const;
    uint16_t ringFront() const;
    uint16_t ringPop();
    // The next key, waiting for it to arrive (polling the clock); throws when none will.
    uint16_t waitForKey();
    // Keys typed so far are gone; those still to come are not.
    void flushTyped();
    // The program called another service: a run of looks at the keyboard is broken.
    void otherService() { idleLooks_ = 0; }

private:
    uint16_t ringPointer(uint16_t offset) const;
    size_t ringCount() const;
    bool ringPush(uint16_t key, Writer by);
    // Function 00h or 01h: the key word as the standard functions give it, false for a key
    // they discard.
    static bool standardForm(uint16_t& key);
    // Keys arrive in order; one that finds the ring full waits until there is room.
    void deliver();

    Memory& memory_;
    Clock& clock_;
    Breaks& breaks_;
    std::deque<Key> pending_;  // not yet typed
    unsigned idleLooks_ = 0;   // looks in a row, nothing else called, at an empty ring with no key to come
};

}  // namespace sim
