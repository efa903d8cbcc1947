/*
 * Records what the tray icon asks of the shell instead of letting it reach the taskbar. SetUp puts
 * RecordRequest and GivenShellVersion behind two function pointers, so a test can pick the shell
 * version and then compare the sequence of add, modify and delete requests. The last record is
 * kept for its size, flags, tip and balloon, and TearDown looks at its tip once more after the
 * test's icon is destroyed.
 */
#include "app/TrayIcon.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

// Each shell request as "<operation> <picture>", the picture being what the record held.
static std::vector<std::string> requests;
static NOTIFYICONDATAA lastRecord;  // as much of the last request as its cbSize says
static DWORD shellVersion = 4;

static BOOL WINAPI RecordRequest(DWORD operation, PNOTIFYICONDATAA data)
{
    // Indexed by NIM_ADD, NIM_MODIFY and NIM_DELETE, which are 0, 1 and 2; a larger operation
    // would read past the array.
    static const char* const names[] = {"add", "modify", "delete"};
    requests.push_back(std::string(names[operation]) + " " + std::to_string(reinterpret_cast<UINT_PTR>(data->hIcon)));
    // Cleared first, since an 88-byte record would otherwise leave the balloon text of an earlier,
    // larger one behind it.
    lastRecord = NOTIFYICONDATAA();
    std::memcpy(&lastRecord, data, data->cbSize);
    EXPECT_EQ(TrayIconId, data->uID);
    EXPECT_EQ(0x4242u, data->uCallbackMessage);
    return TRUE;
}

static DWORD GivenShellVersion()
{
    return shellVersion;
}

class TrayIconTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        requests.clear();
        shellNotifyIcon = RecordRequest;
        shellVersion = 4;
        // Saved before the pointer is replaced, so that TearDown can put it back.
        askedVersion = shellMajorVersion;
        shellMajorVersion = GivenShellVersion;
    }
    void TearDown() override
    {
        shellNotifyIcon = Shell_NotifyIconA;
        shellMajorVersion = askedVersion;
        // The icon's destructor has run by now, so for an icon still shown at the end this is the
        // tip of its delete request. A test that changes the tip has to set it back first.
        if (!requests.empty()) {
            EXPECT_STREQ("Hollowkeep 0.2", lastRecord.szTip);
        }
    }

    DWORD (*askedVersion)() = nullptr;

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
    // In a 32-bit build this is 24 bytes of fields and the 64-character tip; the flags are
    // NIF_MESSAGE 1, NIF_ICON 2 and NIF_TIP 4.
    EXPECT_EQ(88u, lastRecord.cbSize);
    EXPECT_EQ(7u, lastRecord.uFlags);
}

TEST_F(TrayIconTest, RemovedOnceWhicheverWayItGoes)
{
    {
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
    icon.AddAgain();
    icon.SetIcon(idle);
    EXPECT_EQ((Requests{"add 1", "modify 2", "add 2", "modify 1"}), requests);
    icon.Remove();
    // After Remove a restarted taskbar gets nothing back: the delete stays the last request.
    icon.AddAgain();
    EXPECT_EQ("delete 1", requests.back());
}

// A tip of 80 characters: cut to 63 in the first record, whole in the larger one.
static const std::string kLongTip = "Automatic backups failing since 12:34:56 AM: the folder could not be written";

TEST_F(TrayIconTest, OlderShellGetsTheFirstRecordWithItsTipCutAndNoBalloon)
{
    TrayIcon icon = Make();
    icon.AddOrModify();
    icon.SetTip(kLongTip.c_str());
    EXPECT_EQ(88u, lastRecord.cbSize);
    EXPECT_EQ(kLongTip.substr(0, 63), std::string(lastRecord.szTip));
    icon.ShowBalloon("Title", "Text");
    // The balloon makes no request at all here: the one modify comes from SetTip.
    EXPECT_EQ((Requests{"add 1", "modify 1"}), requests);
    icon.SetTip("Hollowkeep 0.2");
}

TEST_F(TrayIconTest, Shell5GetsTheLargerRecordAndOneRequestWithTheBalloon)
{
    shellVersion = 5;
    TrayIcon icon = Make();
    icon.ShowBalloon("Title", "Text");
    EXPECT_TRUE(requests.empty()) << "no balloon before the icon is there";
    icon.AddOrModify();
    EXPECT_EQ(static_cast<DWORD>(NOTIFYICONDATAA_V2_SIZE), lastRecord.cbSize);
    icon.SetTip(kLongTip.c_str());
    EXPECT_EQ(kLongTip, std::string(lastRecord.szTip));
    icon.ShowBalloon("Automatic backups are failing", "disk full");
    EXPECT_EQ(static_cast<UINT>(NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_INFO), lastRecord.uFlags);
    EXPECT_STREQ("Automatic backups are failing", lastRecord.szInfoTitle);
    EXPECT_STREQ("disk full", lastRecord.szInfo);
    EXPECT_EQ(static_cast<DWORD>(NIIF_WARNING), lastRecord.dwInfoFlags);
    icon.SetTip("Hollowkeep 0.2");
    EXPECT_EQ(7u, lastRecord.uFlags) << "the balloon is not shown again";
    EXPECT_EQ((Requests{"add 1", "modify 1", "modify 1", "modify 1"}), requests);
}
