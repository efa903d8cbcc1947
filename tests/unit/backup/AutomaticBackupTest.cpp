#include "FeedbackRecorder.h"
#include "backup/Backup.h"
#include "backup/SaveWatch.h"
#include "fileops/CopyFailures.h"
#include "fileops/Progress.h"
#include "fileops/Staging.h"
#include "history/Room.h"
#include "host/HostFiles.h"
#include "operation/OperationLock.h"
#include "restore/Restore.h"
#include "settings/UserSettings.h"

#include <cstdlib>

using Names = std::vector<std::string>;

static const char kAutomatic[] = "Automatic backups";
static const char kAutomaticPrefix[] = "Automatic backups\\";

// A whole core set whose files all have this size and last-write time (in seconds, and 100 ns ticks).
static CoreSetStamp Stamp(DWORD size, ULONGLONG seconds, ULONGLONG ticksMore = 0)
{
    CoreSetStamp stamp = {};
    stamp.whole = true;
    ULONGLONG ticks = (13000000000ULL + seconds) * 10000000ULL + ticksMore;
    for (int i = 0; i < CoreFileCount; ++i) {
        stamp.sizeLow[i] = size;
        stamp.lastWrite[i].dwLowDateTime = static_cast<DWORD>(ticks);
        stamp.lastWrite[i].dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    }
    return stamp;
}

TEST(DecideBackup, BacksUpOnlyASettledSaveThatTheNewestBackupDoesNotHoldAndRetriesAFailureAMinuteLater)
{
    const CoreSetStamp save = Stamp(100, 500);
    CoreSetStamp oneMissing = save;
    oneMissing.whole = false;
    CoreSetStamp oneLonger = save;
    oneLonger.sizeLow[2] = 101;
    CoreSetStamp oneCreatedLater = save;
    oneCreatedLater.created[1].dwHighDateTime = 1;
    struct Case {
        const char* what;
        CoreSetStamp seen, backedUp;
        bool seenOnce;
        DWORD lastChange, now;
        bool on, busy;
        SaveWatchDecision expected;
        bool retrying = false;  // its backup failed: tried again at retryAt
        DWORD retryAt = 0;
    } cases[] = {
        {"settled and different", save, Stamp(100, 400), true, 0, 10000, true, false, kWatchBackUpNow},
        {"settled, no backup yet", save, {}, true, 0, 10000, true, false, kWatchBackUpNow},
        {"one file longer than its copy", oneLonger, save, true, 0, 10000, true, false, kWatchBackUpNow},
        {"still changing", save, Stamp(100, 400), true, 0, 9999, true, false, kWatchSettling},
        {"settled across the tick count's wrap", save, {}, true, 0xFFFFF000, 0x2000, true, false, kWatchBackUpNow},
        {"same as the newest backup", save, save, true, 0, 10000, true, false, kWatchIdle},
        {"copies on a FAT volume, rounded up to the even second", Stamp(100, 500, 1234567), Stamp(100, 502), true, 0,
         10000, true, false, kWatchIdle},
        {"copies on a FAT volume, rounded down", Stamp(100, 501, 9999999), Stamp(100, 500), true, 0, 10000, true,
         false, kWatchIdle},
        {"copies on a FAT volume, a save 2 s later", Stamp(100, 502, 1234567), Stamp(100, 500), true, 0, 10000, true,
         false, kWatchBackUpNow},
        {"copies 3 s older", save, Stamp(100, 497), true, 0, 10000, true, false, kWatchBackUpNow},
        {"a core file missing", oneMissing, {}, true, 0, 10000, true, false, kWatchIdle},
        {"turned off", save, {}, true, 0, 10000, false, false, kWatchIdle},
        {"another operation running", save, {}, true, 0, 10000, true, true, kWatchNotNow},
        {"another operation, still changing", save, {}, true, 0, 5000, true, true, kWatchSettling},
        {"nothing read yet", save, {}, false, 0, 10000, true, false, kWatchIdle},
        {"a creation time not the copy's", oneCreatedLater, save, true, 0, 10000, true, false, kWatchBackUpNow},
        {"failed, before its retry", save, {}, true, 0, 70000, true, false, kWatchIdle, true, 70001},
        {"failed, tried again once the minute is over", save, {}, true, 0, 70001, true, false, kWatchBackUpNow, true,
         70001},
        {"failed, a retry past the tick count's wrap", save, {}, true, 0xFFFF0000, 0xFFFFF000, true, false, kWatchIdle,
         true, 0x1000},
        {"failed, retried past the wrap", save, {}, true, 0xFFFF0000, 0x1000, true, false, kWatchBackUpNow, true,
         0x1000},
        {"failed, but turned off", save, {}, true, 0, 70001, false, false, kWatchIdle, true, 70001},
    };
    for (const Case& c : cases) {
        SaveWatch watch = {};
        watch.seenOnce = c.seenOnce;
        watch.lastSeen = c.seen;
        watch.lastChange = c.lastChange;
        watch.backedUp = c.backedUp;
        watch.retrying = c.retrying;
        watch.retryAt = c.retryAt;
        EXPECT_EQ(c.expected, DecideBackup(watch, c.now, c.on, c.busy)) << c.what;
    }
}

