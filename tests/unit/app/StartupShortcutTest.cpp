/*
 * Replaces the message box and beep functions with recorders, then drives the start-with-Windows
 * toggle against a real Startup folder. The answer chosen by the test decides whether a shortcut
 * that cannot be read is replaced. After each toggle the test checks the recorded boxes and the
 * state of the shortcut.
 */
#include "app/StartupShortcut.h"
#include "operation/Feedback.h"

#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Each box as "<style> <text>"; answered with the answer the test chose.
static std::vector<std::string> boxes;
static int beeps = 0;
static int answer = IDNO;

static int WINAPI RecordBox(HWND, LPCSTR text, LPCSTR caption, UINT style)
{
    EXPECT_STREQ("Hollowkeep 0.2", caption);
    boxes.push_back(std::to_string(style) + " " + text);
    return answer;
}

static BOOL WINAPI RecordBeep(UINT)
{
    ++beeps;
    return TRUE;
}

// If the lookup fails the folder stays empty and the path becomes "\Hollowkeep.lnk", at the root
// of the current drive. The item list belongs to the caller, hence CoTaskMemFree.
static std::string StartupShortcutPath()
{
    char folder[MAX_PATH] = "";
    LPITEMIDLIST startup = nullptr;
    if (SUCCEEDED(SHGetSpecialFolderLocation(nullptr, CSIDL_STARTUP, &startup))) {
        SHGetPathFromIDListA(startup, folder);
        CoTaskMemFree(startup);
    }
    return std::string(folder) + "\\Hollowkeep.lnk";
}

static std::string Contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // An empty file gives "" and not "<missing>": inserting no characters sets the fail bit on
    // bytes, while the question here is put to in, which fails when the file cannot be opened.
    return in ? bytes.str() : "<missing>";
}

// The Startup folder is the prefix's own: the test leaves no shortcut there.
class StartupShortcutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        boxes.clear();
        beeps = 0;
        messageBox = RecordBox;
        messageBeep = RecordBeep;
        DeleteFileA(shortcut.c_str());
    }
    void TearDown() override
    {
        DeleteFileA(shortcut.c_str());
        messageBox = MessageBoxA;
        messageBeep = MessageBeep;
    }

    std::string shortcut = StartupShortcutPath();
};

// Not a shortcut at all, it points nowhere that can be read: the question says so, and only Yes
// puts the program's own in its place.
TEST_F(StartupShortcutTest, UnreadableShortcutIsReplacedOnlyAfterYes)
{
    const std::string unreadable = "not a shortcut";
    // The temporary stream closes at the semicolon, so the text is on disk before the shortcut is
    // read.
    std::ofstream(shortcut, std::ios::binary) << unreadable;
    char exe[MAX_PATH], folder[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    GetCurrentDirectoryA(MAX_PATH, folder);
    const std::string question = std::to_string(MB_YESNO | MB_ICONQUESTION) +
                                 " Your Startup folder already holds a shortcut Hollowkeep.lnk, which cannot be read."
                                 "\n\nReplace it with one that starts this Hollowkeep,\n" +
                                 exe + "\nin " + folder + "?";
    EXPECT_FALSE(StartsWithWindows());

    answer = IDNO;
    ToggleStartWithWindows();
    EXPECT_EQ(std::vector<std::string>{question}, boxes);
    EXPECT_EQ(unreadable, Contents(shortcut));

    answer = IDYES;
    ToggleStartWithWindows();
    EXPECT_EQ(2u, boxes.size());
    EXPECT_TRUE(StartsWithWindows());

    // The shortcut is now the program's own, so turning it off asks nothing and the count of boxes
    // stays at 2.
    ToggleStartWithWindows();
    EXPECT_EQ("<missing>", Contents(shortcut));
    EXPECT_FALSE(StartsWithWindows());
    EXPECT_EQ(2u, boxes.size());
    EXPECT_EQ(0, beeps);
}
