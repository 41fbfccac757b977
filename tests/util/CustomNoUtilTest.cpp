/*
 * Checks the generator of order numbers, which packs a marker, an order kind, a sequence and a
 * weekday with time into one positive int. Each object remembers the last number it gave out: a
 * call returns the packed value if that is higher, and otherwise a higher number with the same
 * kind and marker. Most tests therefore create their own object, so that earlier calls don't shift
 * the result. The rest cover the clock, the process-wide numbers, use from several threads and
 * numbers reserved in pairs.
 */
#include "util/CustomNoUtil.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

namespace {

// The parts of a number, from the lowest bits to the highest.
struct Fields
{
    int flag;
    int type;
    int sequence;
    int second;
    int minute;
    int hour;
    int dayOfWeek;
};

// Undoes the packing independently of the class: marker in bit 0, kind in bits 1 to 3, sequence in
// 4 to 10, second in 11 to 16, minute in 17 to 22, hour in 23 to 27 and weekday in 28 to 30. That
// makes 31 bits; the sign bit stays clear, which keeps a number positive.
Fields unpack(int ref)
{
    return {ref & 1,          (ref >> 1) & 7,     (ref >> 4) & 0x7F, (ref >> 11) & 0x3F,
            (ref >> 17) & 0x3F, (ref >> 23) & 0x1F, (ref >> 28) & 7};
}

// The lambda holds its own copy of the time, so the generator may outlive the argument.
CustomNoUtil fixedClock(const QDateTime &at)
{
    return CustomNoUtil([at] { return at; });
}

} // namespace

TEST(CustomNoUtilTest, FirstCallReturnsThePackedValue)
{
    CustomNoUtil numbers;
    // 268435456 is 1 shifted left by 28: weekday 1 with the other fields zero.
    EXPECT_EQ(numbers.nextCustomNo(CustomNoNormal, 0, 0, 0, 1, 0, false), 268435456);

    CustomNoUtil other;
    const int ref = other.nextCustomNo(CustomNoBackhandClose, 14, 35, 9, 3, 17, true);
    const Fields f = unpack(ref);
    EXPECT_EQ(f.flag, 1);
    EXPECT_EQ(f.type, 1);
    EXPECT_EQ(f.sequence, 17);
    EXPECT_EQ(f.second, 9);
    EXPECT_EQ(f.minute, 35);
    EXPECT_EQ(f.hour, 14);
    EXPECT_EQ(f.dayOfWeek, 3);
    EXPECT_GT(ref, 0);
}

TEST(CustomNoUtilTest, EachArgumentIsMaskedToItsWidth)
{
    // Excess high bits are dropped rather than spilling into the next field. In the last row hour
    // 35 keeps 3, minute 69 keeps 5, second 71 keeps 7 and weekday 10 keeps 2.
    const struct
    {
        int hour, minute, second, dayOfWeek, sequence;
        Fields expected;
    } cases[] = {
        // A caller whose counter stands at 130 passes it as a signed char
        // (-126); its low seven bits are 2.
        {9, 0, 0, 1, 130, {0, 0, 2, 0, 0, 9, 1}},
        // The grid engine's counter starts at 10000: low byte 0x11, seven bits 17.
        {9, 0, 0, 1, 10001, {0, 0, 17, 0, 0, 9, 1}},
        {35, 64 + 5, 64 + 7, 8 + 2, 127, {0, 0, 127, 7, 5, 3, 2}},
    };
    for (const auto &c : cases) {
        CustomNoUtil numbers;
        const int ref = numbers.nextCustomNo(CustomNoNormal, c.hour, c.minute, c.second,
                                             static_cast<signed char>(c.dayOfWeek),
                                             static_cast<signed char>(c.sequence), false);
        const Fields f = unpack(ref);
        EXPECT_EQ(f.sequence, c.expected.sequence) << c.sequence;
        EXPECT_EQ(f.second, c.expected.second);
        EXPECT_EQ(f.minute, c.expected.minute);
        EXPECT_EQ(f.hour, c.expected.hour);
        EXPECT_EQ(f.dayOfWeek, c.expected.dayOfWeek);
        EXPECT_GT(ref, 0);
    }

    // The counters are ints: the conversion to the signed char parameter
    // happens at the call, as in the engines.
    CustomNoUtil numbers;
    const int counter = 130;
    EXPECT_EQ(unpack(numbers.nextCustomNo(CustomNoNormal, 9, 0, 0, 1, counter, false)).sequence, 2);
}

