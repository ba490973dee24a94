// DOS's calendar and country: the date (INT 21h 2Ah, 2Bh), the time of day from the BIOS
// clock (2Ch, 2Dh) and the country information (38h).
#pragma once

#include "platform/sim/clock.h"
#include "platform/sim/device.h"
#include "platform/sim/dos.h"
#include "platform/sim/machine.h"
#include "platform/sim/memory.h"

namespace sim {

class Calendar : public Device {
public:
    Calendar(Memory& memory, Clock& clock, const Dos& dos) : memory_(memory), clock_(clock), dos_(dos) {}

    void interrupt(uint8_t number, platform::Registers& regs, void* buffer) override;

    // False for a date DOS refuses (before 1980, after 2099, or no such day).
    bool setDate(uint16_t year, uint8_t month, uint8_t day);
    // Sets the BIOS tick count so that function 2Ch reads exactly this time.
    bool setTime(uint8_t hour, uint8_t minute, uint8_t second, uint8_t hundredths);
    void setCountry(const Country& country) { country_ = country; }

    static uint8_t dayOfWeek(uint16_t year, uint8_t month, uint8_t day);  // 0 = Sunday

private:
    // DOS moves the date on when it finds the BIOS's midnight flag.
    void takeMidnight();
    void countryInformation(platform::Registers& regs, void* buffer);

    Memory& memory_;
    Clock& clock_;
    const Dos& dos_;
    uint16_t year_ = 1980;
    uint8_t month_ = 1, day_ = 1;
    Country country_;
};

}  // namespace sim
