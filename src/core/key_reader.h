// Key reading through the BIOS, shared by every command that waits for the user: the prompt
// in front of a key, the reads, the timed wait and the Ctrl-Break guard around them, and the
// key's code.
#pragma once

#include <stdint.h>

#include "core/context.h"

namespace vok {

constexpr uint8_t escape = 0x1B;
constexpr uint8_t backspace = 0x08;
constexpr uint8_t returnSurrogate = '}';
constexpr uint8_t escapeSurrogate = '~';
constexpr uint8_t extendedKeyOffset = 100;
constexpr uint16_t noWait = 0xFFFF;  // /W0 of C, S, N and W: only a key already waiting

// The characters a key must be one of; none: every key.
struct KeyList {
    const uint8_t* text;
    uint16_t length;
};

// What a key read needs: the prompt in front of it, the keys it takes, the wait and the
// switches that shape it. The sound of a refused key and the echo (none in the E form) are
// the command's.
struct KeyPrompt {
    const uint8_t* text;  // none when null; on standard output, or through the BIOS
    uint16_t textLength;
    uint8_t attribute;   // 0: standard output
    uint8_t localFlags;  // /C the guard, /K the countdown, /N, /X extended keys
    uint8_t keyboardFunctionBase;
    bool look;      // only a key already waiting (I; IE takes it)
    uint16_t wait;  // seconds; 0: no limit; noWait: as look
    KeyList keys;
};

// The command's own prompt: its quoted argument, its plain argument as the keys, /W and its
// switches. A caller changes its copy before handing it to the reads below, which keep none.
KeyPrompt commandPrompt();

enum class KeyPoll : uint8_t { read = 0, look = 1 };

// One read (waits and removes the key) or look (0 when no key waits) at INT 16h, with the DOS
// idle calls, and, unless /C, DOS's Ctrl-C handling for a waiting Ctrl-C or Ctrl-Break.
uint16_t pollKeyboard(const KeyPrompt& prompt, KeyPoll mode);
// The next key word, with the Ctrl-Break guard in place under /C.
uint16_t readKeyGuarded(const KeyPrompt& prompt);
// The Ctrl-Break guard under /C (nothing without it) for a longer span that holds reads.
void installGuard(const KeyPrompt& prompt);
void removeGuard(const KeyPrompt& prompt);
// The next key word within the prompt's wait in seconds (the /K countdown on standard
// error), or 0 after the time ran out or a Ctrl-Break under /C.
uint16_t waitForKey(const KeyPrompt& prompt);

// The key's code (1-255), left as the one-character result and echoed when wanted and below
// "{"; or 0 after the error signal for a key that is not one of the prompt's keys.
uint8_t acceptKey(const KeyPrompt& prompt, uint16_t keyWord, bool echo);

// The prompt, then a key as C reads it: the exit code, the key's code (0 when the time ran
// out or no key was waiting).
uint8_t readKeyPrompt(const KeyPrompt& prompt);
// As readKeyPrompt with the command's own prompt.
uint8_t readCommandKey();

// INT 21h 0Ch: the type-ahead thrown away (/B).
void flushKeyboard();

}  // namespace vok
