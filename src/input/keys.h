// Key reading through the BIOS, shared by every command that waits for the user, and the key
// commands C and I built on it.
#pragma once

#include <stdint.h>

namespace vok {

constexpr uint8_t escape = 0x1B;
constexpr uint8_t backspace = 0x08;
constexpr uint8_t returnSurrogate = '}';
constexpr uint8_t escapeSurrogate = '~';
constexpr uint8_t extendedKeyOffset = 100;

enum class KeyPoll : uint8_t { read = 0, look = 1 };

// One read (waits and removes the key) or look (0 when no key waits) at INT 16h, with the DOS
// idle calls, and, unless /C, DOS's Ctrl-C handling for a waiting Ctrl-C or Ctrl-Break.
uint16_t pollKeyboard(KeyPoll mode);
// The next key word, with the Ctrl-Break guard in place under /C.
uint16_t readKeyGuarded();
// The next key word within waitValue seconds (the /K countdown on standard error), or 0 after
// the time ran out or a Ctrl-Break under /C.
uint16_t waitForKey();

// The characters a key must be one of; none: every key.
struct KeyList {
    const uint8_t* text;
    uint16_t length;
};
KeyList plainArgKeys();

// The key's code (1-255), left as the one-character result and echoed when wanted and below
// "{"; or 0 after the error signal for a key that is refused.
uint8_t acceptKey(uint16_t keyWord, bool echo, KeyList allowed);
inline uint8_t acceptKey(uint16_t keyWord, bool echo) { return acceptKey(keyWord, echo, plainArgKeys()); }

// The C and I command from the context, the plain argument being the allowed keys; the exit
// code. The second form takes a list of the caller's instead.
// I and IE look for a waiting key instead (IE takes it).
uint8_t singleKeyInput();
uint8_t singleKeyInput(KeyList allowed, bool look = false);
uint8_t keyWaitingCommand();

// N and NE: Y, N, Escape or carriage return, within the seconds of the argument or /W.
uint8_t yesNoCommand();

}  // namespace vok
