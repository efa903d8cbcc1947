/*
 * Backs up a made-up host's files into AUTOSAVE and checks the outcome from outside: the recorded
 * beeps and boxes in events, the files that arrive, and backupInProgress back at 0. The fixture
 * writes the host's files before each of its tests. Tests of repeat backups then change, lock or
 * delete some of them and back up again. Since events keeps growing until it is cleared, a test
 * either clears it between backups or expects the beeps of both.
 */
#include "FeedbackRecorder.h"
#include "HostRegistry.h"
#include "backup/Backup.h"
#include "fileops/PathBuffer.h"
#include "fileops/Staging.h"
#include "host/HostFiles.h"
#include "host/HostSettings.h"
#include "operation/OperationLock.h"
#include "settings/UserSettings.h"

#include <cstdlib>
#include <memory>

using Names = std::vector<std::string>;

// The whole record of a backup without failures. A failure puts "beep 16" and one box between the
// two beeps.
static const Events kQuietBackup = {"beep 100", "beep 100"};

// The host's folders hold names that belong in a backup beside near misses that do not, so a test
// can compare whole folder listings.
class BackupTest : public OperationTest {
protected:
    void RemoveAutosave()
    {
        // The top folder comes last because RemoveDirectoryA refuses a folder that still holds
        // anything. Only these three levels are emptied, so a folder of earlier backups would keep
        // AUTOSAVE in place.
        for (const char* folder : {"Portraits\\", "Lineage\\", ""}) {
            for (const std::string& name : ListFolder(Backup(folder)))
                DeleteFileA(Backup(std::string(folder) + name).c_str());
            RemoveDirectoryA(Backup(folder).c_str());
        }
    }

    void SetUp() override
    {
        OperationTest::SetUp();
        for (const char* name : CoreFiles)
            WriteFile(home / name, std::string("core ") + name);
        for (const char* name : {"summer.Keepsakes", "winter.Keepsakes"})
            WriteFile(home / name, name);
        // Two of the four qualify: abcd.qpt does not start with a digit, and 12345.qpt has five
        // characters before the extension instead of four.
        for (const char* name : {"1234.qpt", "7abc.qpt", "abcd.qpt", "12345.qpt"})
            WriteFile(portraits / name, name);
        for (const char* name : {"0001.qln", "x001.qln"})
            WriteFile(lineage / name, name);
    }
};

TEST(StartsWithDigit, AcceptsOnlyAnAsciiDigitFirst)
{
    // '/' and ':' are the neighbours of '0' and '9' in ASCII, so they catch a range that is one
    // too wide. Byte 0xB9 is a superscript one in Windows-1252, which a digit test that follows
    // the locale could accept. Its literal is split because the hex escape would otherwise swallow
    // the digits after it.
    struct Case {
        const char* name;
        int expected;
    } cases[] = {{"0abc.qpt", 1}, {"9", 1}, {"7abc.qpt", 1}, {"abcd.qpt", 0}, {"", 0},
                 {"/123", 0}, {":123", 0}, {"\xB9" "123", 0}};
    for (const Case& c : cases) {
        WIN32_FIND_DATAA entry = {};
        lstrcpynA(entry.cFileName, c.name, MAX_PATH);
        EXPECT_EQ(c.expected, StartsWithDigit(entry)) << c.name;
    }
    // Only the name decides: a folder called 1999 gets 1 like a file, so telling folders from
    // files is left to the caller.
    WIN32_FIND_DATAA folder = {};
    folder.dwFileAttributes = FILE_ATTRIBUTE_DIRECTORY;
    lstrcpynA(folder.cFileName, "1999", MAX_PATH);
    EXPECT_EQ(1, StartsWithDigit(folder));
}