class AutomaticBackupTest : public OperationTest {
protected:
    void SetUp() override
    {
        OperationTest::SetUp();
        for (const char* name : CoreFiles)
            WriteFile(home / name, std::string("core ") + name);
        WriteFile(portraits / "1234.qpt", "portrait");
        WriteFile(lineage / "0001.qln", "lineage");
    }
    void TearDown() override
    {
        // The hook is global and outlives the test, so it must not keep pointing at a change meant
        // for one test.
        afterCoreSetStaged = NoChange;
        OperationTest::TearDown();
    }
    static void NoChange() {}
    std::string Automatic(const std::string& name) const { return cwd / (kAutomaticPrefix + name); }

    // A save rewritten later with the same size: only its time tells.
    static std::string hostFile;
    // Static, with the path in hostFile, because the hook is a plain function pointer and cannot
    // carry an object or a capture.
    static void RewriteHostFile() { MoveLastWrite(hostFile, 30); }
    static void RemoveHostFile() { DeleteFileA(hostFile.c_str()); }
};
std::string AutomaticBackupTest::hostFile;

// Times are passed in, so no tick really waits: first seen at 1000, the save is due at 11000;
// found rewritten at 12000, it is due at 22000.
TEST_F(AutomaticBackupTest, WatchReadsTheCoreSetEachTickAndWaitsForItToSettle)
{
    SaveWatch watch = {};
    StartWatch(watch, kAutomaticPrefix);
    EXPECT_EQ(kWatchSettling, WatchTick(watch, 1000, true, false)) << "a save seen first at the start";
    EXPECT_EQ(kWatchSettling, WatchTick(watch, 6000, true, false));
    EXPECT_EQ(kWatchBackUpNow, WatchTick(watch, 11000, true, false));

    MoveLastWrite(home / "cradle.qvs", 5);
    EXPECT_EQ(kWatchSettling, WatchTick(watch, 12000, true, false)) << "rewritten: the quiet period starts anew";
    EXPECT_EQ(kWatchNotNow, WatchTick(watch, 22000, true, true));
    EXPECT_EQ(kWatchBackUpNow, WatchTick(watch, 22000, true, false));
    NoteFailedBackup(watch, 22000);
    EXPECT_EQ(kWatchIdle, WatchTick(watch, 27000, true, false)) << "failed: not before a minute has passed";
    EXPECT_EQ(kWatchBackUpNow, WatchTick(watch, 82000, true, false)) << "failed a minute ago";
    // This failure would put the retry at 142000. The new save drops that wait and is due at
    // 93000, ten seconds after it was seen.
    NoteFailedBackup(watch, 82000);
    MoveLastWrite(home / "cradle.qvs", 5);
    EXPECT_EQ(kWatchSettling, WatchTick(watch, 83000, true, false)) << "a new save after the failure";
    EXPECT_EQ(kWatchBackUpNow, WatchTick(watch, 93000, true, false)) << "settled, without waiting for the retry";

    ASSERT_EQ(kQuietBackupDone, BackupQuietly(kAutomatic));
    // Started again so that the watch reads the backup just made as the newest one; the save it
    // holds is then idle from the first tick.
    StartWatch(watch, kAutomaticPrefix);
    EXPECT_EQ(kWatchIdle, WatchTick(watch, 23000, true, false)) << "the backup holds this save";
    EXPECT_EQ(kWatchIdle, WatchTick(watch, 40000, true, false));

    MoveLastWrite(home / "biome.qvs", 5);
    DeleteFileA((home / "The Roster").c_str());
    EXPECT_EQ(kWatchIdle, WatchTick(watch, 41000, true, false)) << "an incomplete core set";
    EXPECT_EQ(kWatchIdle, WatchTick(watch, 60000, true, false));
    WriteFile(home / "The Roster", "core The Roster, saved again");
    EXPECT_EQ(kWatchIdle, WatchTick(watch, 61000, false, false)) << "turned off";

    // Changes are not timed while the watch is turned off: counted from 61000 the save would be 19
    // s old and due, but its quiet period starts at this tick.
    EXPECT_EQ(kWatchSettling, WatchTick(watch, 80000, true, false));
    EXPECT_EQ(kWatchBackUpNow, WatchTick(watch, 91000, true, false));
    NoteFailedBackup(watch, 91000);
    EXPECT_EQ(kWatchIdle, WatchTick(watch, 96000, true, false)) << "failed or paused: not before its retry";
    EXPECT_EQ(kWatchBackUpNow, WatchTick(watch, 91000 + kRetryMilliseconds, true, false)) << "its retry";
    MoveLastWrite(home / "biome.qvs", 5);
    EXPECT_EQ(kWatchSettling, WatchTick(watch, 152000, true, false)) << "a new save settles as ever";
}

