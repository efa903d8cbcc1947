/*
 * Copies a finished quiet backup on to a second place and checks that the second follows the
 * first, not the host. Data moves in two steps: BackupQuietly takes the host's files into
 * "Automatic backups" in the current directory, then CopyToSecond takes that folder to the second
 * place. A test has to run them in that order, and changes files between the steps to show which
 * side was read. The last test covers the registry value that names the second place.
 */
#include "FeedbackRecorder.h"
#include "backup/Backup.h"
#include "history/Checksums.h"
#include "settings/UserSettings.h"

#include <string>
#include <vector>

// The bare name is for BackupQuietly. The form with a backslash is for joining file names and for
// the source of the second copy.
static const char kFirst[] = "Automatic backups";
static const char kFirstPrefix[] = "Automatic backups\\";

// The second place's "Automatic backups" in a folder of its own, as on another disk.
class SecondCopyTest : public OperationTest {
protected:
    TestFolder place;
    std::string Second(const std::string& name) const { return place / ("Automatic backups\\" + name); }
    std::string First(const std::string& name) const { return cwd / (kFirstPrefix + name); }

    // Runs the three stages of a quiet backup with the first place as the source. When
    // BeginQuietBackupFrom returns false, the outcome is the one it set, and the other two stages
    // are left out. The error is that of the first failure in the tally.
    QuietBackupOutcome CopyToSecond(DWORD& error)
    {
        BackupJob job = {};
        QuietBackupOutcome outcome;
        if (BeginQuietBackupFrom(job, kFirstPrefix, Second("").c_str(), outcome)) {
            CopyQuietBackup(job);
            outcome = EndQuietBackup(job);
        }
        error = job.tally.firstFailureError;
        return outcome;
    }

    // What a restore gives back of a backup folder: its copies, not the history's own files.
    static std::vector<std::string> Copies(const std::string& folder)
    {
        // Each entry joins path and contents, such as "Portraits\1234.qpt: one", so comparing two
        // lists compares both the names and the data of two backups. The history's files and the
        // subfolders' own names are left out, as they are not copies.
        std::vector<std::string> copies;
        for (const char* area : {"", "Portraits\\", "Lineage\\"}) {
            for (const std::string& name : ListFolder(folder + area)) {
                if (name.rfind("Hollowkeep ", 0) != 0 && name != "Portraits" && name != "Lineage" &&
                    name != "Earlier backups")
                    copies.push_back(area + name + ": " + ReadFile(folder + area + name));
            }
        }
        return copies;
    }
};

TEST_F(SecondCopyTest, HoldsTheFirstPlacesNewestBackupNotTheHostsFilesAndKeepsWhatItReplaces)
{
    WriteHostFiles("one");
    ASSERT_EQ(kQuietBackupDone, BackupQuietly(kFirst));
    DWORD error;
    ASSERT_EQ(kQuietBackupDone, CopyToSecond(error));
    EXPECT_EQ(Copies(First("")), Copies(Second("")));

    WriteHostFiles("two");
    ASSERT_EQ(kQuietBackupDone, BackupQuietly(kFirst));
    WriteHostFiles("three, saved since");  // the host has moved on: the second copy follows the first
    ASSERT_EQ(kQuietBackupDone, CopyToSecond(error));
    EXPECT_EQ(Copies(First("")), Copies(Second("")));
    std::vector<std::string> generations = ListFolder(Second("Earlier backups\\"));
    // The first copy to the second place replaced nothing and the second replaced the files of
    // "one", hence a single generation.
    ASSERT_EQ(1u, generations.size());
    // Generations are looked up by listing, so the test does not depend on their names. Both hold
    // The Barrow as it was in "one".
    EXPECT_EQ(ReadFile(First("Earlier backups\\" + ListFolder(First("Earlier backups\\"))[0] + "\\The Barrow")),
              ReadFile(Second("Earlier backups\\" + generations[0] + "\\The Barrow")));
    // The message is evaluated only when the expectation fails, and then events has a first entry
    // to show.
    EXPECT_TRUE(events.empty()) << events.front();
}