TEST_F(BackupTest, FirstBackupCreatesTheLayoutAndCopiesExactlyTheSet)
{
    BackupToFolder("AUTOSAVE");

    EXPECT_EQ(kQuietBackup, events);
    // The two "Hollowkeep" files are written by the backup itself, not copied from the host. There
    // is no "Earlier backups" folder, since a first backup replaces nothing.
    EXPECT_EQ((Names{"Hollowkeep backup time", "Hollowkeep checksums", "Lineage", "Portraits", "The Barrow",
                     "The Roster", "biome.qvs", "cradle.qvs", "summer.Keepsakes", "winter.Keepsakes"}),
              ListFolder(Backup("")));
    // Wine's "????" matches exactly four characters, so 12345.qpt is not found here.
    EXPECT_EQ((Names{"1234.qpt", "7abc.qpt"}), ListFolder(Backup("Portraits\\")));
    EXPECT_EQ((Names{"0001.qln"}), ListFolder(Backup("Lineage\\")));
    for (const char* name : CoreFiles)
        EXPECT_EQ(std::string("core ") + name, ReadFile(Backup(name)));
    EXPECT_EQ("7abc.qpt", ReadFile(Backup("Portraits\\7abc.qpt")));
    EXPECT_EQ(0, backupInProgress);
}

TEST_F(BackupTest, SecondBackupReplacesEveryCopySilently)
{
    BackupToFolder("AUTOSAVE");
    WriteFile(home / "The Barrow", "changed");
    WriteFile(portraits / "1234.qpt", "changed");
    DeleteFileA((portraits / "7abc.qpt").c_str());
    BackupToFolder("AUTOSAVE");

    // events was not cleared in between, so this is two quiet backups in a row: replacing existing
    // copies asks nothing and reports nothing.
    EXPECT_EQ((Events{"beep 100", "beep 100", "beep 100", "beep 100"}), events);
    EXPECT_EQ("changed", ReadFile(Backup("The Barrow")));
    EXPECT_EQ("changed", ReadFile(Backup("Portraits\\1234.qpt")));
    EXPECT_EQ("7abc.qpt", ReadFile(Backup("Portraits\\7abc.qpt")));  // nothing is ever deleted
}

TEST_F(BackupTest, MissingCoreFileLeavesTheEarlierCoreSetWholeWithTheBox)
{
    BackupToFolder("AUTOSAVE");
    for (const char* name : CoreFiles)
        WriteFile(home / name, "newer");
    WriteFile(home / "summer.Keepsakes", "newer");
    WriteFile(portraits / "1234.qpt", "newer");
    DeleteFileA((home / "The Roster").c_str());
    events.clear();

    BackupToFolder("AUTOSAVE");

    // The box comes before the closing beep, so the backup still runs to its end after the core
    // set has failed.
    EXPECT_EQ((Events{"beep 100", "beep 16", ErrorBox("The Roster", "a file missing"), "beep 100"}), events);
    for (const char* name : CoreFiles)
        EXPECT_EQ(std::string("core ") + name, ReadFile(Backup(name))) << name;
    // The albums share the core set's fate: summer.Keepsakes was there to be copied, yet its
    // earlier copy stays. Pictures go separately, so the changed 1234.qpt does arrive.
    EXPECT_EQ("summer.Keepsakes", ReadFile(Backup("summer.Keepsakes")));
    EXPECT_EQ("newer", ReadFile(Backup("Portraits\\1234.qpt")));
    EXPECT_TRUE(StagingFoldersUnder(cwd.Path()).empty());
    EXPECT_EQ(0, backupInProgress);
}

// A floor of free space that no disk has: a backup the user starts copies nothing, its folder and
// the earlier backup as they were, and one box says what it needs (the core set, the history's
// files and the one changed picture, each in whole clusters), what is kept free and what is free.
TEST_F(BackupTest, BackupThatDoesNotFitAboveTheFloorCopiesNothingAndSaysWhatItNeeds)
{
    // 2^31 - 1 MiB is one MiB short of 2048 TB, which the box rounds to "2048 TB".
    const DWORD kNoDiskHasMiB = 0x7FFFFFFF;  // 2,048 TB
    BackupToFolder("AUTOSAVE");
    WriteFile(portraits / "1234.qpt", "newer");
    Names before = ListFolder(Backup(""));
    char full[MAX_PATH];
    GetFullPathNameA("AUTOSAVE", MAX_PATH, full, nullptr);
    // The order matters: the first pass needs the backup made above, and the second removes it to
    // try a first backup.
    for (bool first : {false, true}) {
        if (first)
            RemoveAutosave();
        ASSERT_TRUE(WriteUserSetting(kKeepFreeMiB, kNoDiskHasMiB));
        events.clear();
        BackupToFolder("AUTOSAVE");
        // Put back before the assertions, because a failing ASSERT leaves the test at once and
        // would leave the huge floor set for later tests.
        WriteUserSetting(kKeepFreeMiB, 0);

        ASSERT_EQ(4u, events.size()) << first;
        // With 4 KB clusters, a first backup has nine small files (four core, two albums, two
        // pictures, one lineage), 36 KB, and 64 KB for the history's files: 100 KB. The repeat
        // needs only the core set and the changed picture, five files or 20 KB, so 84 KB.
        std::string start = std::string("box 16 Hollowkeep 0.2|There is not enough room on the disk of ") + full +
                            " for the backup: it needs " + (first ? "100 KB" : "84 KB") + " beside the 2048 TB kept free, and ";
        const std::string end = " is free.\nNothing was backed up.";
        // The free space differs from disk to disk, so the text before and after that figure is
        // compared and the figure itself is skipped.
        EXPECT_EQ(start, events[2].substr(0, start.size())) << first;
        EXPECT_EQ(end, events[2].substr(events[2].size() - end.size())) << events[2];
        EXPECT_EQ("beep 16", events[1]);
        if (first) {
            EXPECT_FALSE(Exists(Backup(""))) << "a refused first backup left its folder";
        } else {
            EXPECT_EQ(before, ListFolder(Backup("")));
            EXPECT_EQ("1234.qpt", ReadFile(Backup("Portraits\\1234.qpt")));
        }
        EXPECT_EQ(0, backupInProgress);
    }
}

