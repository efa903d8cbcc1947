/*
 * Checks how ReadHostSettings turns three registry values into the globals homeDir, portraitDir
 * and lineageDir: each ends up as an absolute folder with a closing backslash, or as null. A test
 * stores values with the HostRegistry helpers, calls ReadHostSettings and compares the globals
 * through Text. The globals outlive a test, so an expectation means something only after a
 * ReadHostSettings call of its own.
 */
#include "HostRegistry.h"
#include "host/HostSettings.h"

#include <gtest/gtest.h>

#include <string>

class HostSettings : public ::testing::Test {
protected:
    // The key is deleted before a test as well as after it, so values left by a run that was
    // broken off cannot reach the next one.
    void SetUp() override { DeleteHostKey(); }
    void TearDown() override { DeleteHostKey(); }
};

// Null becomes "<absent>", as a std::string must not be built from null; the std::string result
// also makes EXPECT_EQ compare characters, not pointers.
static std::string Text(const char* folder)
{
    return folder ? folder : "<absent>";
}

TEST_F(HostSettings, ReadsTheThreeFoldersAsStored)
{
    SetHostFolders("C:\\Quorvane\\", "C:\\Quorvane\\Portraits\\", "C:\\Quorvane\\Lineage\\");
    ReadHostSettings();
    EXPECT_EQ("C:\\Quorvane\\", Text(homeDir));
    EXPECT_EQ("C:\\Quorvane\\Portraits\\", Text(portraitDir));
    EXPECT_EQ("C:\\Quorvane\\Lineage\\", Text(lineageDir));
}

TEST_F(HostSettings, AbsentKeyLeavesEveryFolderAbsent)
{
    ReadHostSettings();
    EXPECT_EQ(nullptr, homeDir);
    EXPECT_EQ(nullptr, portraitDir);
    EXPECT_EQ(nullptr, lineageDir);
}

TEST_F(HostSettings, MendsWhatTheHostStoredCarelessly)
{
    SetEnvironmentVariableA("HOLLOWKEEP_TEST_ROOT", "C:\\Games");
    // The last argument, false, stores the value without its closing NUL, which the registry
    // allows, so its end has to come from its size. The closing backslash is missing too and must
    // be added.
    SetHostValue("Home Directory", "C:\\Quorvane", REG_SZ, false);
    SetHostValue("Portrait Directory", "%HOLLOWKEEP_TEST_ROOT%\\Portraits\\", REG_EXPAND_SZ);
    SetHostValue("Lineage Directory", "");
    ReadHostSettings();
    EXPECT_EQ("C:\\Quorvane\\", Text(homeDir));
    EXPECT_EQ("C:\\Games\\Portraits\\", Text(portraitDir));
    EXPECT_EQ("<absent>", Text(lineageDir));
}

struct FolderValueCase {
    const char* stored;
    // REG_SZ is taken literally: "%HK_TEST_DRIVE%\Quorvane" is then no absolute path, while as
    // REG_EXPAND_SZ it becomes C:\Quorvane and gets its backslash. Without the backslash in
    // between, C:Quorvane would follow drive C's current folder, so it is absent in both.
    const char* asString;      // read from REG_SZ
    const char* asExpandable;  // read from REG_EXPAND_SZ
};

// A value counts only when, terminated and expanded, it names an absolute folder; anything else
// would lead to this program's current folder or drive instead of the host's.
static const FolderValueCase kFolderValueCases[] = {
    {"C:\\", "C:\\", "C:\\"},
    {"C:\\Quorvane", "C:\\Quorvane\\", "C:\\Quorvane\\"},
    {"d:\\Games\\Quorvane\\", "d:\\Games\\Quorvane\\", "d:\\Games\\Quorvane\\"},
    {"\\\\server\\share", "\\\\server\\share\\", "\\\\server\\share\\"},
    {"\\\\server\\share\\Quorvane\\", "\\\\server\\share\\Quorvane\\", "\\\\server\\share\\Quorvane\\"},
    {"", "<absent>", "<absent>"},
    {"C:", "<absent>", "<absent>"},
    {"C:Quorvane", "<absent>", "<absent>"},
    {"Quorvane", "<absent>", "<absent>"},
    {"Quorvane\\", "<absent>", "<absent>"},
    {"\\Quorvane", "<absent>", "<absent>"},
    {"\\", "<absent>", "<absent>"},
    {".", "<absent>", "<absent>"},
    {"..\\Quorvane", "<absent>", "<absent>"},
    {"1:\\Quorvane", "<absent>", "<absent>"},
    {"\\\\", "<absent>", "<absent>"},
    {"\\\\server", "<absent>", "<absent>"},
    {"\\\\server\\", "<absent>", "<absent>"},
    {"\\\\\\share", "<absent>", "<absent>"},
    {"\\\\?\\C:", "<absent>", "<absent>"},
    {"\\\\.\\C:\\Quorvane", "<absent>", "<absent>"},
    {"%HK_TEST_DRIVE%", "<absent>", "<absent>"},
    {"%HK_TEST_DRIVE%Quorvane", "<absent>", "<absent>"},
    {"%HK_TEST_DRIVE%\\Quorvane", "<absent>", "C:\\Quorvane\\"},
    {"%HK_TEST_ROOT%", "<absent>", "C:\\Games\\"},
    {"%HK_TEST_NAME%", "<absent>", "<absent>"},
    {"%HK_TEST_UNSET%\\Quorvane", "<absent>", "<absent>"},
};

TEST_F(HostSettings, FolderValueCountsOnlyWhenItNamesAnAbsoluteFolder)
{
    SetEnvironmentVariableA("HK_TEST_DRIVE", "C:");
    SetEnvironmentVariableA("HK_TEST_ROOT", "C:\\Games");
    SetEnvironmentVariableA("HK_TEST_NAME", "Quorvane");
    // Null removes the variable. Windows leaves an unknown %name% in the text when expanding, so
    // that value stays relative.
    SetEnvironmentVariableA("HK_TEST_UNSET", nullptr);
    for (const FolderValueCase& c : kFolderValueCases) {
        for (DWORD type : {REG_SZ, REG_EXPAND_SZ}) {
            for (bool terminated : {true, false}) {
                SCOPED_TRACE(std::string("\"") + c.stored + "\" as " + (type == REG_SZ ? "REG_SZ" : "REG_EXPAND_SZ") +
                             (terminated ? "" : " without its NUL"));
                for (const char* name : {"Home Directory", "Portrait Directory", "Lineage Directory"})
                    SetHostValue(name, c.stored, type, terminated);
                ReadHostSettings();
                const char* expected = type == REG_SZ ? c.asString : c.asExpandable;
                EXPECT_EQ(expected, Text(homeDir));
                EXPECT_EQ(expected, Text(portraitDir));
                EXPECT_EQ(expected, Text(lineageDir));
            }
        }
    }
}

TEST_F(HostSettings, LeavesTheRegistryAsItWas)
{
    // C:\P has no closing backslash: the reader adds one to its own result, and the stored text
    // must stay without it.
    SetHostFolders("C:\\Quorvane\\", "C:\\P", "C:\\L\\");
    ReadHostSettings();
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, kHostKeyPath, 0, KEY_READ, &key));
    char data[MAX_PATH];
    DWORD size = sizeof data;
    RegQueryValueExA(key, "Portrait Directory", nullptr, nullptr, reinterpret_cast<BYTE*>(data), &size);
    DWORD values = 0;
    RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr, nullptr, nullptr);
    RegCloseKey(key);
    EXPECT_STREQ("C:\\P", data);
    EXPECT_EQ(3u, values);
}
