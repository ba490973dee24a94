// DOS services. DOS 1 (major version 0) answers the functions it does not know with AL = 0
// and has no EXEC.
#include "platform/sim/dos.h"

#include <algorithm>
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
constexpr uint8_t redirectedFileDrive = 2;  // IOCTL device word of a file on C:
constexpr uint8_t backspace = 0x08;
constexpr uint8_t bell = 0x07;
constexpr uint8_t carriageReturn = 0x0D;
}  // namespace

// A dispatcher for what the machine routes here: INT 20h ends the program with code 0, and every
// other number is treated as INT 21h.
void Dos::interrupt(uint8_t number, Registers& regs, void* buffer) {
    if (number == 0x20) endProgram(0, true);
    int21(regs, buffer);
}

// Puts vectors 22h, 23h and 24h back from the copies in the program's PSP, four bytes each with
// the offset first: for i = 1, vector 23h comes from PSP offset 0Eh and its segment from 10h. This
// must come before terminate, which ends the run. INT 1Bh is not among the three, so a program
// that took it has to put it back itself.
void Dos::endProgram(uint8_t exitCode, bool plain, bool byCtrlC) {
    for (uint8_t i = 0; i < 3; ++i) {
        uint16_t field = static_cast<uint16_t>(0x0A + 4 * i);
        memory_.setVector(static_cast<uint8_t>(0x22 + i), memory_.word(programPspSegment, field + 2),
                          memory_.word(programPspSegment, field));
    }
    machine_.terminate(exitCode, plain, byCtrlC);
}

