// The differential tier: each case of cases_*.cpp and product_cases.cpp runs as the host built
// it and as the 8086 build's pipeline translated it (in Unicorn), on the same arguments; the
// results must agree to the bit, a byte or bool result zero- or sign-extended to the word as
// the MSP430 calling convention returns it.
#include <gtest/gtest.h>

#include <cstring>
#include <iomanip>
#include <limits>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "case_platform.h"
#include "cases.h"
#include "core/context.h"
#include "core/parser.h"
#include "emulator.h"
#include "product_cases.h"
#include "vok/commands.h"

namespace {

using translation::CallResult;
using translation::Emulator;

// The images of the case groups (one image a source of cases), each in its own emulator.
class Images {
public:
    // The macro holds the image paths, separated by commas. An emulator that did not load stays in
    // the list, so that missing() can report its error.
    Images() {
        std::stringstream list(TRANSLATION_CASE_IMAGES);
        for (std::string path; std::getline(list, path, ',');)
            images_.push_back(std::make_unique<Emulator>(path));
    }
    // The emulator whose image holds the function, or null.
    Emulator* find(const std::string& function) {
        // The images are searched in list order and the first that holds the name wins, so a
        // function should stand in one image only. The pointer is borrowed and stays good as long
        // as this object lives.
        for (auto& image : images_)
            if (image->loaded() && image->has(function)) return image.get();
        return nullptr;
    }
    // Why a function is in no image: the images that did not load.
    std::string missing(const std::string& function) const {
        // If all images loaded, the text is this line alone: the name is then absent from the
        // images, and no load error explains it.
        std::string why = function + " is in no 8086 image";
        for (const auto& image : images_)
            if (!image->loaded()) why += "\n  " + image->error();
        return why;
    }

private:
    // Held by pointer, so an Emulator keeps its address while the vector grows.
    std::vector<std::unique_ptr<Emulator>> images_;
};

// Built at the first call and shared by all tests from then on, so an image is loaded once and not
// again for each test. It also means that a test works on the emulators that the tests before it
// have used.
Images& images() {
    static Images instance;
    return instance;
}

// The emulator of a function; null, and a failure (reported once a test and function), when
// no image holds it.
Emulator* emulatorOf(const std::string& function) {
    Emulator* e = images().find(function);
    static std::set<std::string> reported;
    // insert().second is true just the first time a key is seen, so a test that asks for the same
    // function again adds no second failure. current_test_info() is null outside a running test,
    // so this must be called from within one.
    if (!e &&
        reported.insert(::testing::UnitTest::GetInstance()->current_test_info()->name() + function).second)
        ADD_FAILURE() << images().missing(function);
    return e;
}

// The words of an argument list as the MSP430 EABI places them: r12 to r15 in order, a 32-bit
// value in two of them; a 32-bit value with one register left takes it for its low word and
// the stack for its high word; from the first word on the stack on, everything goes there.
struct Words {
    // For args_split(1, 2, 3, 0x12345678, 5) the registers become 1, 2, 3, 0x5678 and the stack
    // 0x1234, 5, in the order in which they were added.
    std::vector<uint16_t> registers, stack;
    bool onStack = false;