TEST_F(AutomaticBackupTest, BackupIsSilentAndKeepsTheEarlierOneAsAGeneration)
{
    ASSERT_EQ(kQuietBackupDone, BackupQuietly(kAutomatic));
    WriteFile(home / "The Barrow", "core The Barrow, saved again");
    ASSERT_EQ(kQuietBackupDone, BackupQuietly(kAutomatic));

    EXPECT_TRUE(events.empty()) << events.front();
    EXPECT_EQ("core The Barrow, saved again", ReadFile(Automatic("The Barrow")));
    EXPECT_EQ("portrait", ReadFile(Automatic("Portraits\\1234.qpt")));
    Names generations = ListFolder(Automatic("Earlier backups\\"));
    ASSERT_EQ(1u, generations.size());
    EXPECT_EQ("core The Barrow", ReadFile(Automatic("Earlier backups\\" + generations[0] + "\\The Barrow")));
    EXPECT_FALSE(Exists(cwd / "AUTOSAVE"));

    // What the history holds, by its records: the newest core set and the copy the generation keeps.
    HistorySize history;
    MeasureHistory(kAutomaticPrefix, history);
    EXPECT_EQ(2u, history.backups);
    // The generation adds just the 15 bytes of the one core file that was replaced; the unchanged
    // core files and the pictures add nothing to its share.
    ULONGLONG bytes = std::string("core The Barrow").size();
    for (const char* name : CoreFiles)
        bytes += ReadFile(Automatic(name)).size();
    EXPECT_EQ(bytes, history.bytes);
}

// A host that saves while the backup copies: the core set read after staging differs from the one
// read before the first copy, and the backup is undone, the folder and its generations as before.
TEST_F(AutomaticBackupTest, CoreFileThatChangesDuringItsCopyMakesNoBackupCount)
{
    struct Case {
        const char* what;
        void (*change)();
    } cases[] = {{"rewritten, same size, later", RewriteHostFile}, {"removed", RemoveHostFile}};
    for (const Case& c : cases) {
        // The backup made next is the one to compare with, so the hook of the round before must
        // not tear it.
        afterCoreSetStaged = NoChange;
        for (const char* name : CoreFiles)
            WriteFile(home / name, std::string("core ") + name + " " + c.what);
        ASSERT_EQ(kQuietBackupDone, BackupQuietly(kAutomatic)) << c.what;
        TestFolder before;
        CopyTree(Automatic(""), before / "copy\\");

        // A replaced picture, a new one and a changed core file give the undo one of each kind to
        // take back.
        WriteFile(portraits / "1234.qpt", std::string("portrait, changed ") + c.what);
        WriteFile(portraits / "5678.qpt", "portrait, new");
        WriteFile(home / "cradle.qvs", std::string("cradle, changed ") + c.what);
        hostFile = home / "biome.qvs";
        afterCoreSetStaged = c.change;
        EXPECT_EQ(kQuietBackupTorn, BackupQuietly(kAutomatic)) << c.what;

        EXPECT_TRUE(events.empty()) << c.what;
        EXPECT_EQ(ContentsUnder(before / "copy\\"), ContentsUnder(Automatic(""))) << c.what;
        EXPECT_EQ(ListFolder(before / "copy\\Portraits\\"), ListFolder(Automatic("Portraits\\"))) << c.what;
        EXPECT_EQ(ListFolder(before / "copy\\Earlier backups\\"), ListFolder(Automatic("Earlier backups\\"))) << c.what;
        EXPECT_TRUE(StagingFoldersUnder(cwd.Path()).empty()) << c.what;
        EXPECT_EQ(0, backupInProgress);
        WriteFile(home / "biome.qvs", "biome");
        DeleteFileA((portraits / "5678.qpt").c_str());
    }
}

