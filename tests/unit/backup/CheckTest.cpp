#include "FeedbackRecorder.h"
#include "backup/Backup.h"
#include "backup/Check.h"
#include "host/HostFiles.h"

#include <string>

class CheckTest : public OperationTest {
protected:
    void SetUp() override
    {
        OperationTest::SetUp();
        WriteHostFiles("saved");
        BackupToFolder("AUTOSAVE");
        WriteHostFiles("played on");  // every copy replaced: the first ones kept in a generation
        BackupToFolder("AUTOSAVE");
        events.clear();
    }

    CheckJob Run(bool copyAgain)
    {
        static const char* const folders[] = {"AUTOSAVE"};
        CheckJob job = {};
        EXPECT_TRUE(BeginCheck(job, folders, 1, copyAgain));
        RunCheck(job);
        EndCheck(job);
        EXPECT_FALSE(job.stopped);
        return job;
    }

    CheckCount Check() { return Run(false).count; }

    std::string Generation() const
    {
        std::vector<std::string> generations = ListFolder(Backup("Earlier backups\\"));
        return generations.size() == 1 ? Backup("Earlier backups\\" + generations[0] + "\\") : "<none>";
    }
};

// Seven copies in the newest backup (four core files, an album, a picture, a lineage file), and
// the seven that the second backup replaced, kept in its generation.
TEST_F(CheckTest, AllSoundCopiesAreCountedAndNoneNamed)
{
    CheckCount count = Check();
    EXPECT_EQ(14, count.sound);
    EXPECT_EQ(0, count.damaged);
    EXPECT_EQ(0, count.newlyRecorded);
    EXPECT_EQ((Events{"beep 100", "beep 100"}), events);
}

TEST_F(CheckTest, NamesADamagedCopyInTheNewestBackupAndOneInAnEarlierBackupAndChangesNoCopy)
{
    ChangeOneByteInPlace(Backup("Portraits\\1234.qpt"));
    ChangeOneByteInPlace(Generation() + "biome.qvs");
    CheckCount count = Check();
    EXPECT_EQ(12, count.sound);
    ASSERT_EQ(2, count.damaged);
    EXPECT_STREQ(Backup("Portraits\\1234.qpt").c_str(), count.firstDamaged[0]);
    EXPECT_STREQ((Generation() + "biome.qvs").c_str(), count.firstDamaged[1]);
    EXPECT_EQ("Played on", ReadFile(Backup("Portraits\\1234.qpt")));
    EXPECT_EQ("Saved", ReadFile(Generation() + "biome.qvs"));
    // Found again: the check recorded nothing over them.
    EXPECT_EQ(2, Check().damaged);
}

// Copies made before checksums, or whose record was lost: one is recorded for each, and the next
// check finds them sound.
TEST_F(CheckTest, CopiesWithoutAChecksumGetOneRecorded)
{
    ASSERT_TRUE(DeleteFileA(Backup("Hollowkeep checksums").c_str()));
    CheckCount count = Check();
    EXPECT_EQ(14, count.sound);
    EXPECT_EQ(7, count.newlyRecorded);
    count = Check();
    EXPECT_EQ(14, count.sound);
    EXPECT_EQ(0, count.newlyRecorded);
    ChangeOneByteInPlace(Backup("Lineage\\0001.qln"));
    EXPECT_EQ(1, Check().damaged);
}

// A damaged copy of the newest backup is marked in the folder's record, and the next backup makes
// it again: from its source when that is still the same file (a picture, a core file with its set,
// an album), not kept; replaced and kept as any changed copy once its source has changed since.
// Either way the mark goes. A damaged copy of an earlier backup, which no backup replaces, marks
// nothing.
TEST_F(CheckTest, ADamagedCopyIsMarkedUntilTheNextBackupMakesItAgain)
{
    ChangeOneByteInPlace(Generation() + "biome.qvs");
    EXPECT_EQ(1, Check().damaged);
    EXPECT_FALSE(MarksDamagedCopy(Backup("").c_str()));
    ChangeOneByteInPlace(Generation() + "biome.qvs");
    struct Case {
        const char* copy;
        const char* source;  // rewritten after the check, or null
        const char* afterBackup;
        int damagedAfter;  // the check after the backup: the copy kept in the new generation
    } cases[] = {
        {"Portraits\\1234.qpt", nullptr, "played on", 0},
        {"biome.qvs", nullptr, "played on", 0},
        {"summer.Keepsakes", nullptr, "played on", 0},
        {"Lineage\\0001.qln", "0001.qln", "played again", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.copy);
        ChangeOneByteInPlace(Backup(c.copy));
        ASSERT_EQ(1, Check().damaged);
        EXPECT_TRUE(MarksDamagedCopy(Backup("").c_str()));
        if (c.source)
            WriteFile(lineage / c.source, c.afterBackup);
        BackupToFolder("AUTOSAVE");
        EXPECT_EQ(c.afterBackup, ReadFile(Backup(c.copy)));
        EXPECT_FALSE(MarksDamagedCopy(Backup("").c_str()));
        EXPECT_EQ(c.damagedAfter, Check().damaged);
    }
    EXPECT_EQ(2u, ListFolder(Backup("Earlier backups\\")).size());
}

// After a check, the damaged copies of the newest backup whose files on the host have not changed
// can be copied again: only those, when asked, with their checksums recorded, nothing kept and no
// earlier backup made. A core file waits for the next backup, which copies its set whole.
TEST_F(CheckTest, OnlyDamagedCopiesWhoseFilesHaveNotChangedAreCopiedAgainWhenAsked)
{
    ChangeOneByteInPlace(Backup("Portraits\\1234.qpt"));
    ChangeOneByteInPlace(Backup("Lineage\\0001.qln"));
    ChangeOneByteInPlace(Backup("biome.qvs"));
    ChangeOneByteInPlace(Generation() + "cradle.qvs");
    WriteFile(lineage / "0001.qln", "played again");
    CheckJob checked = Run(false);
    EXPECT_EQ(4, checked.count.damaged);
    EXPECT_EQ(1, checked.toCopyAgain);
    EXPECT_EQ("Played on", ReadFile(Backup("Portraits\\1234.qpt")));
    events.clear();
    EXPECT_EQ(1, Run(true).copiedAgain);
    EXPECT_EQ((Events{"beep 100", "beep 100"}), events);
    EXPECT_EQ("played on", ReadFile(Backup("Portraits\\1234.qpt")));
    EXPECT_EQ("Played on", ReadFile(Backup("biome.qvs")));
    EXPECT_EQ(1u, ListFolder(Backup("Earlier backups\\")).size());
    checked = Run(false);
    EXPECT_EQ(3, checked.count.damaged);
    EXPECT_EQ(0, checked.toCopyAgain);
}
