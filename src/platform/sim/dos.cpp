// DOS services. DOS 1 (major version 0) answers the functions it does not know with AL = 0
// and has no EXEC.
#include "platform/sim/dos.h"

#include <stdexcept>

#include "platform/sim/fcb_names.h"
#include "platform/sim/machine.h"
#include "platform/sim/processes.h"

namespace sim {

using platform::carryFlag;
using platform::pair;
using platform::Registers;
using platform::zeroFlag;

namespace {
constexpr uint8_t currentDrive = 2;
}

void Dos::interrupt(uint8_t number, Registers& regs, void* buffer) {
    if (number == 0x20) endProgram(0, true);
    int21(regs, buffer);
}

void Dos::endProgram(uint8_t exitCode, bool plain, bool byCtrlC) {
    for (uint8_t i = 0; i < 3; ++i) {
        uint16_t field = static_cast<uint16_t>(0x0A + 4 * i);
        memory_.setVector(static_cast<uint8_t>(0x22 + i), memory_.word(programPspSegment, field + 2),
                          memory_.word(programPspSegment, field));
    }
    machine_.terminate(exitCode, plain, byCtrlC);
}

void Dos::checkBreak() {
    bool ctrlBreak = breaks_.takeDosBreak();
    if (ctrlBreak) {
        if (!keyboard_.ringEmpty() && keyboard_.ringFront() == 0) keyboard_.ringPop();
    } else if (!keyboard_.ringEmpty() && static_cast<uint8_t>(keyboard_.ringFront()) == 0x03) {
        keyboard_.ringPop();
    } else {
        return;
    }
    for (char c : std::string("^C\r\n"))
        output(static_cast<uint8_t>(c));
    if (!breaks_.ctrlC()) endProgram(0, false, true);
}

uint8_t Dos::dataByte(const Registers& regs, const void* buffer, size_t i) const {
    if (buffer != nullptr) return static_cast<const uint8_t*>(buffer)[i];
    return memory_.get(regs.ds, static_cast<uint16_t>(regs.dx + i));
}

void Dos::output(uint8_t c) { machine_.standardOutput += static_cast<char>(c); }

uint8_t Dos::readCharacter() {
    if (pendingScanCode_) {
        uint8_t scan = *pendingScanCode_;
        pendingScanCode_.reset();
        return scan;
    }
    uint16_t key = keyboard_.waitForKey();
    auto character = static_cast<uint8_t>(key);
    if (character == 0) pendingScanCode_ = static_cast<uint8_t>(key >> 8);
    return character;
}

void Dos::exec(const std::string& name, const platform::ExecParameterBlock& block, Registers& regs) {
    if (major_ == 0) {
        setLow(regs.ax, 0);
        return;
    }
    children_.exec(name, block, regs);
}

void Dos::int21(Registers& regs, void* buffer) {
    if (major_ == 0 && regs.ah() > 0x2E) {
        setLow(regs.ax, 0);
        return;
    }
    switch (regs.ah()) {
        case 0x00: endProgram(0, true);
        case 0x01:
            setLow(regs.ax, readCharacter());
            if (regs.al() != 0) output(regs.al());
            break;
        case 0x02:
            checkBreak();
            output(regs.dl());
            setLow(regs.ax, regs.dl());
            break;
        case 0x06:
            if (regs.dl() != 0xFF) {
                output(regs.dl());
                setLow(regs.ax, regs.dl());
                break;
            }
            if (!pendingScanCode_) clock_.poll();
            if (!pendingScanCode_ && keyboard_.ringEmpty()) {
                setFlag(regs, zeroFlag, true);
                setLow(regs.ax, 0);
                break;
            }
            setFlag(regs, zeroFlag, false);
            setLow(regs.ax, readCharacter());
            break;
        case 0x07:
        case 0x08: setLow(regs.ax, readCharacter()); break;
        case 0x09:
            checkBreak();
            for (size_t i = 0;; ++i) {
                if (i > 0xFFFF) throw std::logic_error("INT 21h 09h: no '$' in the string");
                uint8_t c = dataByte(regs, buffer, i);
                if (c == '$') break;
                output(c);
            }
            setLow(regs.ax, '$');
            break;
        case 0x0B:
            checkBreak();
            setLow(regs.ax, keyboard_.ringEmpty() ? 0x00 : 0xFF);
            break;
        case 0x0C:
            keyboard_.flushTyped();
            pendingScanCode_.reset();
            switch (regs.al()) {
                case 0x01:
                case 0x06:
                case 0x07:
                case 0x08:
                    regs.ax = pair(regs.al(), regs.al());
                    int21(regs, buffer);
                    break;
                case 0x0A: notImplemented(0x21, regs);
                default: setLow(regs.ax, 0);
            }
            break;
        case 0x19: setLow(regs.ax, currentDrive); break;
        case 0x25: memory_.setVector(regs.al(), regs.ds, regs.dx, Writer::program); break;
        case 0x29: {
            uint8_t previous[16];
            for (uint16_t i = 0; i < 16; ++i) {
                previous[i] = memory_.get(regs.es, static_cast<uint16_t>(regs.di + i));
            }
            const uint16_t ds = regs.ds, si = regs.si;
            ParsedName parsed = parseFileName(
                [this, ds, si](size_t i) { return memory_.get(ds, static_cast<uint16_t>(si + i)); },
                regs.al(), previous);
            for (uint16_t i = 0; i < 16; ++i) {
                memory_.set(regs.es, static_cast<uint16_t>(regs.di + i), parsed.fcb[i], Writer::program);
            }
            regs.si = static_cast<uint16_t>(regs.si + parsed.end);
            setLow(regs.ax, parsed.result);
            break;
        }
        case 0x2C: {
            clock_.poll();
            clock_.takeMidnightFlag();
            uint64_t hundredths = uint64_t{clock_.tickCount()} * 65536 * 100 / 1193180;
            regs.cx =
                pair(static_cast<uint8_t>(hundredths / 360000), static_cast<uint8_t>(hundredths / 6000 % 60));
            regs.dx =
                pair(static_cast<uint8_t>(hundredths / 100 % 60), static_cast<uint8_t>(hundredths % 100));
            break;
        }
        case 0x30:
            regs.ax = versionWord();
            regs.bx = 0xFF00;
            regs.cx = 0;
            break;
        case 0x33:
            if (regs.al() != 0x06) notImplemented(0x21, regs);
            if (major_ < 5) {
                setLow(regs.ax, 0xFF);  // DOS before 5 knows no subfunction 06h
            } else {
                regs.bx = versionWord();
                regs.dx = 0;
                setFlag(regs, carryFlag, false);
            }
            break;
        case 0x35:
            regs.bx = memory_.word(0, static_cast<uint16_t>(regs.al() * 4));
            regs.es = memory_.word(0, static_cast<uint16_t>(regs.al() * 4 + 2));
            break;
        case 0x40: {
            std::string* stream = regs.bx == 1   ? &machine_.standardOutput
                                  : regs.bx == 2 ? &machine_.standardError
                                                 : nullptr;
            if (stream == nullptr) {
                regs.ax = 6;  // invalid handle
                setFlag(regs, carryFlag, true);
                break;
            }
            checkBreak();
            for (size_t i = 0; i < regs.cx; ++i) {
                *stream += static_cast<char>(dataByte(regs, buffer, i));
            }
            regs.ax = regs.cx;
            setFlag(regs, carryFlag, false);
            break;
        }
        case 0x4B: {
            if (regs.al() != 0x00) notImplemented(0x21, regs);
            std::string name;
            for (size_t i = 0; dataByte(regs, buffer, i) != 0; ++i) {
                name += static_cast<char>(dataByte(regs, buffer, i));
            }
            platform::ExecParameterBlock block{};
            uint16_t* fields = &block.environmentSegment;
            for (uint16_t i = 0; i < 7; ++i) {
                fields[i] = memory_.word(regs.es, static_cast<uint16_t>(regs.bx + 2 * i));
            }
            children_.exec(name, block, regs);
            break;
        }
        case 0x4C: endProgram(regs.al(), false);
        case 0x4D: {
            Machine::ChildResult last = children_.takeLastResult();  // DOS gives it once
            regs.ax = pair(last.terminationType, last.returnCode);
            break;
        }
        case 0x51:
        case 0x62: regs.bx = programPspSegment; break;
        case 0x52:
            regs.es = dosDataSegment;
            regs.bx = listOfLists;
            break;
        default: notImplemented(0x21, regs);
    }
}

}  // namespace sim