    // count is 1 or 2 words, as wordsOf gives it, and the low word goes first. Values must be
    // added in argument order, since each one's place depends on those before it.
    void add(uint32_t value, int count) {
        if (!onStack && registers.size() + count <= 4) {
            for (int i = 0; i < count; ++i)
                registers.push_back(uint16_t(value >> (16 * i)));
            return;
        }
        int i = 0;
        // The split case: the low word takes the last register, and i = 1 makes the loop below
        // push the high word alone. In the other cases i stays 0 and the whole value goes on the
        // stack.
        if (!onStack && count == 2 && registers.size() == 3) registers.push_back(uint16_t(value)), i = 1;
        onStack = true;
        for (; i < count; ++i)
            stack.push_back(uint16_t(value >> (16 * i)));
    }
};

// A value as the convention carries it in a register: bool and bytes widened by their sign.
template <typename T>
uint32_t carried(T value) {
    // Pointer arguments for the translated code are 16-bit segment addresses dressed as host
    // pointers, so cutting them to a word loses nothing. A real host address would lose its upper
    // bits here.
    if constexpr (std::is_pointer_v<T>) {
        return uint16_t(reinterpret_cast<uintptr_t>(value));
    } else if constexpr (sizeof(T) <= 2) {
        // The way through int32_t widens by the sign of T, and the cut to 16 bits clears the rest:
        // int8_t -1 becomes 0xFFFF, uint8_t 0xFF becomes 0x00FF, true becomes 1. Host results go
        // through here too, which makes them comparable with a register.
        return uint16_t(static_cast<int32_t>(value));
    } else {
        return static_cast<uint32_t>(value);
    }
}
template <typename T>
constexpr int wordsOf() {
    // A host pointer is wider than two bytes but takes one word in the translated code, hence the
    // exception.
    return sizeof(T) > 2 && !std::is_pointer_v<T> ? 2 : 1;
}

// The words follow from the C++ type of each argument, so callers must pass the exact parameter
// types. A plain 16 is an int on the host and would take two words, which is why calls write
// uint16_t(16). The fold adds the arguments from left to right, as the placement rule needs.
template <typename... A>
Words wordsFor(A... args) {
    Words w;
    (w.add(carried(args), wordsOf<A>()), ...);
    return w;
}

// A two-word result is read with value32(), anything narrower from ax alone. R cannot be void, as
// sizeof needs a complete type, so functions without a result are run with void* and their value
// is ignored.
template <typename T>
uint32_t resultOf(const CallResult& r) {
    return wordsOf<T>() == 2 ? r.value32() : r.ax;
}

template <typename... A>
std::string show(A... args) {
    std::ostringstream text;
    // The values are shown as they are carried, so an int8_t of -1 appears as 0xffff and a pointer
    // as its segment address.
    text << std::hex;
    const char* separator = "";
    ((text << separator << "0x" << carried(args), separator = ", "), ...);
    return text.str();
}

// Calls the translated function once; a broken convention is a failure of its own.
template <typename R, typename... A>
uint32_t run(Emulator& emulator, const std::string& name, A... args) {
    Words w = wordsFor(args...);
    CallResult r = emulator.call(name, w.registers, w.stack);
    // The result is still returned after such a failure, so the caller's own comparison goes on
    // and may add a second failure for the same call.
    if (!r.error.empty()) ADD_FAILURE() << name << "(" << show(args...) << "): " << r.error;
    return resultOf<R>(r);
}

// Every input on the host and translated; the first few differences reported.
template <typename R, typename... A>
void expectSame(const std::string& name, R (*host)(A...), const std::vector<std::tuple<A...>>& inputs) {
    Emulator* emulator = emulatorOf(name);
    // emulatorOf has reported the missing function already; returning here keeps the other cases
    // of the test running.
    if (!emulator) return;
    int differences = 0;
    for (const auto& input : inputs) {
        // Host and translated code are called once each for an input, in the order of the list.
        // global_update relies on that, since its result depends on the calls before it.
        uint32_t expected = std::apply([&](A... args) { return carried(host(args...)); }, input);
        uint32_t got = std::apply([&](A... args) { return run<R>(*emulator, name, args...); }, input);
        // The counter moves on a mismatch only, and the first four are shown in full. A broken
        // case with hundreds of inputs thus gives four messages and, below, one total.
        if (got != expected && ++differences <= 4) {
            ADD_FAILURE() << name << "(" << std::apply([](A... args) { return show(args...); }, input)
                          << "): host " << std::hex << expected << ", 8086 " << got;
        }
    }
    if (differences > 4) ADD_FAILURE() << name << ": " << differences << " differences in all";
}
// The function's name serves twice: as text to find it in the images and as the host function to
// call. The text matches because the cases have C linkage and so no mangled names.
#define EXPECT_SAME(function, inputs) expectSame(#function, function, inputs)

// The edge values of each type, and inputs built from them.
template <typename T>
std::vector<T> edges() {
    // One list of bit patterns serves both signs: the cast to T makes 0x80 an int8_t of -128 and
    // 0xFF one of -1. The values sit around zero, the sign change and the wrap, and in the wider
    // types also around the byte and word borders.
    std::vector<uint32_t> raw;
    if constexpr (sizeof(T) == 1) {
        raw = {0, 1, 2, 7, 0x7E, 0x7F, 0x80, 0x81, 0xFE, 0xFF};
    } else if constexpr (sizeof(T) == 2) {
        raw = {0, 1, 2, 7, 0x7F, 0x80, 0xFF, 0x100, 0x1234, 0x7FFF, 0x8000, 0x8001, 0xFFFE, 0xFFFF};
    } else {
        raw = {0,          1,          2,          0x7F,       0x80,       0xFF,
               0x7FFF,     0x8000,     0xFFFF,     0x10000,    0x10001,    0x12345678,
               0x7FFFFFFF, 0x80000000, 0x80000001, 0xFFFF0000, 0xFFFFFFFE, 0xFFFFFFFF};
    }
    std::vector<T> values;
    for (uint32_t v : raw)
        values.push_back(static_cast<T>(v));
    return values;
}
template <typename T>
std::vector<std::tuple<T>> singles() {
    std::vector<std::tuple<T>> all;
    for (T a : edges<T>())
        all.emplace_back(a);
    return all;
}
template <typename T>
std::vector<std::tuple<T, T>> pairs() {
    // The full product, both orders and equal operands included: 100 pairs for bytes, 196 for 16
    // bits, 324 for 32 bits. A value added to edges() therefore adds many calls.
    std::vector<std::tuple<T, T>> all;
    for (T a : edges<T>())
        for (T b : edges<T>())
            all.emplace_back(a, b);
    return all;
}
// Divisions: no division by 0, none of the most negative value by -1 (undefined in C++), and
// random operands of every magnitude on both sides of the 16-bit edge.
template <typename T>
std::vector<std::tuple<T, T>> divisions() {
    std::vector<std::tuple<T, T>> all;
    auto allowed = [](T a, T b) {
        if (b == 0) return false;
        // The quotient of these two would be one more than T can hold. For int32_t that overflows
        // on the host as well, so the pair must go before either side divides.
        if constexpr (std::is_signed_v<T>) return !(a == std::numeric_limits<T>::min() && b == T(-1));
        return true;
    };
    for (auto [a, b] : pairs<T>())
        if (allowed(a, b)) all.emplace_back(a, b);
    // The fixed seed gives the same operands in every run, so a failure can be repeated.
    std::mt19937 random(27);
    for (int i = 0; i < 300; ++i) {
        // For a 32-bit T the shift is 0 to 31 and spreads the operands over all lengths: a shift
        // of 20 leaves at most 12 bits, a shift of 3 up to 29. Pairs that are not allowed are
        // dropped, so fewer than 300 may be added.
        T a = static_cast<T>(random() >> (random() % (8 * sizeof(T))));
        T b = static_cast<T>(random() >> (random() % (8 * sizeof(T))));
        if (allowed(a, b)) all.emplace_back(a, b);
    }
    return all;
}
template <typename T>
std::vector<std::tuple<T, uint8_t>> shiftCounts() {
    // Counts run from 0 to one below the width of T, since a shift by the full width of the
    // promoted operand is undefined in C++. A count of 0, where a shift loop must not run at all,
    // is included.
    std::vector<std::tuple<T, uint8_t>> all;
    for (T a : edges<T>())
        for (uint8_t n = 0; n < 8 * sizeof(T); ++n)
            all.emplace_back(a, n);
    return all;
}
template <typename T>
std::vector<std::tuple<T, T, uint16_t>> branches() {
    // x is 0x1000 plus the number of inputs so far, so it differs from input to input. A result
    // that belongs to another call, or comes from the wrong branch, does not match by chance.
    std::vector<std::tuple<T, T, uint16_t>> all;
    for (auto [a, b] : pairs<T>())
        all.emplace_back(a, b, uint16_t(0x1000 + all.size()));
    return all;
}

TEST(Translation, Comparisons) {
// Each relation is tested twice: cmp_ must produce the bool as a value, br_ must take the right
// branch on it.
#define RELATION(T, t, name)                   \
    EXPECT_SAME(cmp_##name##_##t, pairs<T>()); \
    EXPECT_SAME(br_##name##_##t, branches<T>());
#define COMPARE(T, t, U) \
    RELATION(T, t, lt)   \
    RELATION(T, t, le) RELATION(T, t, gt) RELATION(T, t, ge) RELATION(T, t, eq) RELATION(T, t, ne)
    CASE_TYPES(COMPARE)
#undef COMPARE
#undef RELATION
    Emulator* e = emulatorOf("count_differences");
    if (!e) return;
    // The arrays differ at the odd indexes 1, 3, 5 and 7, so the count rises by one at every
    // second n and ends at 4. The pair 0xFF and 0x7F differs in bit 7 alone.
    const uint8_t a[] = {1, 2, 3, 4, 0x80, 0xFF, 0, 9}, b[] = {1, 0, 3, 5, 0x80, 0x7F, 0, 8};
    e->write(translation::bufferArea, a, sizeof a);
    // b lies directly behind the 8 bytes of a, which is why the calls below pass at + 8.
    e->write(translation::bufferArea + 8, b, sizeof b);
    // A segment address in the shape of a pointer, so that run() sees the parameter's type. It
    // must not be dereferenced on the host, where the call gets the real arrays instead.
    const uint8_t* at = reinterpret_cast<const uint8_t*>(uintptr_t(translation::bufferArea));
    for (uint16_t n = 0; n <= 8; ++n)
        EXPECT_EQ(run<uint16_t>(*e, "count_differences", at, at + 8, n), count_differences(a, b, n)) << n;
}

TEST(Translation, ComparisonsWithConstants) {
    EXPECT_SAME(k_u16_lt_8000, singles<uint16_t>());
    EXPECT_SAME(k_i16_lt_0, singles<int16_t>());
    EXPECT_SAME(k_i16_gt_0, singles<int16_t>());
    EXPECT_SAME(k_u16_eq_0, singles<uint16_t>());
    // The outer parentheses keep the commas of the list from splitting the macro's arguments. The
    // edge values have none next to 100, so 99, 100 and 101 are given by hand.
    EXPECT_SAME(k_u16_ge_100,
                (std::vector<std::tuple<uint16_t>>{{0}, {99}, {100}, {101}, {0xFFFF}, {0x8000}}));
    EXPECT_SAME(k_u8_lt_80, singles<uint8_t>());
    EXPECT_SAME(k_i8_ge_m1, singles<int8_t>());
    EXPECT_SAME(k_u32_ge_10000, singles<uint32_t>());
    EXPECT_SAME(k_i32_lt_0, singles<int32_t>());
    // One value on each side of -70000 and the value itself. The constant does not fit in 16 bits,
    // so both words take part in the comparison.
    EXPECT_SAME(k_i32_le_m70000, (std::vector<std::tuple<int32_t>>{
                                     {-70001}, {-70000}, {-69999}, {0}, {-1}, {INT32_MIN}, {INT32_MAX}}));
    // 0x12345679 differs from the constant in the low word alone and 0x12355678 in the high word
    // alone, so a translation that checks just one of them fails.
    EXPECT_SAME(k_u32_eq_12345678,
                (std::vector<std::tuple<uint32_t>>{{0x12345678}, {0x12345679}, {0x12355678}, {0}}));
    EXPECT_SAME(k_u32_gt_ffff, singles<uint32_t>());
}

TEST(Translation, ArithmeticAndCarries) {
// These operations are defined for all operands, so they get the full product of edge values;
// division has inputs of its own in another test.
#define OPERATIONS(T, t, U)             \
    EXPECT_SAME(add_##t, pairs<T>());   \
    EXPECT_SAME(sub_##t, pairs<T>());   \
    EXPECT_SAME(and_##t, pairs<T>());   \
    EXPECT_SAME(or_##t, pairs<T>());    \
    EXPECT_SAME(xor_##t, pairs<T>());   \
    EXPECT_SAME(not_##t, singles<T>()); \
    EXPECT_SAME(neg_##t, singles<T>());
    CASE_TYPES(OPERATIONS)
#undef OPERATIONS
    EXPECT_SAME(carry_add16, pairs<uint16_t>());
    EXPECT_SAME(borrow_sub16, pairs<uint16_t>());
    // The operands differ in width, which pairs() cannot build. 0xFFFF + 1 and 0xFFFFFFFF + 1 are
    // among the sums, so a carry out of the low word and out of the high word both occur.
    std::vector<std::tuple<uint32_t, uint16_t>> wideNarrow;
    for (uint32_t a : edges<uint32_t>())
        for (uint16_t b : edges<uint16_t>())
            wideNarrow.emplace_back(a, b);
    EXPECT_SAME(add32_16, wideNarrow);
    EXPECT_SAME(inc32, singles<uint32_t>());
    EXPECT_SAME(dec32, singles<uint32_t>());
    EXPECT_SAME(avg_u16, pairs<uint16_t>());
    EXPECT_SAME(min_u16, pairs<uint16_t>());
    EXPECT_SAME(max_i16, pairs<int16_t>());
    EXPECT_SAME(abs_i16, singles<int16_t>());
    EXPECT_SAME(clamp_u32, singles<uint32_t>());
}

TEST(Translation, Shifts) {
// The count arrives as an argument here, so the translated code cannot know it; the CONSTANT cases
// below have it fixed in the function itself.
#define VARIABLE(T, t, U)                     \
    EXPECT_SAME(shl_v_##t, shiftCounts<T>()); \
    EXPECT_SAME(shr_v_##t, shiftCounts<T>());
    CASE_TYPES(VARIABLE)
#undef VARIABLE
#define CONSTANT(T, t, k)                     \
    EXPECT_SAME(shl_##k##_##t, singles<T>()); \
    EXPECT_SAME(shr_##k##_##t, singles<T>());
#define CONSTANT8(k) CONSTANT(uint8_t, u8, k) CONSTANT(int8_t, i8, k)
#define CONSTANT16(k) CONSTANT(uint16_t, u16, k) CONSTANT(int16_t, i16, k)
#define CONSTANT32(k) CONSTANT(uint32_t, u32, k) CONSTANT(int32_t, i32, k)
    CASE_SHIFTS8(CONSTANT8)
    CASE_SHIFTS16(CONSTANT16)
    CASE_SHIFTS32(CONSTANT32)
#define ROTATE(k) EXPECT_SAME(rol_##k##_u16, singles<uint16_t>());
    CASE_ROTATES16(ROTATE)
#undef ROTATE
#undef CONSTANT8
#undef CONSTANT16
#undef CONSTANT32
#undef CONSTANT
}

TEST(Translation, MultiplicationAndDivision) {
// Multiplication may take any pair, but div and rem get divisions(), without the operands for
// which C++ defines no result.
#define MULDIV(T, t, U)                   \
    EXPECT_SAME(mul_##t, pairs<T>());     \
    EXPECT_SAME(div_##t, divisions<T>()); \
    EXPECT_SAME(rem_##t, divisions<T>());
    CASE_TYPES(MULDIV)
#undef MULDIV
    EXPECT_SAME(mul16x16, pairs<uint16_t>());
    EXPECT_SAME(muls16x16, pairs<int16_t>());
    EXPECT_SAME(div10_u16, singles<uint16_t>());
    EXPECT_SAME(div10_u32, singles<uint32_t>());
    EXPECT_SAME(rem10_u32, singles<uint32_t>());
    EXPECT_SAME(div7_i16, singles<int16_t>());
}

TEST(Translation, ByteOperations) {
    EXPECT_SAME(byte_add_widen, pairs<uint8_t>());
    EXPECT_SAME(byte_sub_widen, pairs<uint8_t>());
    EXPECT_SAME(high_byte, singles<uint16_t>());
    EXPECT_SAME(low_byte_sum, pairs<uint16_t>());
    EXPECT_SAME(swap_bytes, singles<uint16_t>());
    EXPECT_SAME(pack_bytes, pairs<uint8_t>());
    // With one byte as input all 256 values can be tried, so the limits of the letter and digit
    // ranges need no choice by hand.
    std::vector<std::tuple<uint8_t>> everyByte;
    for (int c = 0; c < 256; ++c)
        everyByte.emplace_back(uint8_t(c));
    EXPECT_SAME(sign_extend8, everyByte);
    EXPECT_SAME(to_upper, everyByte);
    EXPECT_SAME(digit_value, everyByte);
    EXPECT_SAME(byte_rotate, everyByte);
    EXPECT_SAME(bit_count, singles<uint16_t>());
    // 0x80 stands beside 1 because any nonzero selector must pick the high byte, also one with
    // just its sign bit set.
    std::vector<std::tuple<uint16_t, uint8_t>> which;
    for (uint16_t a : edges<uint16_t>())
        for (uint8_t w : {0, 1, 0x80})
            which.emplace_back(a, w);
    EXPECT_SAME(byte_of_word, which);
}

TEST(Translation, SwitchesAndLoops) {
    std::vector<std::tuple<uint16_t>> values;
    // 0 to 11 reach every case of dense_switch, and 12 and 13 lie just past its end, where a jump
    // table without a range check would read on. The large values do the same far outside and hit
    // the cases of sparse_switch.
    for (uint16_t a : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 300, 0x7FFF, 0x8000, 0xFFFF})
        values.emplace_back(a);
    EXPECT_SAME(dense_switch, values);
    EXPECT_SAME(sparse_switch, values);
    std::vector<std::tuple<uint8_t, uint16_t, uint16_t>> operations;
    // '?', 0 and 0xFF have no case and must reach the default. The element type is spelled out
    // because the list mixes char and int, from which none can be deduced.
    for (uint8_t op :
         std::initializer_list<uint8_t>{'+', '-', '*', '/', '!', '&', '#', '^', '~', '=', '?', 0, 0xFF})
        for (auto [a, b] :
             std::vector<std::pair<uint16_t, uint16_t>>{{10, 3}, {3, 10}, {65535, 65535}, {7, 0}, {5, 5}})
            operations.emplace_back(op, a, b);
    EXPECT_SAME(op_switch, operations);
    // From i = 256 on the square no longer fits in 16 bits, so 300 and 1000 check that product and
    // sum wrap alike on both sides.
    EXPECT_SAME(loop_sum, (std::vector<std::tuple<uint16_t>>{{0}, {1}, {2}, {10}, {300}, {1000}}));
    // 0 and 1 skip the loop; 27 needs 111 steps although it is small, and 65535 leaves 16 bits at
    // its first step.
    EXPECT_SAME(collatz_steps,
                (std::vector<std::tuple<uint16_t>>{{0}, {1}, {7}, {27}, {97}, {871}, {65535}}));
}

TEST(Translation, ManyArguments) {
    EXPECT_SAME(args5, (std::vector<std::tuple<uint16_t, uint16_t, uint16_t, uint16_t, uint16_t>>{
                           {1, 2, 3, 4, 5}, {0xFFFF, 0x8000, 0x7FFF, 0, 0x1234}}));
    using Eight = std::tuple<uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t>;
    // Eight different small values show a swapped argument, and the second set brings the wrap and
    // the sign bits into the sum.
    EXPECT_SAME(args8, (std::vector<Eight>{{1, 2, 3, 4, 5, 6, 7, 8},
                                           {0xFFFF, 0x8000, 0x7FFF, 0, 0x1234, 9, 0xFF, 3}}));
    // The two halves of 0x12345678 differ, so a split value put together in the wrong order shows.
    EXPECT_SAME(args_split, (std::vector<std::tuple<uint16_t, uint16_t, uint16_t, uint32_t, uint16_t>>{
                                {1, 2, 3, 0x12345678, 5}, {0xFFFF, 0, 0x8000, 0xFFFFFFFF, 0x7FFF}}));
    EXPECT_SAME(args_wide, (std::vector<std::tuple<uint32_t, uint32_t, uint32_t, uint8_t>>{
                               {0x12345678, 0x9ABCDEF0, 0x0F0F0F0F, 0x80}, {0, 1, 0xFFFFFFFF, 0xFF}}));
    EXPECT_SAME(args_mixed, (std::vector<std::tuple<uint16_t, uint32_t, uint32_t, uint16_t>>{
                                {7, 0x80000000, 0x12345678, 0xFFFF}, {0, 0xFFFFFFFF, 8, 1}}));
    EXPECT_SAME(call_args8, singles<uint16_t>());
}

TEST(Translation, RecursionAndRegisterPressure) {
    EXPECT_SAME(fib, (std::vector<std::tuple<uint16_t>>{{0}, {1}, {2}, {10}, {18}}));
    // 46368 and 28657 are neighbours in the Fibonacci sequence, which makes each remainder the
    // next smaller member and the recursion as deep as it gets for numbers of that size. {0, 0}
    // and {7, 0} end at once.
    EXPECT_SAME(gcd, (std::vector<std::tuple<uint16_t, uint16_t>>{
                         {0, 0}, {12, 18}, {65535, 255}, {46368, 28657}, {7, 0}}));
    // 12 gives the last product that fits in 32 bits; 13 and 20 wrap.
    EXPECT_SAME(factorial, (std::vector<std::tuple<uint16_t>>{{0}, {1}, {5}, {12}, {13}, {20}}));
    // 30 nests 31 frames, each with its own array, so the emulated stack must have room for them.
    // {0, 1} makes no inner call.
    EXPECT_SAME(frame_recursion,
                (std::vector<std::tuple<uint16_t, uint16_t>>{{0, 1}, {1, 2}, {8, 0xFFFF}, {30, 0x1234}}));
    // The third and fourth arguments are computed from the first two, which keeps this at 196
    // inputs; a full product of four edge values would be 38416.
    std::vector<std::tuple<uint16_t, uint16_t, uint16_t, uint16_t>> fours;
    for (auto [a, b] : pairs<uint16_t>())
        fours.emplace_back(a, b, uint16_t(a ^ 0x5555), uint16_t(b + 77));
    EXPECT_SAME(pressure, fours);
    std::vector<std::tuple<uint16_t, uint16_t, uint16_t>> threes;
    for (auto [a, b] : pairs<uint16_t>())
        threes.emplace_back(a, b, uint16_t(a * 3 + b));
    EXPECT_SAME(pressure_calls, threes);
    EXPECT_SAME(global_update, singles<uint16_t>());  // its state advances alike on both sides
}

// Memory cases: the same bytes in a host buffer and in the segment's buffer area; after the
// call both buffers and both results must be the same.
class Buffers {
public:
    // Every Buffers writes to the same area of the segment, so a new one overwrites the last.
    // Finish the calls and checks of one before making the next on the same emulator.
    Buffers(Emulator& emulator, std::vector<uint8_t> bytes) : emulator_(emulator), host_(std::move(bytes)) {
        emulator_.write(translation::bufferArea, host_.data(), host_.size());
    }
    uint8_t* host(size_t offset = 0) { return host_.data() + offset; }
    // The buffer's address in the segment, as the translated code gets a pointer.
    template <typename T = uint8_t>
    T* at(size_t offset = 0) const {
        // For arguments of run() only; on the host this address means nothing, and host() gives
        // the pointer to use there.
        return reinterpret_cast<T*>(uintptr_t(translation::bufferArea + offset));
    }
    void expectSame(const std::string& what) {
        // The whole buffer is compared, not just the range that a call should write, so a byte
        // changed before or behind that range is found as well.
        EXPECT_EQ(emulator_.read(translation::bufferArea, host_.size()), host_) << what;
    }

private:
    // Borrowed, so the emulator must outlive the buffer; those from emulatorOf do, as images()
    // holds them to the end.
    Emulator& emulator_;
    std::vector<uint8_t> host_;
};

std::vector<uint8_t> pattern(size_t size, uint8_t seed) {
    // Neighbouring bytes differ by 37 or 38 modulo 256: seed 3 starts 3, 40, 77. A copy that is
    // off by one place therefore cannot look right.
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(seed + i * 37 + (i >> 3));
    return bytes;
}

// host is the finished result of the host's call, not a function, and its type R also decides how
// many words run() reads back. An int16_t of -1 is thus compared as 0xFFFF on both sides.
template <typename R, typename... A>
uint32_t hostAndRun(Emulator& emulator, const std::string& name, R host, A... emulated) {
    uint32_t got = run<R>(emulator, name, emulated...);
    EXPECT_EQ(got, carried(host)) << name << "(" << show(emulated...) << ")";
    return got;
}

TEST(Translation, MemoryOperations) {
    Emulator* found = emulatorOf("move_bytes");
    if (!found) return;
    Emulator& e = *found;
    for (uint16_t n : {0, 1, 2, 3, 17, 64}) {
        // The first two pairs lie apart even at 64 bytes. {10, 13} and {13, 10} overlap from 17
        // bytes on, in opposite directions, so a move that copies in one fixed direction spoils
        // one of them. In {5, 5} source and target are the same.
        for (auto [to, from] :
             std::vector<std::pair<uint16_t, uint16_t>>{{0, 80}, {80, 0}, {10, 13}, {13, 10}, {5, 5}}) {
            Buffers b(e, pattern(160, uint8_t(n + to)));
            move_bytes(b.host(to), b.host(from), n);
            run<void*>(e, "move_bytes", b.at(to), b.at(from), n);
            b.expectSame("move_bytes " + std::to_string(to) + " " + std::to_string(from) + " " +
                         std::to_string(n));
            // memcpy is defined for ranges that do not overlap, so copy_bytes runs only where the
            // two are apart or just touch. b has been checked by now, so c may take over the
            // buffer area.
            if (to + n <= from || from + n <= to) {
                Buffers c(e, pattern(160, uint8_t(n)));
                copy_bytes(c.host(to), c.host(from), n);
                run<void*>(e, "copy_bytes", c.at(to), c.at(from), n);
                c.expectSame("copy_bytes");
            }
        }
        // The start at 7 is odd, and 7 + 64 stays below 80, so there are untouched bytes on both
        // sides that expectSame checks too.
        Buffers f(e, pattern(80, 3));
        fill_bytes(f.host(7), n, 0xA5);
        run<void*>(e, "fill_bytes", f.at(7), n, uint8_t(0xA5));
        f.expectSame("fill_bytes");
        Buffers r(e, pattern(80, 9));
        reverse_bytes(r.host(1), n);
        run<void*>(e, "reverse_bytes", r.at(1), n);
        r.expectSame("reverse_bytes");
    }
    for (uint16_t n : {0, 1, 5, 32}) {
        // -1 leaves the halves equal; otherwise it is the index of the byte that differs. A
        // difference at 31 counts for n = 32 alone, so the shorter comparisons must still report
        // equality.
        for (int change : {-1, 0, 4, 31}) {
            std::vector<uint8_t> bytes = pattern(64, 1);
            std::memcpy(bytes.data() + 32, bytes.data(), 32);
            // The odd index 31 gets its sign bit flipped, which gives the wrong order if the bytes
            // are compared as signed. The even ones change in the lowest bit.
            if (change >= 0) bytes[32 + change] = uint8_t(bytes[change] ^ (change & 1 ? 0x80 : 0x01));
            Buffers b(e, bytes);
            hostAndRun(e, "compare_bytes", compare_bytes(b.host(), b.host(32), n), b.at(), b.at(32), n);
            // The same halves in the other order, so a difference shows once as -1 and once as 1.
            hostAndRun(e, "compare_bytes", compare_bytes(b.host(32), b.host(), n), b.at(32), b.at(), n);
        }
    }
    // sum_words does not write, so one buffer serves all four lengths. Host and 8086 read the same
    // bytes as words, which agrees only if the host is little-endian too.
    Buffers words(e, pattern(64, 200));
    for (uint16_t n : {0, 1, 7, 32})
        hostAndRun(e, "sum_words", sum_words(reinterpret_cast<uint16_t*>(words.host()), n),
                   words.at<uint16_t>(), n);
    // One word is rotated by a single place, a nibble, a whole byte and almost all the way round;
    // each k starts from fresh bytes, as the call changes them.
    for (uint8_t k : {1, 4, 8, 15}) {
        Buffers shifted(e, pattern(32, k));
        shift_buffer(reinterpret_cast<uint16_t*>(shifted.host()), 16, k);
        run<void*>(e, "shift_buffer", shifted.at<uint16_t>(), uint16_t(16), k);
        shifted.expectSame("shift_buffer " + std::to_string(k));
    }
    for (const char* text : {"", "a", "Hello, World! zz{", "\xE4\x84 abc"}) {
        // The + 1 takes the NUL along, without which both loops would run past the text. The empty
        // string makes a buffer of one byte.
        std::vector<uint8_t> bytes(text, text + std::strlen(text) + 1);
        Buffers s(e, bytes);
        hostAndRun(e, "string_length", string_length(s.host()), s.at());
        // string_length has been compared before this, while both buffers still held the same
        // text; from here the host's copy changes first and the 8086's follows. '{' comes right
        // after 'z' and must stay.
        upper_string(s.host());
        run<void*>(e, "upper_string", s.at());
        s.expectSame(std::string("upper_string ") + text);
    }
    for (uint16_t v : {0, 1, 0x1234, 0xFFFF}) {
        // The size is that of the host's CaseRecord, so both builds must lay out the fields alike.
        // The pattern also fills bytes that record_write may leave alone, and these are compared
        // as well.
        Buffers rec(e, pattern(sizeof(CaseRecord), uint8_t(v)));
        record_write(reinterpret_cast<CaseRecord*>(rec.host()), v);
        run<void*>(e, "record_write", rec.at<CaseRecord>(), v);
        rec.expectSame("record_write " + std::to_string(v));
        // This reads the record just written, so it comes after the check that both sides wrote
        // the same bytes.
        hostAndRun(e, "record_sum", record_sum(reinterpret_cast<CaseRecord*>(rec.host())),
                   rec.at<CaseRecord>());
    }
    for (uint32_t v : {0u, 1u, 0xFFFFu, 0x10000u, 0xFFFFFFFFu}) {
        // The first four bytes are 0x8000FFFF as a little-endian word pair. Adding 1 must carry
        // into the high word and give 0x80010000; the fifth byte shows a write past the value.
        Buffers sum(e, {0xFF, 0xFF, 0x00, 0x80, 0});
        add32_memory(reinterpret_cast<uint32_t*>(sum.host()), v);
        run<void*>(e, "add32_memory", sum.at<uint32_t>(), v);
        sum.expectSame("add32_memory");
    }
}

// The product's functions: the bytes each case writes, host against 8086.
uint8_t flagsOf(const std::string& tail) {
    // tail[0] is the blank before the command, tail[1] its letter, so a tail needs at least two
    // characters. An 'E' right behind the letter picks another row: " CE" looks up 'C' with 'E',
    // while " C " looks up 'C' with a blank.
    uint8_t letter = uint8_t(tail[1]), second = tail.size() > 2 ? uint8_t(tail[2]) : vok::blank;
    return vok::rowOf(letter, second == 'E' ? 'E' : vok::blank).flags;
}

std::string hexBytes(const uint8_t* bytes, size_t count) {
    std::ostringstream text;
    // The cast to int prints a number; a uint8_t on its own would go out as a character.
    for (size_t i = 0; i < count; ++i)
        text << std::hex << std::setw(2) << std::setfill('0') << int(bytes[i]) << ' ';
    return text.str();
}

// The output area must hold the longest result of any case: both sides write into it without being
// told its size.
constexpr size_t outputSize = 300;

// Runs one product case on both sides: the tail as NUL-ended text in the buffer area, the
// output behind it; hostCall and the emulated arguments name the same call.
template <typename HostCall, typename... A>
void expectSameOutput(const std::string& name, const std::string& tail, HostCall hostCall, A... emulated) {
    const std::string call = name + "(\"" + tail + "\", " + show(emulated...) + ")";
    std::vector<uint8_t> text(tail.begin(), tail.end());
    text.push_back(0);
    // 0xEE marks bytes that were not written. The 8086's output area gets the same filler, so the
    // two can be compared to their full length.
    std::vector<uint8_t> hostOut(outputSize, 0xEE);
    uint16_t hostCount = hostCall(text.data(), hostOut.data());
    std::vector<uint8_t> area(text);
    area.resize(text.size() + outputSize, 0xEE);
    Emulator* emulator = emulatorOf(name);
    if (!emulator) return;
    // Text and output area go over in one write. The output starts at text.size(), which counts
    // the NUL, and outAt must give that same address.
    emulator->write(translation::bufferArea, area.data(), area.size());
    uint16_t count = uint16_t(run<uint16_t>(*emulator, name, emulated...));
    std::vector<uint8_t> out = emulator->read(uint16_t(translation::bufferArea + text.size()), outputSize);
    // First the bytes each side says it wrote, so a wrong count shows as a longer or shorter line.
    // The second check covers the whole area and finds writes beyond the count.
    EXPECT_EQ(hexBytes(out.data(), count), hexBytes(hostOut.data(), hostCount)) << call;
    EXPECT_EQ(hexBytes(out.data(), outputSize), hexBytes(hostOut.data(), outputSize)) << call;
}
uint8_t* textAt() { return reinterpret_cast<uint8_t*>(uintptr_t(translation::bufferArea)); }
// The + 1 skips the NUL that expectSameOutput puts behind the tail.
uint8_t* outAt(const std::string& tail) {
    return reinterpret_cast<uint8_t*>(uintptr_t(translation::bufferArea + tail.size() + 1));
}

TEST(Translation, Parser) {
    // Each tail starts with a blank and a command letter, because flagsOf reads the letter at
    // index 1.
    const char* tails[] = {
        " C \"Choose: \" ynq /U",
        " C ynq \"text\"",
        " S \"a\" \"b\"",
        " Z \"\" 3",
        " Z \"abc def/U",
        " Z \"abc",
        " Z 'It''s' /U",
        " Z 'a b/c",
        " X \"C:\\P.EXE\" 'A: /S'",
        " Z 'A: /S'",
        " C /U",
        " C   ",
        " R 5 junk \"q\" /W3",
        " Z /T",
        " Z /TB",
        " Z /Tl",
        " Z /T-",
        " Z /TR",
        " Z /T+",
        " Z /TU",
        " R /A",
        " R /A0",
        " R /A$1F",
        " R /A31",
        " R /A256",
        " R /S",
        " R /S36",
        " C /W",
        " S /W0",
        " N /W",
        " W /W",
        " R /W",
        " R /W#A",
        " R /W$ff",
        " R /W65537",
        " R /W-5",
        " R /W#",
        " C /NXV-=",
        " C /U hello",
        " C /C/K/M/R",
        " C /UL",
        " R /Vresult",
        " R /V&Mixed",
        " R /V",
        " R /V=",
        " R /V& /U",
        " R /V-",
        " R /Vab=cd",
        " R /Vname/U",
        " R /V&ab cd",
        " C /B",
        " CE \"x\" ab",
        " FPname",
        " R 0",
        " R 65535",
        " R 65536",
        " R 65537",
        " R -5",
        " R $FF",
        " R $",
        " R $10000",
        " R #A",
        " R # ",
        " R 12abc",
        " R abc",
    };
    for (std::string tail : tails) {
        uint8_t flags = flagsOf(tail);
        // The emulated arguments repeat those of the lambda in the same order, with segment
        // addresses in place of the host's pointers. Nothing else ties the two calls together, so
        // a change to one needs the same change in the other.
        expectSameOutput(
            "case_parse", tail,
            [&](const uint8_t* text, uint8_t* out) { return case_parse(text, flags, out); }, textAt(), flags,
            outAt(tail));
    }
    // A full buffer without its CR, and the longest name.
    std::string full(vok::commandTailCapacity, 'N');
    // Five characters replace five, so the tail keeps its full length of commandTailCapacity.
    full.replace(0, 5, " R /V");
    std::string longest = "/V" + std::string(vok::commandTailCapacity - 3, 'n');
    for (const std::string& tail : {full, longest}) {
        // longest starts with the switch and has no command letter at index 1, so its flags are
        // given as 0 and not looked up.
        uint8_t flags = tail == full ? flagsOf(tail) : 0;
        expectSameOutput(
            "case_parse", tail,
            [&](const uint8_t* text, uint8_t* out) { return case_parse(text, flags, out); }, textAt(), flags,
            outAt(tail));
    }
}

// which must be the letter that arguments starts with, since the flags are looked up from the
// text. The blank put in front makes the tail look like those of the parser test.
void expectSameCommand(uint8_t which, const std::string& arguments) {
    std::string tail = " " + arguments;
    uint8_t flags = flagsOf(tail);
    expectSameOutput(
        "case_command", tail,
        [&](const uint8_t* text, uint8_t* out) { return case_command(which, text, flags, out); }, which,
        textAt(), flags, outAt(tail));
}

TEST(Translation, ArithmeticCommand) {
    // "R" and "RE" give the same command letter but may differ in flags, so several calculations
    // stand here in both forms.
    for (const char* arguments : {"R 10 /W3",
                                  "R \"+\" 10 /W3",
                                  "RE 10 /W3",
                                  "RE \"+\" 10 /W3",
                                  "R \"-\" 10 /W3",
                                  "R \"-\" 3 /W10",
                                  "R \"*\" 300 /W300",
                                  "R \"*\" 65535 /W10",
                                  "R \"*\" 1000 /W1000",
                                  "R \"*\" 65535 /W65535",
                                  "R \"*\" 256 /W256 /H",
                                  "R \"/\" 10 /W3",
                                  "R \"/\" 10 /W0",
                                  "R \"!\" 10 /W3",
                                  "R \"!\" 10",
                                  "R \"=\" 3 /W5",
                                  "R \"=\" 5 /W5",
                                  "R \"=\" 6 /W5",
                                  "R \"=\" 65535 /W1",
                                  "R \"&\" 12 /W10",
                                  "R \"#\" 12 /W10",
                                  "R \"^\" 12 /W10",
                                  "R \"~\" 0",
                                  "R \"~\" 5 /W7",
                                  "R 65 /A",
                                  "R 321 /A",
                                  "R 10 /W3 /H",
                                  "R $FF /W1",
                                  "R #A /W1",
                                  "R \"?\" 10 /W3",
                                  "R \"-x\" 10 /W3",
                                  "R 65535 /W1",
                                  "R",
                                  "R \"/\" 65535 /W7",
                                  "R \"*\" 65535 /W65535 /H",
                                  "R \"!\" 65535 /W256",
                                  "RE \"*\" 4096 /W16"})
        expectSameCommand('R', arguments);
}

TEST(Translation, StringCommands) {
    // Each text is a complete call with freshly written buffers, so entries can be added or
    // reordered freely as long as they start with Z.
    for (const char* arguments : {"Z \"  ab  \" /T",
                                  "Z \"  ab  \" /TL",
                                  "Z \"  ab  \" /TR",
                                  "Z \" \" /W1 /T",
                                  "Z \"&COMSPEC\"",
                                  "Z \"&\"",
                                  "Z \"\"",
                                  "Z \"a\" /W1 /H /A",
                                  "Z \"abc\" #\x01",
                                  "Z \"abc\" $1",
                                  "Z \"abc\" /X",
                                  "Z \"abc\" 2 /X /W1",
                                  "Z \"hello world\" /W1 /A",
                                  "Z \"hello world\" /W1",
                                  "Z \"hello world\" 0 /W3",
                                  "Z \"hello world\" 11",
                                  "Z \"hello world\" 12",
                                  "Z \"hello world\" 6 /W2",
                                  "Z \"hello world\" 6 /X",
                                  "Z \"hello world\" 6",
                                  "Z \"hello world\"",
                                  "Z",
                                  "Z \"Hello World\" /U",
                                  "Z \"Hello World\" /L 2"})
        expectSameCommand('Z', arguments);
    // These start with '#', and that letter is passed as the command, so they need a loop of their
    // own.
    for (const char* arguments : {"# \"\" a",
                                  "# \"abc\" 'c\" '",
                                  "# \"abc\" abc",
                                  "# \"abc\" abcd",
                                  "# \"abc\" c /W3",
                                  "# \"abc\" c\"",
                                  "# \"abcabc\" bc /X /W1",
                                  "# \"abcabc\" bc /X /W4",
                                  "# \"hello world hello world hello\" d /X /H",
                                  "# \"hello world\" 'o w'",
                                  "# \"hello world\" O",
                                  "# \"hello world\" o /H /X",
                                  "# \"hello world\" o /W5 /X",
                                  "# \"hello world\" o /W5",
                                  "# \"hello world\" o /X",
                                  "# \"hello world\" o",
                                  "# \"hello world\" wor",
                                  "# \"hello world\" xyz",
                                  "# \"hello world\"",
                                  "# \"hello\" l /W65535",
                                  "# a",
                                  "#E \" ab x\" x /T",
                                  "#E \"C:\\DOS\\FILE.TXT\" \\ /X",
                                  "#E \"C:\\DOS\\FILE.TXT\" \\",
                                  "#E \"abc\" a",
                                  "#E \"abc\" c /X",
                                  "#E \"hello world\" o /W2",
                                  "#E \"hello world\" o /W5 /X",
                                  "#E \"hello world\" o /X",
                                  "#E \"hello world\" o",
                                  "#E \"hello world\" xyz",
                                  "#E \"hello world\""})
        expectSameCommand('#', arguments);
}

TEST(Translation, DateFormatter) {
    const char* tails[] = {" H",      " H /H",       " H /C",       " H /S4", " H /S1",
                           " HE",     " HE /A",      " HE /A5",     " HE /T", " HE /S2",
                           " HE /S6", " HE \"At \"", " HE \"Day\"", " HE /S7"};
    // Every tail meets every code, stamp and order: 14 * 22 * 3 * 3 makes 2772 calls on each side,
    // so one more entry here adds 126.
    const uint16_t codes[] = {2,   4,   6,   8,   14,  15,  16,  32,  48,  64,  96,
                              112, 126, 128, 132, 136, 144, 256, 512, 520, 526, 0x3FF};
    // 7 May 1995 10:05:02, 31 December 2107 23:59:58, 1 January 1980 00:00:00
    const std::pair<uint16_t, uint16_t> stamps[] = {
        {(15 << 9) | (5 << 5) | 7, (10 << 11) | (5 << 5) | 1},
        {(127 << 9) | (12 << 5) | 31, (23 << 11) | (59 << 5) | 29},
        {(0 << 9) | (1 << 5) | 1, 0}};
    for (std::string tail : tails) {
        uint8_t flags = flagsOf(tail);
        for (uint16_t code : codes) {
            // The date word holds the years since 1980 from bit 9, the month from bit 5 and the
            // day below. The time word holds the hour from bit 11, the minute from bit 5 and the
            // seconds halved, so 29 stands for 58 seconds.
            for (auto [date, time] : stamps) {
                for (uint8_t order : {0, 1, 2}) {
                    expectSameOutput(
                        "case_date", tail,
                        [&](const uint8_t* text, uint8_t* out) {
                            return case_date(text, flags, date, time, code, order, out);
                        },
                        textAt(), flags, date, time, code, order, outAt(tail));
                }
            }
        }
    }
}

TEST(Translation, SecondsUntil) {
    // Each of the four arguments takes one word, the bytes included, so they fill r12 to r15 and
    // none goes on the stack.
    EXPECT_SAME(case_seconds_until,
                (std::vector<std::tuple<uint16_t, uint8_t, uint8_t, uint8_t>>{{1030, 10, 0, 0},
                                                                              {1030, 10, 0, 15},
                                                                              {930, 10, 0, 0},
                                                                              {1031, 10, 30, 15},
                                                                              {1030, 10, 30, 0},
                                                                              {1030, 10, 30, 59},
                                                                              {0, 23, 59, 30},
                                                                              {1812, 0, 0, 0},
                                                                              {1812, 0, 0, 10},
                                                                              {1813, 0, 0, 0},
                                                                              {2599, 0, 0, 0},
                                                                              {199, 0, 0, 0}}));
}

// Hand-written MSP430 assembly (regressions.msp430.s) of translator faults that no small C++
// case reproduces; expected values by hand.
TEST(TranslatorRegressions, StoreBetweenTestAndJump) {
    Emulator* e = emulatorOf("store_between_test_and_jump");
    if (!e) return;
    // The function should return a if b is not 0, and 0 otherwise. 0x8000 is nonzero with just the
    // sign bit set, so a jump on the wrong flag shows.
    for (auto [a, b] : std::vector<std::pair<uint16_t, uint16_t>>{{0x1234, 1}, {0x1234, 0}, {0xFFFF, 0x8000}})
        EXPECT_EQ(run<uint16_t>(*e, "store_between_test_and_jump", a, b), b ? a : 0) << a << " " << b;
}

TEST(TranslatorRegressions, ByteIndexBehindJump) {
    Emulator* e = emulatorOf("byte_index_behind_jump");
    if (!e) return;
    // 0x52 and 0x58 lie just outside 'S' to 'W' and must give back the first argument, 0x4321.
    // 0x1253 and 0xFF57 carry a high byte that must not count: their low bytes 'S' and 'W' give 10
    // and 14.
    for (uint16_t letter : {0x53, 0x54, 0x55, 0x56, 0x57, 0x4B, 0x58, 0x52, 0x1253, 0xFF57}) {
        uint8_t low = uint8_t(letter);
        uint16_t expected = low >= 'S' && low <= 'W' ? uint16_t(10 + low - 'S')
                            : low == 'K'             ? 0xFFFF
                                                     : 0x4321;
        EXPECT_EQ(run<uint16_t>(*e, "byte_index_behind_jump", uint16_t(0x4321), letter), expected) << letter;
    }
}

// A rotate in a loop, as the banner's check sums its text: the rotate's flags are dead there.
TEST(Translation, RotateInALoop) {
    Emulator* e = emulatorOf("rotate_sum");
    if (!e) return;
    // 0x8001 has both end bits set, so a bit that is lost or doubled in the rotation changes the
    // result.
    for (uint16_t seed : {0, 1, 0x8001, 0xFFFF}) {
        // Filled anew for each seed. 0xE9 and 0x80 are negative as signed bytes, so a sum that
        // widens them by sign differs; the last byte is 0.
        Buffers b(*e, {'V', 'O', 'K', ' ', 0xE9, 0x80, 0x7F, 0});
        hostAndRun(*e, "rotate_sum", rotate_sum(seed, b.host()), seed, b.at());
    }
}

}  // namespace
