/*
 * Checks the one-line summary of the backup history: a count in the singular or plural, a size,
 * and the free space when it is known.
 */
#include "app/AutomaticBackups.h"

#include <gtest/gtest.h>

TEST(ComposeHistoryLine, TellsTheBackupsTheirBytesAndTheFreeSpaceInUnitsAUserReads)
{
    const ULONGLONG KiB = 1024, MiB = 1024 * KiB, GiB = 1024 * MiB;
    // 700 / 1024 is 0.68 and reads 0.7 KB; one byte over 1023 GiB still reads in GB, as 1 TB
    // begins at 1024.
    const ULONGLONG gigabytes38 = 38 * GiB, bytes700 = 700, almostTerabyte = 1023 * GiB + 1;
    struct Case {
        size_t backups;
        ULONGLONG bytes;
        const ULONGLONG* freeBytes;
        const char* line;
    } cases[] = {
        {57, GiB + GiB / 5, &gigabytes38, "57 automatic backups, 1.2 GB, 38 GB free"},
        {1, bytes700, &bytes700, "1 automatic backup, 0.7 KB, 0.7 KB free"},
        {2, 2 * MiB, nullptr, "2 automatic backups, 2 MB"},
        {3, 10 * MiB - 1, &almostTerabyte, "3 automatic backups, 10 MB, 1023 GB free"},
        {4, 1024 * GiB, &gigabytes38, "4 automatic backups, 1 TB, 38 GB free"},
        {5, 9 * MiB + MiB / 2, &gigabytes38, "5 automatic backups, 9.5 MB, 38 GB free"},
    };
    for (const Case& c : cases) {
        HistorySize history = {c.backups, c.bytes};
        char line[128];
        ComposeHistoryLine(history, c.freeBytes, line, sizeof line);
        EXPECT_STREQ(c.line, line);
    }
}
