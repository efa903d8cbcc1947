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
