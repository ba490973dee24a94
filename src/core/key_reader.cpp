#include "core/key_reader.h"

#include "core/context.h"
#include "core/dos.h"
#include "core/output.h"
#include "core/parser.h"
#include "core/result.h"
#include "core/sound.h"
#include "platform/platform.h"

namespace vok {

namespace {

constexpr uint8_t ctrlC = 0x03;
constexpr uint8_t breakVector = 0x1B;
constexpr uint8_t ctrlCVector = 0x23;
constexpr uint8_t lowestExtendedScan = 28;
constexpr uint8_t highestExtendedScan = 150;
constexpr uint8_t firstUnechoed = '{';
constexpr uint8_t countdownSeconds = 10;

bool guarded(const KeyPrompt& prompt) { return (prompt.localFlags & localFlag::breakAllowed) == 0; }

// INT 16h function base + mode; gives the registers (ZF set: no key waiting).
const platform::Registers& biosKeyboard(const KeyPrompt& prompt, KeyPoll mode) {
    return systemCall(0x16,
                      platform::pair(static_cast<uint8_t>(prompt.keyboardFunctionBase + uint8_t(mode)), 0));
}

void idle() {
    systemCall(0x28, 0);
    systemCall(0x2F, 0x1680);
}

// A waiting Ctrl-C or Ctrl-Break goes to DOS, whose Ctrl-C handling normally ends the program.
// Read mode waits here until a key is there.
void breakCheck(const KeyPrompt& prompt, KeyPoll mode) {
    for (;;) {
        const platform::Registers& regs = biosKeyboard(prompt, KeyPoll::look);
        if (!regs.zero()) {
            if (regs.al() == ctrlC || regs.ax == 0) {
                newLineBios(prompt.localFlags);
                systemCall(0x21, 0x0B00);
            }
            return;
        }
        if (mode == KeyPoll::look) return;
    }
}

platform::FarPointer vector(uint8_t number) {
    const platform::Registers& regs = systemCall(0x21, platform::pair(0x35, number));
    return {regs.bx, regs.es};
}

void setVector(uint8_t number, platform::FarPointer handler) {
    platform::Registers& regs = clearedRegisters();
    regs.ax = platform::pair(0x25, number);
    regs.ds = handler.segment;
    regs.dx = handler.offset;
    callWithRegisters(0x21);
}

}  // namespace

// Under /C, INT 1Bh notes a Ctrl-Break in breakSeen for as long as a key is awaited. INT 23h is
// hooked first and put back last: its handler restores INT 1Bh should DOS end the program.
// Nested spans keep the outermost one's saved vectors.
namespace {
uint8_t guardDepth;
}  // namespace

void installGuard(const KeyPrompt& prompt) {
    if (!guarded(prompt) || guardDepth++ != 0) return;
    platform::BreakGuard& guard = platform::breakGuard();
    guard.savedBreakVector = vector(breakVector);
    guard.savedCtrlCVector = vector(ctrlCVector);
    uint16_t segment = platform::ownSegment();
    setVector(ctrlCVector, {platform::ctrlCHandlerOffset(), segment});
    setVector(breakVector, {platform::breakHandlerOffset(), segment});
}

void removeGuard(const KeyPrompt& prompt) {
    if (!guarded(prompt) || --guardDepth != 0) return;
    platform::BreakGuard& guard = platform::breakGuard();
    setVector(breakVector, guard.savedBreakVector);
    setVector(ctrlCVector, guard.savedCtrlCVector);
}

namespace {

// Seconds since the start of the hour; the hour in hour.
uint16_t clockSeconds(uint8_t& hour) {
    const platform::Registers& regs = systemCall(0x21, 0x2C00);
    hour = regs.ch();
    return static_cast<uint16_t>(regs.cl() * 60 + regs.dh());
}

void writeCountdown(uint8_t mark) {
    const uint8_t text[] = {mark, backspace};
    writeStdErr(text, sizeof text);
}

uint8_t mapCharacter(uint8_t c) {
    if (c == carriageReturn) return returnSurrogate;
    if (c == escape) return escapeSurrogate;
    if (c == blank) return altBlank;
    return c;
}

}  // namespace

KeyPrompt commandPrompt() {
    const CommandContext& command = context;
    return {command.quotedArg.present ? command.text(command.quotedArg) : nullptr,
            command.quotedArg.length,
            command.attributeValue,
            command.localFlags,
            command.keyboardFunctionBase,
            false,
            command.waitValue,
            {command.text(command.plainArg), command.plainArg.length}};
}

uint16_t pollKeyboard(const KeyPrompt& prompt, KeyPoll mode) {
    idle();
    if (!guarded(prompt)) breakCheck(prompt, mode);
    const platform::Registers& regs = biosKeyboard(prompt, mode);
    if (mode == KeyPoll::look && regs.zero()) return 0;
    return regs.ax;
}

uint16_t readKeyGuarded(const KeyPrompt& prompt) {
    installGuard(prompt);
    uint16_t key = pollKeyboard(prompt, KeyPoll::read);
    removeGuard(prompt);
    return key;
}

uint16_t waitForKey(const KeyPrompt& prompt) {
    installGuard(prompt);
    uint8_t hour;
    int32_t deadline = int32_t{clockSeconds(hour)} + prompt.wait;
    uint16_t key = 0;
    const bool countdown = (prompt.localFlags & localFlag::k) != 0;
    for (;;) {
        if (pollKeyboard(prompt, KeyPoll::look) != 0) {
            key = pollKeyboard(prompt, KeyPoll::read);
            break;
        }
        if (platform::breakGuard().breakSeen != 0) break;
        uint8_t nowHour;
        int32_t now = clockSeconds(nowHour);
        if (nowHour != hour) {
            hour = nowHour;
            deadline -= 3600;
            if (deadline <= 0) break;
        }
        if (now >= deadline) break;
        int32_t remaining = deadline - now;
        if (countdown && remaining <= countdownSeconds)
            writeCountdown(static_cast<uint8_t>('0' + remaining - 1));
    }
    if (countdown) writeCountdown('*');
    removeGuard(prompt);
    return key;
}

uint8_t acceptKey(const KeyPrompt& prompt, uint16_t keyWord, bool echo) {
    const KeyList allowed = prompt.keys;
    uint8_t character = static_cast<uint8_t>(keyWord);
    uint8_t scan = static_cast<uint8_t>(keyWord >> 8);
    uint8_t shown, code;
    if (character == 0) {
        if ((prompt.localFlags & localFlag::x) == 0 || scan < lowestExtendedScan ||
            scan > highestExtendedScan)
            goto refused;
        shown = code = static_cast<uint8_t>(scan + extendedKeyOffset);
    } else {
        shown = mapCharacter(character);
        code = toUpperBlank(shown);
    }
    if (allowed.length != 0) {
        uint16_t i = 0;
        while (toUpperBlank(allowed.text[i]) != code) {
            if (++i == allowed.length) goto refused;
        }
    }
    if (echo && code < firstUnechoed) writeCharacter(shown);
    setResultCharacter(code);
    return code;
refused:
    playSound();
    return 0;
}

uint8_t readKeyPrompt(const KeyPrompt& prompt) {
    showPrompt(prompt.text, prompt.textLength, prompt.attribute);
    uint8_t code = 0;
    bool noWaitValue = prompt.wait == noWait;
    if (noWaitValue || prompt.look) {
        bool taking = noWaitValue || context.extendedMode != 0;
        uint16_t key = pollKeyboard(prompt, KeyPoll::look);
        if (key != 0) {
            if (taking) pollKeyboard(prompt, KeyPoll::read);
            code = acceptKey(prompt, key, !taking);
        }
        if (prompt.textLength != 0) newLineBios(prompt.localFlags);
        return code;
    }
    uint16_t key = prompt.wait != 0 ? waitForKey(prompt) : readKeyGuarded(prompt);
    if (prompt.wait == 0 || key != 0) {
        bool echo = context.extendedMode == 0;
        while ((code = acceptKey(prompt, key, echo)) == 0)
            key = readKeyGuarded(prompt);
    }
    newLineBios(prompt.localFlags);
    return code;
}

uint8_t readCommandKey() { return readKeyPrompt(commandPrompt()); }

void flushKeyboard() { systemCall(0x21, 0x0C00); }

}  // namespace vok