TEST_F(BackupTest, LockedPicturesAreToldOnceAtTheEndAndEverythingElseIsCopied)
{
    // secondLine counts the failures beyond the one the box names: three locked files give one
    // name and "2 other files".
    struct Case {
        Names locked;
        std::string secondLine;
    } cases[] = {{{"1234.qpt"}, ""},
                 {{"1234.qpt", "7abc.qpt"}, "\n1 other file could not be copied."},
                 {{"1234.qpt", "7abc.qpt", "0001.qln"}, "\n2 other files could not be copied."}};
    for (const Case& c : cases) {
        std::vector<std::unique_ptr<HeldFile>> held;
        // The last letter picks the folder: .qln files lie in lineage, .qpt files in portraits.
        // The holders live until the end of the pass, so the files stay locked during the backup
        // and are free for the next case.
        for (const std::string& name : c.locked)
            held.push_back(std::make_unique<HeldFile>((name.back() == 'n' ? lineage : portraits) / name));
        events.clear();
        BackupToFolder("AUTOSAVE");

        ASSERT_EQ(4u, events.size());
        EXPECT_EQ("beep 16", events[1]);
        // The first failure depends on the order of the find; every one of them may be named.
        const std::string& box = events[2];
        bool namesOne = false;
        for (const std::string& name : c.locked)
            namesOne = namesOne || box == ErrorBox(name.c_str(), "a file in use", c.secondLine);
        EXPECT_TRUE(namesOne) << box;
        for (const char* name : CoreFiles)
            EXPECT_TRUE(Exists(Backup(name))) << name;
        EXPECT_TRUE(Exists(Backup("winter.Keepsakes")));
        EXPECT_TRUE(StagingFoldersUnder(cwd.Path()).empty());
        // Without this the next case would find matching copies of the files it locks, and a held
        // file whose copy matches is not a failure.
        RemoveAutosave();
    }
}

TEST_F(BackupTest, LeftoversOfAnInterruptedBackupAreClearedByTheNextBackupOnly)
{
    for (const char* folder : {"", "Portraits\\", "Lineage\\"}) {
        MakeFolder(Backup(""));
        MakeFolder(Backup(folder));
        MakeFolder(Backup(folder) + StagingFolder);
        // The torn file has the name of a real picture, so the last expectation also shows that
        // the finished copy comes from the host and not from the leftover.
        WriteFile(Backup(folder) + StagingFolder + "1234.qpt", "torn");
    }
    BackupToFolder("AUTOSAVE");
    EXPECT_EQ(kQuietBackup, events);
    EXPECT_TRUE(StagingFoldersUnder(cwd.Path()).empty());
    EXPECT_EQ("1234.qpt", ReadFile(Backup("Portraits\\1234.qpt")));
}

