#include "app/CheckBackups.h"
#include "app/Work.h"

#include <gtest/gtest.h>

#include <string>

// What the menu's first entry and the tooltip say for each kind of work, from the one state.
TEST(WorkShown, TheMenuAndTheTipFollowTheKindOfWork)
{
    struct Case {
        WorkKind kind;
        const char* firstEntry;  // null: none, and nothing is grayed for the work
        bool firstEnabled;
        const char* tip;  // for 1204 of 20004 files; null: no progress shown
    } cases[] = {
        {kNoWork, nullptr, false, nullptr},
        {kUserBackup, "Stop Backing Up", true, "Hollowkeep 0.2 - backing up: 1,204 of 20,004 files"},
        {kAutomaticBackup, "Stop Backing Up", true, "Hollowkeep 0.2 - backing up: 1,204 of 20,004 files"},
        {kRestoreDecision, "Restoring...", false, nullptr},
        {kRestoring, "Restoring...", false, "Hollowkeep 0.2 - restoring: 1,204 of 20,004 files"},
        {kChecking, "Checking...", false, "Hollowkeep 0.2 - checking: 1,204 of 20,004 files"},
    };
    for (const Case& c : cases) {
        WorkMenu menu = MenuOfWork(c.kind);
        EXPECT_EQ(c.firstEntry ? std::string(c.firstEntry) : "", menu.firstEntry ? menu.firstEntry : "") << c.kind;
        EXPECT_EQ(c.firstEnabled, menu.firstEnabled) << c.kind;
        char tip[128] = "";
        EXPECT_EQ(c.tip != nullptr, ComposeWorkTip(c.kind, 1204, 20004, tip, sizeof tip)) << c.kind;
        EXPECT_EQ(c.tip ? std::string(c.tip) : "", c.tip ? tip : "") << c.kind;
    }
}

// Nothing counted yet shows nothing; a count past its total shows the total.
TEST(WorkShown, TheTipNeverCountsPastItsTotal)
{
    char tip[128];
    EXPECT_FALSE(ComposeWorkTip(kUserBackup, 0, 0, tip, sizeof tip));
    ASSERT_TRUE(ComposeWorkTip(kUserBackup, 5, 4, tip, sizeof tip));
    EXPECT_STREQ("Hollowkeep 0.2 - backing up: 4 of 4 files", tip);
}

// The box at the end of Check Backups: all sound, or the first few damaged named and the count;
// how many copies got their first checksum; and whether to copy those it can again.
TEST(CheckReport, SaysAllSoundOrNamesTheFirstDamagedCopiesAndAsksToCopyThemAgain)
{
    auto count = [](int sound, int damaged, int newlyRecorded) {
        CheckCount c = {};
        c.sound = sound;
        c.damaged = damaged;
        c.newlyRecorded = newlyRecorded;
        for (int i = 0; i < kNamedDamagedCopies; ++i)
            ComposeText(c.firstDamaged[i], PathBufferSize, "C:\\AUTOSAVE\\Portraits\\000", i == 0 ? "1" : i == 1 ? "2" : "3");
        return c;
    };
    struct Case {
        CheckCount count;
        int toCopyAgain;
        bool damaged;
        const char* text;
    } cases[] = {
        {count(20004, 0, 0), 0, false, "All 20,004 copies are sound."},
        {count(20004, 0, 12), 0, false,
         "All 20,004 copies are sound.\n\n12 of them had no checksum yet: one is recorded for each now."},
        {count(0, 0, 0), 0, false, "There are no copies to check yet."},
        {count(20003, 1, 0), 0, true,
         "1 of 20,004 copies is damaged: its bytes are not those that were backed up.\nC:\\AUTOSAVE\\Portraits\\0001"},
        {count(19999, 5, 0), 0, true,
         "5 of 20,004 copies are damaged: their bytes are not those that were backed up.\nC:\\AUTOSAVE\\Portraits\\0001"
         "\nC:\\AUTOSAVE\\Portraits\\0002\nC:\\AUTOSAVE\\Portraits\\0003\nand 2 more."},
        {count(20003, 1, 0), 1, true,
         "1 of 20,004 copies is damaged: its bytes are not those that were backed up.\nC:\\AUTOSAVE\\Portraits\\0001"
         "\n\nQuorvane still has the file that one of them was copied from, unchanged. Copy it again over the "
         "damaged copy?"},
        {count(20002, 2, 0), 2, true,
         "2 of 20,004 copies are damaged: their bytes are not those that were backed up.\nC:\\AUTOSAVE\\Portraits\\0001"
         "\nC:\\AUTOSAVE\\Portraits\\0002\n\nQuorvane still has the files that 2 of them were copied from, "
         "unchanged. Copy them again over the damaged copies?"},
    };
    for (const Case& c : cases) {
        char text[2048];
        EXPECT_EQ(c.damaged, ComposeCheckReport(c.count, c.toCopyAgain, text, sizeof text));
        EXPECT_STREQ(c.text, text);
    }
}