// Only the front of the key ring is looked at, so a Ctrl-C behind another typed key stays
// unnoticed until that key is read. When the INT 23h handler lets DOS go on, this returns and the
// calling service carries on with its work.
void Dos::checkBreak() {
    bool ctrlBreak = breaks_.takeDosBreak();
    if (ctrlBreak) {
        // The zero word that stands for the Ctrl-Break goes too. Left in the ring, it would reach
        // readCharacter as an extended key: character 0, then scan code 0.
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

// Byte i of the data at DS:DX, from the host buffer when the caller passed one, otherwise from
// simulated memory. There the offset wraps within the segment: with DX = FFFFh, byte 1 is at
// offset 0.
uint8_t Dos::dataByte(const Registers& regs, const void* buffer, size_t i) const {
    if (buffer != nullptr) return static_cast<const uint8_t*>(buffer)[i];
    return memory_.get(regs.ds, static_cast<uint16_t>(regs.dx + i));
}

// The path for console characters. Function 40h appends to its stream directly, so the listener
// hears nothing of those bytes.
void Dos::output(uint8_t c) {
    machine_.standardOutput += static_cast<char>(c);
    if (consoleListener_) consoleListener_(c);
}

// A key word holds the scan code high and the character low. An extended key takes two calls:
// 3B00h (F1) gives 0 first and 3Bh on the next call, without waiting for another key.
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

// From the keyboard: echo, backspace, and a bell for each character beyond the maximum less
// one; extended keys are dropped. From redirected standard input: the characters up to CR,
// echoed as DOS echoes them; at the end of the input DOS would wait for ever.
void Dos::bufferedInput(const Registers& regs, void* buffer) {
    auto get = [&](size_t i) { return dataByte(regs, buffer, i); };
    auto put = [&](size_t i, uint8_t value) {
        if (buffer != nullptr) {
            static_cast<uint8_t*>(buffer)[i] = value;
        } else {
            memory_.set(regs.ds, static_cast<uint16_t>(regs.dx + i), value, Writer::program);
        }
    };
    // Byte 0 of the buffer is the size of the text area including the CR, byte 1 receives the
    // count, and the text starts at byte 2. A size of 0 leaves no room even for the CR, so nothing
    // is read or written.
    const uint8_t maximum = get(0);
    if (maximum == 0) return;
    uint8_t count = 0;
    for (;;) {
        uint8_t c;
        if (standardInput_) {
            if (inputRead_ >= standardInput_->size())
                throw std::runtime_error(
                    "INT 21h 0Ah: reads past the end of redirected standard input, "
                    "where DOS waits for ever");
            c = static_cast<uint8_t>((*standardInput_)[inputRead_++]);
        } else {
            c = readCharacter();
            if (c == 0) {
                // Takes the scan code that follows the 0. Without this, the next round would store
                // it as a typed character, F1's 3Bh as a semicolon.
                readCharacter();
                continue;
            }
            if (c == backspace) {
                if (count > 0) {
                    --count;
                    for (char echo : {'\b', ' ', '\b'})
                        output(static_cast<uint8_t>(echo));
                }
                continue;
            }
        }
        // The CR is stored but not counted. It also ends a redirected line, so an LF after it
        // stays in the input and becomes the first character of the next read.
        if (c == carriageReturn) {
            put(2 + count, c);
            output(c);
            break;
        }
        // Keeps the last byte for the CR. With a maximum of 4, three characters fit at bytes 2 to
        // 4, a fourth only rings the bell, and the CR lands at byte 5.
        if (count + 1 < maximum) {
            put(2 + count++, c);
            output(c);
        } else {
            output(bell);
        }
    }
    put(1, count);
}

// Under DOS 1 only AL changes; the carry flag stays as the caller left it, so it says nothing
// about failure there.
void Dos::exec(const std::string& name, const platform::ExecParameterBlock& block, Registers& regs) {
    if (major_ == 0) {
        setLow(regs.ax, 0);
        return;
    }
    children_.exec(name, block, regs);
}

// INT 21h 4Ah: the block at ES to BX paragraphs. It may grow into a free block that follows;
// what a shrink gives back becomes a free block. A broken MCB fails with error 7, a block too
// small with error 8 and the largest size in BX.
void Dos::resizeBlock(Registers& regs) {
    auto fail = [&](uint16_t error) {
        regs.ax = error;
        setFlag(regs, carryFlag, true);
    };
    auto isMcb = [&](uint16_t mcb) { return memory_.get(mcb, 0) == 'M' || memory_.get(mcb, 0) == 'Z'; };
    // A block's MCB is the paragraph just before it: type at 0, owner at 1 (0 when free), size in
    // paragraphs at 3.
    const uint16_t mcb = static_cast<uint16_t>(regs.es - 1);
    if (!isMcb(mcb)) return fail(7);
    uint8_t type = memory_.get(mcb, 0);
    uint32_t available = memory_.word(mcb, 3);
    const uint16_t next = static_cast<uint16_t>(regs.es + available);
    // Joins one following free block, in local variables only, so a failure below leaves the chain
    // untouched. The swallowed MCB counts as a paragraph: 1000h plus a free 0800h makes 1801h.
    // Taking over its type keeps the end mark 'Z' when that block was the last.
    if (type == 'M' && isMcb(next) && memory_.word(next, 1) == 0) {
        type = memory_.get(next, 0);
        available += memory_.word(next, 3) + 1u;
    }
    // The sum can pass FFFFh, hence the 32-bit count and the clamp for BX.
    if (regs.bx > available) {
        regs.bx = static_cast<uint16_t>(std::min<uint32_t>(available, 0xFFFF));
        return fail(8);
    }
    // The remainder spends one paragraph on its own MCB: 1801h available and BX = 0900h leave a
    // free block of 0F00h. It inherits the type before ours becomes 'M', so the chain still ends
    // where it did. An exact fit needs no new MCB.
    if (regs.bx < available) {
        const uint16_t rest = static_cast<uint16_t>(regs.es + regs.bx);
        memory_.set(rest, 0, type);
        memory_.setWord(rest, 1, 0);
        memory_.setWord(rest, 3, static_cast<uint16_t>(available - regs.bx - 1));
        type = 'M';
    }
    memory_.set(mcb, 0, type);
    memory_.setWord(mcb, 3, regs.bx);
    setFlag(regs, carryFlag, false);
}

// Cases 00h and 4Ch have no break: they rely on endProgram not returning, or control would run
// into the next case.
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
            // The break check precedes the output, so a program ended by Ctrl-C does not print
            // this character.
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
            // The poll comes before the ring is examined, so time passes, and poll listeners run,
            // even in a loop that finds no key. A waiting scan code needs no poll.
            if (!pendingScanCode_) clock_.poll();
            if (!pendingScanCode_ && keyboard_.ringEmpty()) {
                setFlag(regs, zeroFlag, true);
                setLow(regs.ax, 0);
                break;
            }
            // The zero flag tells the two meanings of AL = 0 apart: set means no key, clear means
            // the first half of an extended key.
            setFlag(regs, zeroFlag, false);
            setLow(regs.ax, readCharacter());
            break;
        case 0x07:
        case 0x08: setLow(regs.ax, readCharacter()); break;
        case 0x0A: bufferedInput(regs, buffer); break;
        case 0x09:
            checkBreak();
            for (size_t i = 0;; ++i) {
                // Offsets wrap at 64K, so after 10000h bytes the whole segment has been seen and
                // the search could never end.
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
            // The second half of a half-read extended key is typed-ahead input too, and would
            // otherwise answer the next read.
            pendingScanCode_.reset();
            switch (regs.al()) {
                case 0x01:
                case 0x06:
                case 0x07:
                case 0x08:
                case 0x0A:
                    // The function number moves into AH for the dispatch: AL = 0Ah gives AX =
                    // 0A0Ah. As 0Ch is not in the list, the recursion goes one level deep.
                    regs.ax = pair(regs.al(), regs.al());
                    int21(regs, buffer);
                    break;
                default: setLow(regs.ax, 0);
            }
            break;
        case 0x25: memory_.setVector(regs.al(), regs.ds, regs.dx, Writer::program); break;
        case 0x29: {
            uint8_t previous[16];
            // The parser gets the FCB's old bytes because bits in AL can ask it to leave fields as
            // they are.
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
        case 0x30:
            regs.ax = versionWord();
            regs.bx = 0xFF00;
            regs.cx = 0;
            break;
        case 0x33:
            if (regs.al() == 0x00) {
                setLow(regs.dx, breakChecking_);
                break;
            }
            if (regs.al() == 0x01) {
                breakChecking_ = regs.dl() & 1;
                break;
            }
            if (regs.al() != 0x05 && regs.al() != 0x06) notImplemented(0x21, regs);
            if (major_ < (regs.al() == 0x05 ? 4 : 5)) {
                setLow(regs.ax, 0xFF);  // DOS before 4 knows no subfunction 05h, before 5 no 06h
            } else if (regs.al() == 0x05) {
                setLow(regs.dx, bootDrive_);
            } else {
                // A separately set true version wins here, while function 30h reports
                // versionWord(), so the two may differ.
                regs.bx = trueVersion_.value_or(versionWord());
                regs.dx = 0;
                setFlag(regs, carryFlag, false);
            }
            break;
        case 0x35:
            // Vector n lies at 0000:n*4, offset first: for 23h the words at 8Ch and 8Eh.
            regs.bx = memory_.word(0, static_cast<uint16_t>(regs.al() * 4));
            regs.es = memory_.word(0, static_cast<uint16_t>(regs.al() * 4 + 2));
            break;
        case 0x3F: {
            // Handles other than 0 go to the file hook first; one it does not take ends as not
            // implemented.
            if (regs.bx != 0 && fileRead_ && fileRead_(regs, buffer)) break;
            if (regs.bx != 0 || !standardInput_) notImplemented(0x21, regs);
            if (inputReadError_ != 0) {
                regs.ax = inputReadError_;
                setFlag(regs, carryFlag, true);
                break;
            }
            // The read position is shared with functions 0Ah and 4406h. With 5 bytes left and CX =
            // 512, AX is 5; the next read gives 0 with carry clear, which is how DOS reports the
            // end of a file.
            size_t count = std::min<size_t>(regs.cx, standardInput_->size() - inputRead_);
            for (size_t i = 0; i < count; ++i) {
                memory_.setCallerByte(regs.ds, regs.dx, buffer, i,
                                      static_cast<uint8_t>((*standardInput_)[inputRead_++]));
            }
            regs.ax = static_cast<uint16_t>(count);
            setFlag(regs, carryFlag, false);
            break;
        }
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
        case 0x44:
            // Device information of the standard handles: the console, or a file on drive C:
            // for redirected standard input.
            if (regs.ax == 0x4406 && regs.bx == 0) {
                // Input status: a file until its end, the console while a key waits.
                if (!standardInput_) clock_.poll();
                bool ready = standardInput_ ? inputRead_ < standardInput_->size() : !keyboard_.ringEmpty();
                // A program that only asks, with no key to come, waits forever.
                idleStatusCalls_ = ready || keyboard_.waiting() != 0 ? 0 : idleStatusCalls_ + 1;
                // Counts consecutive calls without a key ready or on its way; the 10001st stops
                // the run instead of letting it hang.
                if (idleStatusCalls_ > 10000)
                    throw std::runtime_error("INT 21h 4406h: program waits for a key that never comes");
                setLow(regs.ax, ready ? 0xFF : 0x00);
                setFlag(regs, carryFlag, false);
                break;
            }
            if (regs.al() != 0x00 || regs.bx > 2) notImplemented(0x21, regs);
            // Bit 7 marks a character device: set in 80D3h, clear in the word for a file.
            regs.dx = regs.bx == 0 && standardInput_ ? redirectedFileDrive : 0x80D3;
            setFlag(regs, carryFlag, false);
            break;
        case 0x4B: {
            if (regs.al() != 0x00) notImplemented(0x21, regs);
            std::string name;
            for (size_t i = 0; dataByte(regs, buffer, i) != 0; ++i) {
                name += static_cast<char>(dataByte(regs, buffer, i));
            }
            platform::ExecParameterBlock block{};
            // Fills the struct as seven consecutive words from ES:BX, so its fields must keep the
            // order and size of the DOS parameter block.
            uint16_t* fields = &block.environmentSegment;
            for (uint16_t i = 0; i < 7; ++i) {
                fields[i] = memory_.word(regs.es, static_cast<uint16_t>(regs.bx + 2 * i));
            }
            // DOS 1 needs no test here, since int21 has already turned away every function above
            // 2Eh.
            children_.exec(name, block, regs);
            break;
        }
        case 0x4A: resizeBlock(regs); break;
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