TEST_F(BackupTest, MissingFirstCoreFileStillLeavesThePicturesCopied)
{
    DeleteFileA((home / "biome.qvs").c_str());
    BackupToFolder("AUTOSAVE");

    // There is no earlier backup here, so the listing below shows what a failed core set leaves
    // out: the other three core files, both albums and "Hollowkeep backup time".
    EXPECT_EQ((Events{"beep 100", "beep 16", ErrorBox("biome.qvs", "a file missing"), "beep 100"}), events);
    // The pictures' checksums are kept for the copies made.
    EXPECT_EQ((Names{"Hollowkeep checksums", "Lineage", "Portraits"}), ListFolder(Backup("")));
    EXPECT_EQ((Names{"1234.qpt", "7abc.qpt"}), ListFolder(Backup("Portraits\\")));
}

TEST_F(BackupTest, SecondBackupFromInsideTheErrorBoxDoesNothing)
{
    DeleteFileA((home / "cradle.qvs").c_str());
    int flagInsideBox = -1;
    // Calls the backup again while the first one is still waiting in its box. The inner call must
    // return without a beep or a box, or the events compared below would have more entries.
    onBox = [&](const std::string&, UINT) {
        flagInsideBox = backupInProgress;
        BackupToFolder("AUTOSAVE");
        return IDOK;
    };
    BackupToFolder("AUTOSAVE");

    EXPECT_EQ(1, flagInsideBox);
    EXPECT_EQ((Events{"beep 100", "beep 16", ErrorBox("cradle.qvs", "a file missing"), "beep 100"}), events);
    EXPECT_EQ(0, backupInProgress);

    // With the file back, a quiet backup shows that the refused inner call left nothing behind
    // that blocks the next one.
    WriteFile(home / "cradle.qvs", "back");
    events.clear();
    BackupToFolder("AUTOSAVE");
    EXPECT_EQ(kQuietBackup, events);
}

// A holder that ends without releasing the lock, while another handle keeps the mutex in being
// (a killed holder alone takes its mutex with it), leaves it abandoned: that counts as taken.
TEST_F(BackupTest, LockAbandonedByAHolderThatEndedIsTakenOver)
{
    HANDLE lock = CreateMutexA(nullptr, FALSE, KernelObjectName(kOperationLockName));
    ASSERT_TRUE(lock);
    ASSERT_EQ(WAIT_OBJECT_0, TakeOnAnotherThread(lock));
    BackupToFolder("AUTOSAVE");

    EXPECT_EQ(kQuietBackup, events);
    for (const char* name : CoreFiles)
        EXPECT_EQ(std::string("core ") + name, ReadFile(Backup(name)));
    // Asked from another thread because a mutex lets its owner take it again: on this thread the
    // wait would succeed even if the backup still held it.
    EXPECT_EQ(WAIT_OBJECT_0, TakeOnAnotherThread(lock)) << "the backup kept the lock";
    CloseHandle(lock);
}

TEST_F(BackupTest, PathsThatDoNotFitAreFailedCopiesNeverShortenedOnes)
{
    // 250 characters of folder: "biome.qvs" just fits in 259, "cradle.qvs" does not.
    std::string longHome = home.Path() + std::string(250 - home.Path().size() - 1, 'h') + "\\";
    // MAX_PATH is 260 with the closing null: 250 + 9 characters make 259 and fit, 250 + 10 make
    // 260 and do not.
    ASSERT_EQ(250u, longHome.size());
    MakeFolder(longHome);
    for (const char* name : CoreFiles)
        WriteFile(longHome + name, name);
    SetHostValue("Home Directory", longHome);
    ReadHostSettings();

    BackupToFolder("AUTOSAVE");

    EXPECT_EQ((Events{"beep 100", "beep 16", ErrorBox("cradle.qvs", "a path too long"), "beep 100"}), events);
    EXPECT_FALSE(Exists(Backup("biome.qvs")));  // the core set goes whole or not at all
    EXPECT_FALSE(Exists(Backup("cradle.qvs")));
}

TEST_F(BackupTest, WithoutHostSettingsNothingIsTakenFromTheCurrentDirectory)
{
    DeleteHostKey();
    ReadHostSettings();
    // These are the names a backup would find if it joined an empty folder with a file name, since
    // such a path is relative to the current directory.
    for (const char* name : CoreFiles)
        WriteFile(cwd / name, name);
    WriteFile(cwd / "1234.qpt", "stray");
    WriteFile(cwd / "stray.Keepsakes", "stray");

    BackupToFolder("AUTOSAVE");

    EXPECT_EQ((Events{"beep 100", "beep 16", ErrorBox("biome.qvs", "a file missing"), "beep 100"}), events);
    // No checksums file this time, because not a single copy was made.
    EXPECT_EQ((Names{"Lineage", "Portraits"}), ListFolder(Backup("")));
    EXPECT_TRUE(ListFolder(Backup("Portraits\\")).empty());
}

