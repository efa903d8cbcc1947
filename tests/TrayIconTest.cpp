/*
 * Replaces the shell's notification function with a recorder and checks which requests TrayIcon
 * sends, in which order and with which picture. The recorder and its list are shared globals, so
 * SetUp empties the list and TearDown puts the real function back.
 */
#include "app/TrayIcon.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Each shell request as "<operation> <picture>", the picture being what the record held.
static std::vector<std::string> requests;

static BOOL WINAPI RecordRequest(DWORD operation, PNOTIFYICONDATAA data)
{
    // NIM_ADD, NIM_MODIFY and NIM_DELETE are 0, 1 and 2, so the operation serves as the index.
    static const char* const names[] = {"add", "modify", "delete"};
    requests.push_back(std::string(names[operation]) + " " + std::to_string(reinterpret_cast<UINT_PTR>(data->hIcon)));
    EXPECT_EQ(88u, data->cbSize);
    EXPECT_EQ(TrayIconId, data->uID);
    // 7 is NIF_MESSAGE, NIF_ICON and NIF_TIP together (1 + 2 + 4).
    EXPECT_EQ(7u, data->uFlags);
    EXPECT_EQ(0x4242u, data->uCallbackMessage);
    EXPECT_STREQ("Hollowkeep 0.2", data->szTip);
    return TRUE;
}

class TrayIconTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        requests.clear();
        shellNotifyIcon = RecordRequest;
    }
    void TearDown() override { shellNotifyIcon = Shell_NotifyIconA; }

    // These handles are never drawn, only recorded as numbers, so "add 2" means an add with the
    // busy picture.
    HICON idle = reinterpret_cast<HICON>(1);
    HICON busy = reinterpret_cast<HICON>(2);
    TrayIcon Make() { return TrayIcon(reinterpret_cast<HWND>(0x10), nullptr, 0x4242, idle, "Hollowkeep 0.2"); }
};

using Requests = std::vector<std::string>;

TEST_F(TrayIconTest, PictureSetBeforeTheAddIsTheOneTheAddShows)
{
    TrayIcon icon = Make();
    icon.SetIcon(busy);
    EXPECT_TRUE(requests.empty());
    icon.AddOrModify();
    EXPECT_EQ((Requests{"add 2"}), requests);
}

TEST_F(TrayIconTest, ShownIconIsModifiedNeverAddedTwice)
{
    TrayIcon icon = Make();
    icon.AddOrModify();
    icon.AddOrModify();
    icon.SetIcon(busy);
    icon.SetIcon(idle);
    EXPECT_EQ((Requests{"add 1", "modify 1", "modify 2", "modify 1"}), requests);
}

TEST_F(TrayIconTest, RemovedOnceWhicheverWayItGoes)
{
    {
        // The inner block runs the destructor before the check: after an explicit Remove it must
        // not send a second delete, and in the second block it must send the only one.
        TrayIcon icon = Make();
        icon.Remove();
        EXPECT_TRUE(requests.empty());
        icon.AddOrModify();
        icon.Remove();
    }
    EXPECT_EQ((Requests{"add 1", "delete 1"}), requests);

    requests.clear();
    {
        TrayIcon icon = Make();
        icon.AddOrModify();
    }
    EXPECT_EQ((Requests{"add 1", "delete 1"}), requests);
}

TEST_F(TrayIconTest, RestartedTaskbarGetsTheIconBackWithItsPicture)
{
    TrayIcon icon = Make();
    icon.AddAgain();
    EXPECT_TRUE(requests.empty());
    icon.AddOrModify();
    icon.SetIcon(busy);
    // A restarted taskbar has lost the icon, so this must be an add, carrying the current picture
    // 2 and not the original 1.
    icon.AddAgain();
    icon.SetIcon(idle);
    EXPECT_EQ((Requests{"add 1", "modify 2", "add 2", "modify 1"}), requests);
    icon.Remove();
    // An icon that was removed on purpose stays away, so the delete is still the last request.
    icon.AddAgain();
    EXPECT_EQ("delete 1", requests.back());
}
