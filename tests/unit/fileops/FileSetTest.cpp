#include "FeedbackRecorder.h"
#include "backup/Backup.h"
#include "fileops/Staging.h"
#include "host/HostFiles.h"
#include "restore/Restore.h"

#include <set>
#include <utility>

// The core set's renames are the ones written through; the others are the pictures' and albums'.
// The fake system counts the set's distinct renames (a retry is the same one) and, as the test
// asks, refuses one of them for good, refuses everything from one of them on (a run that dies
// there), or copies a folder's whole tree just after one of them (the disk as a kill there leaves it).
namespace {

std::vector<std::pair<std::string, std::string>> setRenames;
int refuseAt = 0;  // 1-based; 0: refuse none
bool refuseLater = false;
int snapshotAt = -1;  // after that many renames of the set; 0: just before the first
std::string snapshotOf, snapshotTo;

int SetRenameNumber(const char* from, const char* to)
{
    std::pair<std::string, std::string> rename(from, to);
    for (size_t i = 0; i < setRenames.size(); ++i)
        if (setRenames[i] == rename)
            return static_cast<int>(i) + 1;
    setRenames.push_back(rename);
    return static_cast<int>(setRenames.size());
}

BOOL WINAPI DecidedMove(LPCSTR from, LPCSTR to, DWORD flags)
{
    // The core files that a restore keeps are a set too, but it is the host's that is tried here.
    if (!(flags & MOVEFILE_WRITE_THROUGH) || std::string(to).rfind(kKeptFolderStart, 0) == 0)
        return MoveFileExA(from, to, flags);
    int number = SetRenameNumber(from, to);
    if (refuseAt && (number == refuseAt || (refuseLater && number > refuseAt))) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (number == 1 && snapshotAt == 0)
        CopyTree(snapshotOf, snapshotTo);
    BOOL moved = MoveFileExA(from, to, flags);
    if (moved && number == snapshotAt)
        CopyTree(snapshotOf, snapshotTo);
    return moved;
}

// As Windows: no rename over a read-only file.
BOOL WINAPI WindowsMove(LPCSTR from, LPCSTR to, DWORD flags)
{
    DWORD attributes = GetFileAttributesA(to);
    if ((flags & MOVEFILE_REPLACE_EXISTING) && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_READONLY)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return MoveFileExA(from, to, flags);
}

BOOL WINAPI Windows9xMove(LPCSTR, LPCSTR, DWORD)
{
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return FALSE;
}

const int kSetRenames = 2 * CoreFileCount;  // each earlier copy aside, each new one into place
const char kMixed[] = "<not one whole set>";

}  // namespace

class CoreSetTest : public OperationTest {
protected:
    void SetUp() override
    {
        OperationTest::SetUp();
        WriteFile(portraits / "1234.qpt", "1234.qpt");
        WriteFile(home / "summer.Keepsakes", "summer");
    }

    void TearDown() override
    {
        moveFileEx = MoveFileExA;
        OperationTest::TearDown();
    }

    static void UseRenames(int refuse, bool refuseAfter, int snapshot, const std::string& of, const std::string& to)
    {
        setRenames.clear();
        refuseAt = refuse;
        refuseLater = refuseAfter;
        snapshotAt = snapshot;
        snapshotOf = of;
        snapshotTo = to;
        moveFileEx = DecidedMove;
    }

    static void WriteCoreSet(const std::string& dir, const std::string& version)
    {
        for (const char* name : CoreFiles)
            WriteFile(dir + name, version + " " + name);
    }

    // The version that all four core files in dir hold, or kMixed.
    static std::string WholeSet(const std::string& dir)
    {
        std::string version = ReadFile(dir + CoreFiles[0]);
        version = version.substr(0, version.find(' '));
        for (const char* name : CoreFiles)
            if (ReadFile(dir + name) != version + " " + name)
                return kMixed;
        return version;
    }

    // Every version of every core file is somewhere under dir: nothing renamed aside was lost.
    static void ExpectKept(const std::string& dir, const std::vector<std::string>& versions, int step)
    {
        std::vector<std::string> contents = ContentsUnder(dir);
        std::set<std::string> held(contents.begin(), contents.end());
        for (const std::string& version : versions)
            for (const char* name : CoreFiles)
                EXPECT_TRUE(held.count(version + " " + name)) << version << " " << name << " after step " << step;
    }

    // What the disk shows after a placement that stopped after step k: the earlier set before
    // the first rename, the new one after the last, and never a whole mix between them.
    static std::string ExpectedAfterStep(int step, const std::string& earlier, const std::string& later)
    {
        return step == 0 ? earlier : step == kSetRenames ? later : kMixed;
    }

    bool Staged(const std::string& dir) const { return !StagingFoldersUnder(dir).empty(); }
    std::string Autosave() const { return Backup(""); }