TEST_F(AutomaticBackupTest, IncompleteCoreSetOrABackupUnderWayChangesNothing)
{
    DeleteFileA((home / "The Roster").c_str());
    EXPECT_EQ(kQuietBackupTorn, BackupQuietly(kAutomatic));
    EXPECT_TRUE(ContentsUnder(Automatic("")).empty());

    WriteFile(home / "The Roster", "roster");
    // Another operation of this program holds the lock, as one copying on the worker does.
    HANDLE lock = TryTakeOperationLock();
    // This same thread owns the lock, and a Windows mutex lets its owner in a second time, so the
    // busy answer below cannot rest on a wait for the mutex alone.
    ASSERT_NE(nullptr, lock);
    EXPECT_EQ(kQuietBackupBusy, BackupQuietly(kAutomatic));
    ReleaseOperationLock(lock);
    EXPECT_TRUE(ContentsUnder(Automatic("")).empty());
    EXPECT_TRUE(events.empty());
}

TEST_F(AutomaticBackupTest, FileHeldOpenFailsTheBackupWithItsReason)
{
    ASSERT_EQ(kQuietBackupDone, BackupQuietly(kAutomatic));
    WriteFile(home / "The Barrow", "saved again");
    HeldFile held(home / "The Barrow");
    ASSERT_TRUE(held.Held());
    DWORD error = 0;
    EXPECT_EQ(kQuietBackupFailed, BackupQuietly(kAutomatic, &error));
    EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION), error);
    EXPECT_EQ("core The Barrow", ReadFile(Automatic("The Barrow")));
    EXPECT_TRUE(events.empty());
}

static const char kSettingsKey[] = "Software\\Hollowkeep";

TEST(BackUpEachSave, AbsentIsOnAndWhatIsWrittenIsReadBack)
{
    // The key goes with all its values, here and at the end, so the first read sees the default
    // and nothing is left for other tests.
    RegDeleteKeyA(HKEY_CURRENT_USER, kSettingsKey);
    EXPECT_TRUE(ReadBackUpEachSave()) << "absent";
    ASSERT_TRUE(WriteBackUpEachSave(false));
    EXPECT_FALSE(ReadBackUpEachSave());
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_ALL_ACCESS, &key));
    // Starts at 7 so that a query that wrote nothing cannot pass for the stored 0.
    DWORD value = 7, type = 0, size = sizeof value;
    RegQueryValueExA(key, "Back Up Each Save", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    EXPECT_EQ(static_cast<DWORD>(REG_DWORD), type);
    EXPECT_EQ(0u, value);
    ASSERT_TRUE(WriteBackUpEachSave(true));
    EXPECT_TRUE(ReadBackUpEachSave());
    // Two bytes: the character and its terminator. Read as text it would say off, but the type is
    // not the one written by the program, so the default of on applies.
    RegSetValueExA(key, "Back Up Each Save", 0, REG_SZ, reinterpret_cast<const BYTE*>("0"), 2);
    EXPECT_TRUE(ReadBackUpEachSave()) << "a value of another type";
    RegCloseKey(key);
    RegDeleteKeyA(HKEY_CURRENT_USER, kSettingsKey);
}

// A Backup As or a restore whose Yes comes while an automatic backup copies: refused at the lock,
// before it touches anything of the running backup's job, whose failures, count and stop stand.
TEST_F(AutomaticBackupTest, AnOperationRefusedAtTheLockLeavesTheRunningBackupsTallyAndStopAlone)
{
    ASSERT_EQ(kQuietBackupDone, BackupQuietly(kAutomatic));
    WriteFile(home / "The Barrow", "saved again");
    BackupJob automatic = {};
    QuietBackupOutcome outcome;
    ASSERT_TRUE(BeginQuietBackup(automatic, kAutomatic, outcome));
    BindTally(&automatic.tally);
    NoteCopyFailure("0001.qpt");
    CountFileDone();
    BindTally(nullptr);
    AskToStop(automatic.tally);

    BackupJob user = {};
    EXPECT_FALSE(BeginBackup(user, "AUTOSAVE"));
    RestoreJob* restore = static_cast<RestoreJob*>(calloc(1, sizeof(RestoreJob)));
    ASSERT_TRUE(StartRestore(*restore, kAutomatic));
    DecideRestoreJob(*restore);
    ASSERT_TRUE(AskToRestore(*restore));
    EXPECT_FALSE(BeginRestore(*restore));
    free(restore);

    EXPECT_EQ(1, automatic.tally.failureCount);
    EXPECT_STREQ("0001.qpt", automatic.tally.firstFailure);
    EXPECT_EQ(1, automatic.tally.done);
    EXPECT_NE(0, automatic.tally.stop);
    CopyQuietBackup(automatic);
    EXPECT_EQ(kQuietBackupStopped, EndQuietBackup(automatic));
    EXPECT_EQ("core The Barrow", ReadFile(Automatic("The Barrow")));
}