TEST_F(BackupTest, PictureFolderThatTheHostDoesNotNameIsNothingToBackUp)
{
    // An empty picture folder counts as nothing to do, unlike an absent home folder, where the
    // missing core file is reported.
    SetHostValue("Portrait Directory", "");
    ReadHostSettings();
    BackupToFolder("AUTOSAVE");
    EXPECT_EQ(kQuietBackup, events);
    EXPECT_TRUE(ListFolder(Backup("Portraits\\")).empty());
    EXPECT_EQ((Names{"0001.qln"}), ListFolder(Backup("Lineage\\")));
}

static void* NoMemory(size_t)
{
    return nullptr;
}

TEST_F(BackupTest, WithoutWorkingMemoryNothingIsCopiedAndTheUserIsTold)
{
    {
        // An earlier backup that missed two files leaves nothing to this one's report.
        HeldFile first(portraits / "1234.qpt"), second(portraits / "7abc.qpt");
        BackupToFolder("AUTOSAVE");
    }
    RemoveAutosave();
    events.clear();
    allocatePathBuffer = NoMemory;
    BackupToFolder("AUTOSAVE");
    allocatePathBuffer = std::malloc;

    // The opening beep is absent: the backup fails before it gets that far, and it does not create
    // its folder either.
    EXPECT_EQ((Events{"beep 16", ErrorBox("biome.qvs", "out of memory"), "beep 100"}), events);
    EXPECT_FALSE(Exists(Backup("")));
    EXPECT_EQ(0, backupInProgress);
}

TEST_F(BackupTest, RepeatBackupLeavesCopiesThatMatchAndCopiesTheChangedOnesAndTheCoreSet)
{
    BackupToFolder("AUTOSAVE");
    struct Copy {
        const TestFolder& hostDir;
        const char* name;
        const char* subfolder;
    } copies[] = {{portraits, "1234.qpt", "Portraits\\"}, {portraits, "7abc.qpt", "Portraits\\"},
                  {lineage, "0001.qln", "Lineage\\"}, {home, "summer.Keepsakes", ""}, {home, "winter.Keepsakes", ""},
                  {home, "biome.qvs", ""}, {home, "The Barrow", ""}};
    // Each copy is swapped for one that passes for its source but has other contents. A lookalike
    // that survives was therefore skipped, and real contents prove a fresh copy. The core files
    // are copied even though they seem to match.
    for (const Copy& copy : copies)
        PutLookalikeCopy(copy.hostDir / copy.name, Backup(std::string(copy.subfolder) + copy.name));
    // Must follow the loop above, so that the source's time no longer agrees with its lookalike's.
    MoveLastWrite(portraits / "1234.qpt", 10);  // rewritten by the host with the same size
    DeleteFileA(Backup("winter.Keepsakes").c_str());  // deleted from the backup by hand
    events.clear();

    BackupToFolder("AUTOSAVE");

    EXPECT_EQ(kQuietBackup, events);
    for (const char* left : {"Portraits\\7abc.qpt", "Lineage\\0001.qln", "summer.Keepsakes"})
        EXPECT_TRUE(IsLookalikeCopy(Backup(left))) << left;
    EXPECT_EQ("1234.qpt", ReadFile(Backup("Portraits\\1234.qpt")));
    EXPECT_EQ("winter.Keepsakes", ReadFile(Backup("winter.Keepsakes")));
    for (const char* name : CoreFiles)
        EXPECT_EQ(std::string("core ") + name, ReadFile(Backup(name))) << name;
    EXPECT_TRUE(StagingFoldersUnder(cwd.Path()).empty());
}

TEST_F(BackupTest, PictureHeldOpenWhoseCopyMatchesIsNoFailure)
{
    BackupToFolder("AUTOSAVE");
    HeldFile held(portraits / "1234.qpt");
    // Without a real hold on the file the quiet result would prove nothing.
    ASSERT_TRUE(held.Held());
    events.clear();
    BackupToFolder("AUTOSAVE");
    EXPECT_EQ(kQuietBackup, events);
}