// Damage in the first place never spreads: the second copy stays as it was, and the copy is named.
TEST_F(SecondCopyTest, CopyDamagedInTheFirstPlaceUndoesTheSecondCopyWithItsReason)
{
    WriteHostFiles("one");
    ASSERT_EQ(kQuietBackupDone, BackupQuietly(kFirst));
    DWORD error;
    ASSERT_EQ(kQuietBackupDone, CopyToSecond(error));
    std::vector<std::string> before = Copies(Second(""));

    // Tried with a picture and with a core file. New contents on every pass give the second copy
    // something to replace, so an unchanged second place means the work was undone. The list taken
    // before the loop holds for both passes for the same reason.
    for (const char* damaged : {"Portraits\\1234.qpt", "biome.qvs"}) {
        WriteHostFiles(std::string("saved again, ") + damaged);
        ASSERT_EQ(kQuietBackupDone, BackupQuietly(kFirst));
        ChangeOneByteInPlace(First(damaged));
        EXPECT_EQ(kQuietBackupFailed, CopyToSecond(error)) << damaged;
        // The damaged file can still be read. It fails because its contents no longer agree with
        // the checksum recorded for it.
        EXPECT_EQ(static_cast<DWORD>(ERROR_CRC), error) << damaged;
        EXPECT_EQ(before, Copies(Second(""))) << damaged;
        // Undoing also removes the generation, so a failed copy does not leave one that looks like
        // an earlier backup.
        EXPECT_TRUE(ListFolder(Second("Earlier backups\\")).empty()) << damaged;
    }
    EXPECT_TRUE(events.empty()) << events.front();
}

// A copy that a check found damaged in the second place is made again from the first place's copy,
// never from the host's file, even one with the same size and times.
TEST_F(SecondCopyTest, DamagedCopyOfTheSecondPlaceIsMadeAgainFromTheFirstPlace)
{
    WriteHostFiles("one");
    ASSERT_EQ(kQuietBackupDone, BackupQuietly(kFirst));
    DWORD error;
    ASSERT_EQ(kQuietBackupDone, CopyToSecond(error));
    ChangeOneByteInPlace(Second("Portraits\\1234.qpt"));
    CheckCount count = {};
    CheckBackupFolder(Second("").c_str(), count);
    ASSERT_EQ(1, count.damaged);
    // The host's file now passes for the first place's copy but has other contents, so the
    // comparison below fails if the host was read.
    PutLookalikeCopy(First("Portraits\\1234.qpt"), portraits / "1234.qpt");

    ASSERT_EQ(kQuietBackupDone, CopyToSecond(error));
    EXPECT_EQ(ReadFile(First("Portraits\\1234.qpt")), ReadFile(Second("Portraits\\1234.qpt")));
    // Zeroed again so that the damage found by the first check is not carried into this result.
    count = {};
    CheckBackupFolder(Second("").c_str(), count);
    EXPECT_EQ(0, count.damaged);
}

TEST(SecondPlaceSetting, OnlyAFullPathThatFitsIsAPlace)
{
    static const char kKey[] = "Software\\Hollowkeep";
    struct Case {
        const char* what;
        std::string data;
        DWORD type;
        const char* expected;  // or null for none
    } cases[] = {
        {"a folder on a drive", "D:\\Saves copy", REG_SZ, "D:\\Saves copy"},
        {"a drive's root", "E:\\", REG_SZ, "E:\\"},
        {"a share", "\\\\server\\share\\saves", REG_SZ, "\\\\server\\share\\saves"},
        {"empty", "", REG_SZ, nullptr},
        {"relative", "Saves copy", REG_SZ, nullptr},
        {"relative to a drive", "D:Saves copy", REG_SZ, nullptr},
        {"from the current drive's root", "\\Saves copy", REG_SZ, nullptr},
        {"too long", "D:\\" + std::string(300, 'x'), REG_SZ, nullptr},
        {"not a text", std::string("\x01\x00\x00\x00", 4), REG_DWORD, nullptr},
        {"a text to expand", "%TEMP%\\copy", REG_EXPAND_SZ, nullptr},
    };
    for (const Case& c : cases) {
        HKEY key;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                                 nullptr));
        // A text is stored with its closing null, hence size() + 1, while the DWORD case passes
        // its four bytes alone.
        RegSetValueExA(key, "Second Place", 0, c.type, reinterpret_cast<const BYTE*>(c.data.c_str()),
                       static_cast<DWORD>(c.type == REG_DWORD ? 4 : c.data.size() + 1));
        RegCloseKey(key);
        // Starts with old text to show that a refused value empties the buffer: the caller gets ""
        // and not what was there before.
        char place[MAX_PATH] = "stale";
        EXPECT_EQ(c.expected != nullptr, ReadSecondPlace(place, sizeof place)) << c.what;
        EXPECT_STREQ(c.expected ? c.expected : "", place) << c.what;
    }
    ASSERT_TRUE(WriteSecondPlace("F:\\Copy"));
    char place[MAX_PATH];
    EXPECT_TRUE(ReadSecondPlace(place, sizeof place));
    EXPECT_STREQ("F:\\Copy", place);
    EXPECT_TRUE(ForgetSecondPlace());
    EXPECT_FALSE(ReadSecondPlace(place, sizeof place)) << "forgotten";
    // Forgetting succeeds when there is no value as well, so a caller need not look first.
    EXPECT_TRUE(ForgetSecondPlace()) << "none left to forget";
    RegDeleteKeyA(HKEY_CURRENT_USER, kKey);
}