TEST(CustomNoUtilTest, SameSecondTwiceKeepsKindAndMarker)
{
    CustomNoUtil numbers;
    const int first = numbers.nextCustomNo(CustomNoNormal, 10, 15, 30, 2, 1, false);
    const int second = numbers.nextCustomNo(CustomNoNormal, 10, 15, 30, 2, 1, false);
    const int third = numbers.nextCustomNo(CustomNoNormal, 10, 15, 30, 2, 1, false);
    EXPECT_GT(second, first);
    EXPECT_GT(third, second);
    // "last + 1" would set the marker and then carry into the kind bits.
    for (int ref : {first, second, third}) {
        EXPECT_EQ(ref & 0xF, first & 0xF);
        EXPECT_EQ(CustomNoUtil::orderTypeOf(ref), CustomNoNormal);
    }
    // 16 is the lowest bit above the marker and kind, so the smallest step that leaves both alone
    // raises the sequence by one, here from 1 to 2.
    EXPECT_EQ(second, first + 16);
}

TEST(CustomNoUtilTest, SundayToMondayKeepsIncreasing)
{
    CustomNoUtil numbers;
    // Packs to 2079840336. Monday starts again at weekday 1, so its packed values are far lower,
    // and the calls below must continue from this number instead.
    const int sunday = numbers.nextCustomNo(CustomNoNormal, 23, 59, 59, 7, 5, false);
    int last = sunday;
    const struct
    {
        int hour;
        CustomNoOrderType type;
        bool flag;
    } mondayCalls[] = {
        {0, CustomNoNormal, false},
        {0, CustomNoBackhandClose, true},
        {9, CustomNoBackhandOpen, true},
        {23, CustomNoNormal, false},
    };
    for (const auto &c : mondayCalls) {
        const int ref = numbers.nextCustomNo(c.type, c.hour, 0, 0, 1, 1, c.flag);
        EXPECT_GT(ref, last);
        EXPECT_EQ(CustomNoUtil::orderTypeOf(ref), c.type);
        EXPECT_EQ(ref & 1, c.flag ? 1 : 0);
        EXPECT_EQ(unpack(ref).dayOfWeek, 7) << "Monday values stay below the last Sunday number";
        last = ref;
    }
}

TEST(CustomNoUtilTest, KindReadBackNeverChanges)
{
    CustomNoUtil numbers;
    int last = 0;
    // The kinds repeat every 4 calls and the marker every 3, so within 12 calls each kind is asked
    // for both with and without the marker.
    const CustomNoOrderType types[] = {CustomNoBackhandClose, CustomNoBackhandClose,
                                       CustomNoBackhandOpen, CustomNoNormal};
    // Many orders in one second with every kind and marker, as a burst of
    // close-and-reverse operations would produce.
    for (int i = 0; i < 200; ++i) {
        const CustomNoOrderType type = types[i % 4];
        const bool flag = (i % 3) == 0;
        const int ref = numbers.nextCustomNo(type, 13, 30, 0, 4, 0, flag);
        EXPECT_GT(ref, last);
        EXPECT_EQ(CustomNoUtil::orderTypeOf(ref), type) << i;
        EXPECT_EQ(ref & 1, flag ? 1 : 0) << i;
        last = ref;
    }
}

