// The dispatch form of the command table, worked out by the compiler from the rows: one entry
// per first letter, the E forms folded into it, and the other words of two letters in a short
// list. It finds a word in a few steps and takes less than half of the rows' room.
#include "vok/commands.h"

namespace vok {

namespace {

constexpr uint8_t rowCount = sizeof commandRows / sizeof commandRows[0];
constexpr uint8_t alphabet = 26;

constexpr bool isLetter(uint8_t c) { return uint8_t(c - 'A') < alphabet; }

// The index of a letter's one-letter row, rowCount without one. (Indices, not pointers: with
// -fno-delete-null-pointer-checks no address compares with null at compile time.)
constexpr uint8_t oneLetterRow(uint8_t letter) {
    for (uint8_t i = 0; i < rowCount; ++i)
        if (commandRows[i].letter == letter && commandRows[i].second == blank) return i;
    return rowCount;
}

// The E form of a letter: its one-letter row with the arguments a column later, in extendedMode.
constexpr bool isExtendedForm(const CommandRow& r) {
    const uint8_t base = oneLetterRow(r.letter);
    if (r.second != 'E' || base == rowCount) return false;
    const CommandRow& b = commandRows[base];
    return b.handler == r.handler && (b.flags & wordFlag::startMask) == row::at2 &&
           r.flags == (b.flags | row::e);
}

constexpr bool isSpecial(const CommandRow& r) { return r.second != blank && !isExtendedForm(r); }

template <typename Test>
constexpr uint8_t countRows(Test test) {
    uint8_t n = 0;
    for (const CommandRow& r : commandRows)
        n += test(r) ? 1 : 0;
    return n;
}

// First letters beyond A to Z (and the rows for any letter) have a slot each after Z.
constexpr bool isOtherLetter(const CommandRow& r) {
    return r.second == blank && !isLetter(r.letter) && r.letter != anyLetter;
}

constexpr uint8_t specialCount = countRows(isSpecial);
constexpr uint8_t otherCount = countRows(isOtherLetter);
constexpr uint8_t slotCount = alphabet + otherCount + 1;  // the last: any other letter

// Packed: five bytes instead of eight. (Handlers cannot be numbered by the compiler: it cannot
// tell whether two external functions have different addresses.)
struct __attribute__((packed)) Entry {
    CommandHandler handler;
    uint8_t flags;
};
struct SpecialWord {
    uint8_t letter, second;
    Entry entry;
};

struct Tables {
    SpecialWord specials[specialCount];
    uint8_t otherLetters[otherCount];
    Entry slots[slotCount];
};

constexpr Tables build() {
    Tables t{};
    auto entryOf = [&](const CommandRow& r) {
        bool extendedForm = false;
        for (const CommandRow& c : commandRows)
            if (c.letter == r.letter && isExtendedForm(c)) extendedForm = true;
        return Entry{r.handler,
                     static_cast<uint8_t>(r.flags | (extendedForm ? wordFlag::hasExtendedForm : 0))};
    };
    uint8_t specials = 0, others = 0;
    for (const CommandRow& r : commandRows) {
        if (isSpecial(r)) t.specials[specials++] = {r.letter, r.second, entryOf(r)};
    }
    const Entry anyEntry = entryOf(commandRows[oneLetterRow(anyLetter)]);
    for (uint8_t slot = 0; slot < slotCount; ++slot)
        t.slots[slot] = anyEntry;
    for (const CommandRow& r : commandRows) {
        if (r.second != blank || r.letter == anyLetter) continue;
        if (isLetter(r.letter)) {
            t.slots[r.letter - 'A'] = entryOf(r);
        } else {
            t.otherLetters[others] = r.letter;
            t.slots[alphabet + others++] = entryOf(r);
        }
    }
    return t;
}

// Every row is a letter's word, its E form or a special word, and no word has two rows.
constexpr bool rowsAreSound() {
    for (uint8_t i = 0; i < rowCount; ++i) {
        for (uint8_t k = 0; k < i; ++k)
            if (commandRows[k].letter == commandRows[i].letter &&
                commandRows[k].second == commandRows[i].second)
                return false;
        if ((commandRows[i].flags & wordFlag::hasExtendedForm) != 0) return false;
    }
    return oneLetterRow(anyLetter) != rowCount;
}
static_assert(rowsAreSound());

constexpr Tables tables = build();

constexpr uint8_t slotOf(uint8_t letter) {
    uint8_t slot = static_cast<uint8_t>(letter - 'A');
    if (slot < alphabet) return slot;
    for (slot = 0; slot < otherCount && tables.otherLetters[slot] != letter; ++slot) {
    }
    return static_cast<uint8_t>(alphabet + slot);
}

constexpr Dispatch lookUp(uint8_t letter, uint8_t second) {
    for (const SpecialWord& s : tables.specials)
        if (s.letter == letter && s.second == second) return {s.entry.flags, s.entry.handler};
    Entry entry = tables.slots[slotOf(letter)];
    if (second == 'E' && (entry.flags & wordFlag::hasExtendedForm)) entry.flags |= row::e;
    return {entry.flags, entry.handler};
}

// The dispatch form finds what the rows give, for every word.
constexpr bool findsEveryRow() {
    constexpr uint8_t seconds[] = {blank, 'E', 'C', 'P', 'R', 'V', 'X', 0xFF};
    for (unsigned letter = 0; letter < 256; ++letter) {
        for (uint8_t second : seconds) {
            const CommandRow& r = rowOf(static_cast<uint8_t>(letter), second);
            const Dispatch entry = lookUp(static_cast<uint8_t>(letter), second);
            if (entry.handler != r.handler || (entry.flags & ~wordFlag::hasExtendedForm) != r.flags)
                return false;
        }
    }
    return true;
}
static_assert(findsEveryRow());

}  // namespace

Dispatch findCommand(uint8_t letter, uint8_t second) { return lookUp(letter, second); }

}  // namespace vok
