/*
 * Backs up a small set of host files, changes them, restores, and checks both the files and the
 * recorded sequence of message boxes and beeps. onBox plays the user by returning the button
 * pressed, and it can also run code while the box is open. Each file holds only a version word, so
 * reading it back tells whether it came from the backup ("saved") or from later play.
 */
#include "Feedback.h"
#include "HostRegistry.h"
#include "backup/Backup.h"
#include "backup/BackupSet.h"
#include "backup/Restore.h"
#include "host/HostSettings.h"

using Names = std::vector<std::string>;

class RestoreTest : public OperationTest {
protected:
    void SetUp() override
    {
        OperationTest::SetUp();
        WriteHostFiles("saved");
    }

    void WriteHostFiles(const std::string& version)
    {
        for (const char* name : CoreFiles)
            WriteFile(home / name, version);
        WriteFile(home / "summer.Keepsakes", version);
        WriteFile(portraits / "1234.qpt", version);
        WriteFile(lineage / "0001.qln", version);
    }

    // A backup folder as the backup leaves it, made without the recorder noticing.
    void BackUpNow()
    {
        // The backup records events too; clearing them lets the expected lists begin with the
        // restore's question.
        BackupToFolder("AUTOSAVE");
        events.clear();
    }
};

TEST_F(RestoreTest, NoChangesNothingAndTheNextCallAsksAgain)
{
    BackUpNow();
    WriteHostFiles("played on");
    onBox = [](const std::string&, UINT) { return IDNO; };
    RestoreFromFolder("AUTOSAVE");
    EXPECT_EQ((Events{kRestoreQuestionBox, "beep 100"}), events);
    EXPECT_EQ("played on", ReadFile(home / "biome.qvs"));
    EXPECT_EQ("played on", ReadFile(portraits / "1234.qpt"));
    EXPECT_EQ(0, restoreInProgress);

    // The flag that bars a second restore has to be cleared on the No path as well, or this call
    // would return without asking.
    events.clear();
    RestoreFromFolder("AUTOSAVE");
    EXPECT_EQ(kRestoreQuestionBox, events.at(0));
}

TEST_F(RestoreTest, QuestionThatCouldNotBeShownIsNoConsent)
{
    BackUpNow();
    WriteHostFiles("played on");
    // MessageBox returns 0 when it fails. Only IDYES may start the copying, so a test for "not
    // IDNO" would be wrong here.
    onBox = [](const std::string&, UINT) { return 0; };
    RestoreFromFolder("AUTOSAVE");
    EXPECT_EQ((Events{kRestoreQuestionBox, "beep 100"}), events);
    EXPECT_EQ("played on", ReadFile(home / "The Roster"));
}

TEST_F(RestoreTest, YesPutsTheWholeBackupBackButNotTheAlbums)
{
    BackUpNow();
    WriteHostFiles("played on");
    // One deleted file is a portrait, which must return, and the other is an album, which must
    // stay gone.
    DeleteFileA((portraits / "1234.qpt").c_str());
    DeleteFileA((home / "summer.Keepsakes").c_str());
    // A file that only the backup has is copied to the host, and one that only the host has is
    // kept: the restore adds and overwrites but does not delete.
    WriteFile(Backup("Portraits\\by hand.qpt"), "by hand");
    WriteFile(portraits / "5555.qpt", "host only");

    RestoreFromFolder("AUTOSAVE");

    EXPECT_EQ((Events{kRestoreQuestionBox, "beep 100", "beep 100"}), events);
    for (const char* name : CoreFiles)
        EXPECT_EQ("saved", ReadFile(home / name)) << name;
    EXPECT_EQ("saved", ReadFile(portraits / "1234.qpt"));
    EXPECT_EQ("by hand", ReadFile(portraits / "by hand.qpt"));
    EXPECT_EQ("host only", ReadFile(portraits / "5555.qpt"));
    EXPECT_EQ("saved", ReadFile(lineage / "0001.qln"));
    EXPECT_FALSE(Exists(home / "summer.Keepsakes"));
}

TEST_F(RestoreTest, WithoutBackupFolderNamesTheFirstCoreFileAndChangesNothing)
{
    RestoreFromFolder("AUTOSAVE");
    EXPECT_EQ((Events{kRestoreQuestionBox, "beep 100", "beep 16", ErrorBox("biome.qvs"), "beep 100"}), events);
    EXPECT_EQ("saved", ReadFile(home / "biome.qvs"));
    EXPECT_FALSE(Exists(Backup("")));
}

TEST_F(RestoreTest, BackupWithoutFirstCoreFileStillPutsThePicturesBack)
{
    BackUpNow();
    // With the first core file gone, the core copying stops there, so cradle.qvs keeps "played on"
    // although the backup holds it. The portraits and lineage files are still restored, and only
    // one error box appears.
    DeleteFileA(Backup("biome.qvs").c_str());
    WriteHostFiles("played on");

    RestoreFromFolder("AUTOSAVE");

    EXPECT_EQ((Events{kRestoreQuestionBox, "beep 100", "beep 16", ErrorBox("biome.qvs"), "beep 100"}), events);
    EXPECT_EQ("saved", ReadFile(portraits / "1234.qpt"));
    EXPECT_EQ("saved", ReadFile(lineage / "0001.qln"));
    EXPECT_EQ("played on", ReadFile(home / "cradle.qvs"));
}

TEST_F(RestoreTest, InsideTheQuestionASecondRestoreWaitsAndABackupRunsToItsEnd)
{
    int questions = 0;
    onBox = [&](const std::string&, UINT style) {
        // The restore called from inside the box returns without a question, so the count stays 1.
        // The backup then saves the host files while they still read "saved", and only afterwards
        // are they overwritten. Finding "saved" at the end therefore shows that the inner backup
        // was complete before the outer restore copied from it.
        if (style & MB_YESNO) {
            ++questions;
            RestoreFromFolder("AUTOSAVE");
            BackupToFolder("AUTOSAVE");
            WriteHostFiles("after the backup");
            return IDYES;
        }
        return IDOK;
    };
    RestoreFromFolder("AUTOSAVE");

    EXPECT_EQ(1, questions);
    EXPECT_EQ((Events{kRestoreQuestionBox, "beep 100", "beep 100", "beep 100", "beep 100"}), events);
    EXPECT_EQ("saved", ReadFile(home / "The Barrow"));
    EXPECT_EQ("saved", ReadFile(portraits / "1234.qpt"));
    EXPECT_EQ(0, restoreInProgress);
}

TEST_F(RestoreTest, MissingHostPictureFolderIsNotCreated)
{
    BackUpNow();
    WriteHostFiles("played on");
    std::string absent = portraits / "gone\\";
    // The folder path was read into a global earlier, so changing the registry has no effect until
    // ReadHostSettings runs again.
    SetHostValue("Portrait Directory", absent);
    ReadHostSettings();

    RestoreFromFolder("AUTOSAVE");

    // These are the events of a successful restore: the absent folder is passed over without an
    // error box.
    EXPECT_EQ((Events{kRestoreQuestionBox, "beep 100", "beep 100"}), events);
    EXPECT_FALSE(Exists(absent));
    EXPECT_EQ("saved", ReadFile(home / "biome.qvs"));
    EXPECT_EQ("saved", ReadFile(lineage / "0001.qln"));
}