TEST(CustomNoUtilTest, CurrentNumberReadsTheClock)
{
    // 2024-01-07 is a Sunday.
    CustomNoUtil numbers = fixedClock(QDateTime(QDate(2024, 1, 7), QTime(21, 5, 30)));
    // Weekday and time come from the clock, and Qt counts Sunday as 7, which still fits in three
    // bits. The kind isn't an argument here and is CustomNoNormal.
    const Fields f = unpack(numbers.nextCurrentCustomNo(3, true));
    EXPECT_EQ(f.dayOfWeek, 7);
    EXPECT_EQ(f.hour, 21);
    EXPECT_EQ(f.minute, 5);
    EXPECT_EQ(f.second, 30);
    EXPECT_EQ(f.sequence, 3);
    EXPECT_EQ(f.type, CustomNoNormal);
    EXPECT_EQ(f.flag, 1);
}

TEST(CustomNoUtilTest, ProcessWideNumbersIncrease)
{
    const int a = CustomNoUtil::getCurrentCustomNo(1, false);
    // Packs to at most 268435471, while a clock number with sequence 1 is at least 268435472. So b
    // can exceed a only if both static calls share the same last number.
    const int b = CustomNoUtil::getCustomNo(CustomNoBackhandOpen, 0, 0, 0, 1, 0, true);
    EXPECT_GT(b, a);
    EXPECT_EQ(CustomNoUtil::orderTypeOf(b), CustomNoBackhandOpen);
}

TEST(CustomNoUtilTest, ConcurrentCallersGetUniqueIncreasingNumbers)
{
    CustomNoUtil numbers;
    constexpr int threadCount = 8;
    constexpr int callsPerThread = 1000;
    // Sized before the threads start, and each thread appends only to its own inner vector, so the
    // results need no lock.
    std::vector<std::vector<int>> results(threadCount);
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([&numbers, &results, t] {
            const auto type = static_cast<CustomNoOrderType>(t % 3);
            // Every call asks for the same time and sequence, so the threads compete for the same
            // numbers.
            for (int i = 0; i < callsPerThread; ++i)
                results[t].push_back(numbers.nextCustomNo(type, 10, 0, 0, 5, 1, t % 2 == 1));
        });
    }
    // The results may be read only after every thread has been joined.
    for (std::thread &thread : threads)
        thread.join();

    std::set<int> all;
    for (int t = 0; t < threadCount; ++t) {
        for (int i = 0; i < callsPerThread; ++i) {
            const int ref = results[t][i];
            // Order is checked within one thread, since the order between threads isn't known; the
            // set covers uniqueness across them.
            if (i > 0) {
                EXPECT_GT(ref, results[t][i - 1]);
            }
            EXPECT_EQ(CustomNoUtil::orderTypeOf(ref), t % 3);
            EXPECT_EQ(ref & 1, t % 2);
            all.insert(ref);
        }
    }
    EXPECT_EQ(all.size(), std::size_t(threadCount * callsPerThread));
}

// A number taken with its twin (a second order of the same request) has its
// marker clear, and no later number is the twin, not even one asked for the
// very fields the twin packs.
TEST(CustomNoUtilTest, ATwinTakenIsNeverHandedOutAgain)
{
    CustomNoUtil numbers;
    const int ref = numbers.nextCustomNoWithTwin(CustomNoNormal, 9, 30, 0, 2, 5);
    EXPECT_EQ(unpack(ref).flag, 0);
    const int twin = CustomNoUtil::twinOf(ref);
    // The twin is the same number with the marker set: 616300624 and 616300625 for these fields.
    EXPECT_EQ(twin, ref + 1);
    // These arguments pack to exactly the twin, so a generator that remembered only ref would hand
    // it out a second time.
    const int marked = numbers.nextCustomNo(CustomNoNormal, 9, 30, 0, 2, 5, true);
    EXPECT_GT(marked, twin);
    EXPECT_EQ(unpack(marked).flag, 1);
    EXPECT_GT(numbers.nextCustomNoWithTwin(CustomNoNormal, 9, 30, 0, 2, 5), marked);
}