    static Events BackupWithBox(const char* name) { return {"beep 100", "beep 16", ErrorBox(name, "folder not writable"), "beep 100"}; }
    static Events RestoreWithBox(const char* name)
    {
        return {kRestoreQuestionBox, "beep 100", "beep 16", ErrorBox(name, "folder not writable"), "beep 100"};
    }
};

TEST_F(CoreSetTest, RenameRefusedAtAnyStepLeavesTheEarlierSetWholeAndNothingStaged)
{
    for (int step = 1; step <= kSetRenames; ++step) {
        const char* refused = CoreFiles[(step - 1) % CoreFileCount];
        WriteCoreSet(home.Path(), "v1");
        BackupToFolder("AUTOSAVE");
        WriteCoreSet(home.Path(), "v2");
        WriteFile(home / "summer.Keepsakes", "newer");

        events.clear();
        UseRenames(step, false, -1, "", "");
        BackupToFolder("AUTOSAVE");
        EXPECT_EQ(BackupWithBox(refused), events) << "backup, step " << step;
        EXPECT_EQ("v1", WholeSet(Autosave())) << "backup, step " << step;
        EXPECT_EQ("summer", ReadFile(Backup("summer.Keepsakes"))) << "backup, step " << step;
        EXPECT_FALSE(Staged(cwd.Path())) << "backup, step " << step;

        events.clear();
        UseRenames(step, false, -1, "", "");
        RestoreFromFolder("AUTOSAVE");
        EXPECT_EQ(RestoreWithBox(refused), events) << "restore, step " << step;
        EXPECT_EQ("v2", WholeSet(home.Path())) << "restore, step " << step;
        EXPECT_FALSE(Staged(home.Path())) << "restore, step " << step;
        // Undone, with nothing else of the host changed: nothing to take back, so nothing kept.
        EXPECT_EQ(std::vector<std::string>{"AUTOSAVE"}, ListFolder(cwd.Path())) << "restore, step " << step;
        moveFileEx = MoveFileExA;
        WriteFile(home / "summer.Keepsakes", "summer");
    }
}

TEST_F(CoreSetTest, BackupStoppedBetweenTwoRenamesIsSettledByTheNextRestoreOrBackup)
{
    for (int step = 0; step <= kSetRenames; ++step) {
        TestFolder snapshot;
        WriteCoreSet(home.Path(), "v1");
        BackupToFolder("AUTOSAVE");
        WriteCoreSet(home.Path(), "v2");
        UseRenames(0, false, step, Autosave(), snapshot.Path());
        BackupToFolder("AUTOSAVE");
        moveFileEx = MoveFileExA;
        ReplaceTree(Autosave(), snapshot.Path());

        ExpectKept(Autosave(), {"v1", "v2"}, step);
        std::string left = ExpectedAfterStep(step, "v1", "v2");
        EXPECT_EQ(left, WholeSet(Autosave())) << "after step " << step;

        WriteCoreSet(home.Path(), "v3");
        events.clear();
        // The restore settles the folder first (the backup finished or undone, as its generation
        // stands), then restores the whole set that the folder holds.
        RestoreFromFolder("AUTOSAVE");
        std::string settled = WholeSet(Autosave());
        EXPECT_NE(kMixed, settled) << "restore after step " << step;
        EXPECT_EQ(settled, WholeSet(home.Path())) << "restore after step " << step;
        EXPECT_EQ(3u, events.size()) << "restore after step " << step;

        events.clear();
        BackupToFolder("AUTOSAVE");
        EXPECT_EQ((Events{"beep 100", "beep 100"}), events) << "backup after step " << step;
        EXPECT_EQ(WholeSet(home.Path()), WholeSet(Autosave())) << "backup after step " << step;
        EXPECT_FALSE(Staged(cwd.Path())) << "backup after step " << step;
    }
}

TEST_F(CoreSetTest, RestoreStoppedBetweenTwoRenamesIsRefusedByABackupAndFinishedByTheNextRestore)
{
    for (int step = 0; step <= kSetRenames; ++step) {
        TestFolder snapshot;
        WriteCoreSet(home.Path(), "v1");
        BackupToFolder("AUTOSAVE");
        WriteCoreSet(home.Path(), "v2");
        UseRenames(0, false, step, home.Path(), snapshot.Path());
        RestoreFromFolder("AUTOSAVE");
        moveFileEx = MoveFileExA;
        ReplaceTree(home.Path(), snapshot.Path());

        ExpectKept(home.Path(), {"v1", "v2"}, step);
        std::string left = ExpectedAfterStep(step, "v2", "v1");
        EXPECT_EQ(left, WholeSet(home.Path())) << "after step " << step;

        events.clear();
        BackupToFolder("AUTOSAVE");
        EXPECT_EQ(left == kMixed ? "v1" : left, WholeSet(Autosave())) << "backup after step " << step;
        EXPECT_EQ(left == kMixed ? 4u : 2u, events.size()) << "backup after step " << step;

        events.clear();
        RestoreFromFolder("AUTOSAVE");
        EXPECT_EQ((Events{kRestoreQuestionBox, "beep 100", "beep 100"}), events) << "restore after step " << step;
        EXPECT_EQ(WholeSet(Autosave()), WholeSet(home.Path())) << "restore after step " << step;
        EXPECT_FALSE(Staged(home.Path())) << "restore after step " << step;
    }
}

