/*
 * Checks ChooseGivenUp against a table of disk states: given the free bytes, the floor, the need
 * and what each backup frees, it returns how many of the oldest to give up, or kNoRoomEnough.
 */
#include "history/Room.h"

#include <gtest/gtest.h>
#include <vector>

TEST(ChooseGivenUp, GivesUpTheFewestOldestThatLeaveTheFloorFreeOrNoneWhenAllAreNotEnough)
{
    const ULONGLONG MiB = 1024 * 1024;
    struct Case {
        const char* what;
        ULONGLONG freeBytes, floor, need;
        std::vector<ULONGLONG> frees;  // the oldest first
        // How many of the oldest go before the free space covers floor plus need. In "several"
        // 1224 MiB are wanted and 1100 are free, so 124 are short: 50 + 50 is not enough, and the
        // next 30 makes 130, hence 3.
        size_t givenUp;
    } cases[] = {
        {"the floor met already", 2000 * MiB, 1024 * MiB, 200 * MiB, {100 * MiB, 100 * MiB}, 0},
        {"met exactly", 1224 * MiB, 1024 * MiB, 200 * MiB, {100 * MiB}, 0},
        {"no earlier backup, met", 1224 * MiB, 1024 * MiB, 200 * MiB, {}, 0},
        {"one removal enough", 1200 * MiB, 1024 * MiB, 200 * MiB, {30 * MiB, 500 * MiB}, 1},
        {"several", 1100 * MiB, 1024 * MiB, 200 * MiB, {50 * MiB, 50 * MiB, 30 * MiB, 500 * MiB}, 3},
        {"the oldest frees nothing, the next is needed", 1200 * MiB, 1024 * MiB, 200 * MiB, {0, 30 * MiB}, 2},
        {"only the newest left", 1000 * MiB, 1024 * MiB, 200 * MiB, {100 * MiB, 100 * MiB, 24 * MiB}, 3},
        {"nothing can be enough", 1000 * MiB, 1024 * MiB, 200 * MiB, {100 * MiB, 100 * MiB, 23 * MiB}, kNoRoomEnough},
        {"no earlier backup, short", 1223 * MiB, 1024 * MiB, 200 * MiB, {}, kNoRoomEnough},
        {"below the floor before anything", 10 * MiB, 1024 * MiB, 0, {2000 * MiB}, 1},
        {"the trim after a backup, met", 1024 * MiB, 1024 * MiB, 0, {100 * MiB}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.givenUp, ChooseGivenUp(c.freeBytes, c.floor, c.need, c.frees.data(), c.frees.size())) << c.what;
}
