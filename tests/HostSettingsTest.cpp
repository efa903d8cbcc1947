/*
 * Writes host values to the registry, calls ReadHostSettings and checks the three folder pointers
 * it leaves in globals. Those globals outlive a test, so each test reads the settings again after
 * preparing the key.
 */
#include "HostRegistry.h"
#include "host/HostSettings.h"

#include <gtest/gtest.h>

#include <string>

class HostSettings : public ::testing::Test {
protected:
    // The key is deleted on both sides of a test, so values left by an interrupted run cannot leak
    // in.
    void SetUp() override { DeleteHostKey(); }
    void TearDown() override { DeleteHostKey(); }
};

static std::string Text(const char* folder)
{
    // A std::string must not be built from a null pointer, so an absent folder gets a text of its
    // own.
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
    // This value lacks both its terminator and its final backslash: 11 bytes are stored, and the
    // reader must supply the backslash.
    SetHostValue("Home Directory", "C:\\Quorvane", REG_SZ, false);
    SetHostValue("Portrait Directory", "%HOLLOWKEEP_TEST_ROOT%\\Portraits\\", REG_EXPAND_SZ);
    SetHostValue("Lineage Directory", "");
    ReadHostSettings();
    EXPECT_EQ("C:\\Quorvane\\", Text(homeDir));
    EXPECT_EQ("C:\\Games\\Portraits\\", Text(portraitDir));
    EXPECT_EQ("<absent>", Text(lineageDir));
}

TEST_F(HostSettings, LeavesTheRegistryAsItWas)
{
    // "C:\\P" lacks its final backslash, so a reader that wrote its mended form back would be
    // noticed below.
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