TEST_F(CoreSetTest, WhenUndoingIsRefusedTooTheNextRunFinishesThePlacement)
{
    WriteCoreSet(home.Path(), "v1");
    BackupToFolder("AUTOSAVE");
    WriteCoreSet(home.Path(), "v2");
    events.clear();
    UseRenames(CoreFileCount + 2, true, -1, "", "");
    BackupToFolder("AUTOSAVE");
    moveFileEx = MoveFileExA;

    EXPECT_EQ(BackupWithBox("cradle.qvs"), events);
    EXPECT_EQ(kMixed, WholeSet(Autosave()));
    ExpectKept(Autosave(), {"v1", "v2"}, CoreFileCount + 1);

    events.clear();
    BackupToFolder("AUTOSAVE");
    EXPECT_EQ((Events{"beep 100", "beep 100"}), events);
    EXPECT_EQ("v2", WholeSet(Autosave()));
    EXPECT_FALSE(Staged(cwd.Path()));
}

TEST_F(CoreSetTest, ReadOnlyCopiesAreReplacedWhereWindowsRefusesToRenameOverThem)
{
    const std::vector<std::string> hostFiles = {home / "biome.qvs", home / "The Barrow", portraits / "1234.qpt",
                                                lineage / "0001.qln", home / "summer.Keepsakes"};
    auto writeReadOnly = [&](const std::string& version) {
        WriteCoreSet(home.Path(), version);
        WriteFile(portraits / "1234.qpt", version);
        WriteFile(lineage / "0001.qln", version);
        WriteFile(home / "summer.Keepsakes", version);
        for (const std::string& path : hostFiles)
            SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY);
    };
    auto clearReadOnly = [&] {
        for (const std::string& path : hostFiles)
            SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    };
    moveFileEx = WindowsMove;
    writeReadOnly("v1");
    BackupToFolder("AUTOSAVE");
    clearReadOnly();
    writeReadOnly("v2");
    BackupToFolder("AUTOSAVE");

    EXPECT_EQ((Events{"beep 100", "beep 100", "beep 100", "beep 100"}), events);
    EXPECT_EQ("v2", WholeSet(Autosave()));
    for (const char* copy : {"Portraits\\1234.qpt", "Lineage\\0001.qln", "summer.Keepsakes"})
        EXPECT_EQ("v2", ReadFile(Backup(copy))) << copy;
    EXPECT_TRUE(GetFileAttributesA(Backup("The Barrow").c_str()) & FILE_ATTRIBUTE_READONLY);
    EXPECT_FALSE(GetFileAttributesA(Backup("cradle.qvs").c_str()) & FILE_ATTRIBUTE_READONLY);

    // The host's read-only files take back the backup's copies, read-only as they were backed up.
    clearReadOnly();
    writeReadOnly("v3");
    events.clear();
    RestoreFromFolder("AUTOSAVE");
    EXPECT_EQ((Events{kRestoreQuestionBox, "beep 100", "beep 100"}), events);
    EXPECT_EQ("v2", WholeSet(home.Path()));
    EXPECT_EQ("v2", ReadFile(portraits / "1234.qpt"));
    EXPECT_EQ("v2", ReadFile(lineage / "0001.qln"));
    EXPECT_TRUE(GetFileAttributesA((home / "biome.qvs").c_str()) & FILE_ATTRIBUTE_READONLY);
    clearReadOnly();
    for (const char* name : {"biome.qvs", "The Barrow", "Portraits\\1234.qpt", "Lineage\\0001.qln", "summer.Keepsakes"})
        SetFileAttributesA(Backup(name).c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(CoreSetTest, WithoutMoveFileExTheSetIsReplacedWholeBothWays)
{
    moveFileEx = Windows9xMove;
    WriteCoreSet(home.Path(), "v1");
    BackupToFolder("AUTOSAVE");
    WriteCoreSet(home.Path(), "v2");
    BackupToFolder("AUTOSAVE");
    EXPECT_EQ("v2", WholeSet(Autosave()));
    WriteCoreSet(home.Path(), "v3");
    RestoreFromFolder("AUTOSAVE");

    EXPECT_EQ((Events{"beep 100", "beep 100", "beep 100", "beep 100", kRestoreQuestionBox, "beep 100", "beep 100"}),
              events);
    EXPECT_EQ("v2", WholeSet(home.Path()));
    EXPECT_FALSE(Staged(cwd.Path()));
    EXPECT_FALSE(Staged(home.Path()));
}
