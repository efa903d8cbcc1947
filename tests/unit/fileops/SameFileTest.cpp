#include "fileops/SameFile.h"

#include <gtest/gtest.h>

// A time this many 100 ns ticks after a whole even second.
static FILETIME At(LONGLONG ticks)
{
    const ULONGLONG kEvenSecond = 13000000000ULL * 10000000ULL;
    ULONGLONG time = kEvenSecond + ticks;
    return {static_cast<DWORD>(time), static_cast<DWORD>(time >> 32)};
}

const LONGLONG kSecond = 10000000;
const LONGLONG kPrecise = 1234567;  // 0.1234567 s: a time that no volume rounded

TEST(SameFileTime, EqualOnlyWithinTheStepThatTheCopysTimeFallsOn)
{
    struct Case {
        const char* what;
        LONGLONG copy, source;
        bool same;
    } cases[] = {
        {"the same to 100 ns", kPrecise, kPrecise, true},
        {"100 ns apart, neither rounded (NTFS)", kPrecise, kPrecise + 1, false},
        {"a millisecond apart, neither rounded", kPrecise + 10000, kPrecise, false},
        {"FAT rounded down, 1.99 s", 0, 2 * kSecond - 100000 + 1, true},
        {"FAT rounded up, 1.99 s", 2 * kSecond, 100000 + 1, true},
        {"on the even second, its source 2 s and 100 ns later", 0, 2 * kSecond + 1, false},
        {"on the even second, its source rewritten 5 s later", 0, 5 * kSecond + kPrecise, false},
        {"on the even second, its source on another even second (a FAT host rewritten)", 0, 2 * kSecond, false},
        {"on NTFS, its source rewritten at a whole even second 1.9 s later", kPrecise, 2 * kSecond, false},
        {"a source on a whole second, copied exactly", 3 * kSecond, 3 * kSecond, true},
        {"a whole odd second (a share), 0.9 s", kSecond, kSecond + 9 * kSecond / 10, true},
        {"a whole odd second, 1.1 s", kSecond, 2 * kSecond + kSecond / 10 + 1, false},
        {"FAT's creation time to 10 ms, 9 ms", kSecond + 100000 * 7, kSecond + 100000 * 7 + 90000, true},
        {"FAT's creation time to 10 ms, 11 ms", kSecond + 100000 * 7, kSecond + 100000 * 7 + 110000, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.same, SameFileTime(At(c.copy), At(c.source))) << c.what;
}

TEST(SameFile, TheSameSizeAndBothTimesEachWithinTheirStep)
{
    const SizeAndTimes source = {0, 100, At(kPrecise), At(kPrecise + 5 * kSecond)};
    // As FAT keeps it: the last write down to the even second, the creation time to 10 ms.
    const SizeAndTimes onFat = {0, 100, At(0), At(5 * kSecond + 1200000)};
    SizeAndTimes longer = onFat;
    longer.sizeLow = 101;
    SizeAndTimes overFourGiB = onFat;
    overFourGiB.sizeHigh = 1;
    SizeAndTimes createdLater = onFat;
    createdLater.created = At(kPrecise + 7 * kSecond);
    SizeAndTimes rewritten = source;
    rewritten.lastWrite = At(kPrecise + 3 * kSecond);
    struct Case {
        const char* what;
        SizeAndTimes copy, source;
        bool same;
    } cases[] = {
        {"exactly its source", source, source, true},
        {"its source as FAT keeps it", onFat, source, true},
        {"a byte longer", longer, source, false},
        {"4 GiB longer", overFourGiB, source, false},
        {"created 2 s later", createdLater, source, false},
        {"on FAT, its source rewritten with the same size 3 s later", onFat, rewritten, false},
        {"two copies on FAT", onFat, onFat, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.same, SameFile(c.copy, c.source)) << c.what;
}
