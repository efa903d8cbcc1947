#include "FeedbackRecorder.h"
#include "backup/Backup.h"
#include "fileops/Checksum.h"
#include "fileops/Progress.h"
#include "fileops/Staging.h"
#include "fileops/Stamp.h"
#include "history/Chain.h"
#include "history/GenerationRecord.h"
#include "history/History.h"
#include "history/Layout.h"
#include "host/HostFiles.h"

#include <cstdlib>
#include <map>

// What a backup folder holds as a backup: each file of its layout by its path, with its content;
// the history's own files and the earlier backups left out.
using Layout = std::map<std::string, std::string>;

static Layout LayoutOf(const std::string& prefix)
{
    Layout layout;
    for (const char* area : {"", "Portraits\\", "Lineage\\"}) {
        for (const std::string& name : ListFolder(prefix + area)) {
            std::string path = prefix + area + name;
            if (name.rfind("Hollowkeep", 0) == 0 || GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_DIRECTORY)
                continue;
            layout[std::string(area) + name] = ReadFile(path);
        }
    }
    return layout;
}

// The moves of a backup, counted; the disk as a kill just before the chosen one would leave it.
namespace {
int movesMade = 0;
int snapshotBefore = 0;  // 1-based; 0: none
std::string snapshotOf, snapshotTo;

BOOL WINAPI CountedMove(LPCSTR from, LPCSTR to, DWORD flags)
{
    if (++movesMade == snapshotBefore)
        CopyTree(snapshotOf, snapshotTo);
    return MoveFileExA(from, to, flags);
}

// The disk as a kill would leave it once the first picture's copy is kept whole in the generation,
// before its new copy is renamed over the earlier one.
BOOL WINAPI SnapshotBeforeFirstPictureReplaced(LPCSTR from, LPCSTR to, DWORD flags)
{
    if (!snapshotBefore && std::string(from).find("Portraits\\Hollowkeep unfinished copies") != std::string::npos) {
        snapshotBefore = 1;
        CopyTree(snapshotOf, snapshotTo);
    }
    return MoveFileExA(from, to, flags);
}
}  // namespace

// Every file under a folder, at any depth, by its path, with its content; "<folder>" for a folder.
static Layout TreeOf(const std::string& prefix)
{
    Layout tree;
    for (const std::string& name : ListFolder(prefix)) {
        std::string path = prefix + name;
        if (GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_DIRECTORY) {
            tree[name] = "<folder>";
            for (const auto& inner : TreeOf(path + "\\"))
                tree[name + "\\" + inner.first] = inner.second;
        } else {
            tree[name] = ReadFile(path);
        }
    }
    return tree;
}

// A stop asked just before the chosen move of a backup, as the user's Stop reaches the copying.
namespace {
int stopBefore = 0;  // 1-based; 0: none

BOOL WINAPI MoveThenStop(LPCSTR from, LPCSTR to, DWORD flags)
{
    if (++movesMade == stopBefore)
        AskToStop(BoundTally());
    return MoveFileExA(from, to, flags);
}
}  // namespace

class HistoryTest : public OperationTest {
protected:
    void SetUp() override
    {
        OperationTest::SetUp();
        for (const char* name : CoreFiles)
            WriteFile(home / name, std::string("core ") + name);
        WriteFile(home / "summer.Keepsakes", "summer");
        WriteFile(portraits / "1234.qpt", "1234 first");
        WriteFile(portraits / "5555.qpt", "5555 first");
        WriteFile(lineage / "0001.qln", "0001 first");
        movesMade = 0;
        snapshotBefore = 0;
    }
    void TearDown() override
    {
        moveFileEx = MoveFileExA;
        OperationTest::TearDown();
    }

    // The second backup's changes: a core file, a picture and an album rewritten, a picture added.
    void ChangeHost()
    {
        WriteFile(home / "The Barrow", "barrow second");
        MoveLastWrite(home / "The Barrow", 5);
        WriteFile(portraits / "1234.qpt", "1234 second, longer");
        WriteFile(home / "summer.Keepsakes", "summer second");
        WriteFile(portraits / "7777.qpt", "7777 new");
    }

    std::string Earlier() const { return Backup("Earlier backups\\"); }
    std::vector<std::string> Generations() const { return ListFolder(Earlier()); }
};

static std::string LocalStamp(const FILETIME& time)
{
    FILETIME local;
    SYSTEMTIME parts;
    FileTimeToLocalFileTime(&time, &local);
    FileTimeToSystemTime(&local, &parts);
    char stamp[StampSize];
    ComposeStamp(parts, stamp);
    return stamp;
}

TEST_F(HistoryTest, ABackupMovesWhatItReplacesIntoAGenerationNamedForTheBackupBefore)
{
    BackupToFolder("AUTOSAVE");
    FILETIME firstTaken;
    ASSERT_TRUE(ReadBackupTime(Backup("").c_str(), firstTaken));
    Layout first = LayoutOf(Backup(""));
    WIN32_FILE_ATTRIBUTE_DATA firstPicture;
    ASSERT_TRUE(GetFileAttributesExA(Backup("Portraits\\1234.qpt").c_str(), GetFileExInfoStandard, &firstPicture));
    ChangeHost();
    BackupToFolder("AUTOSAVE");

    EXPECT_EQ((Events{"beep 100", "beep 100", "beep 100", "beep 100"}), events);
    ASSERT_EQ((std::vector<std::string>{LocalStamp(firstTaken)}), Generations());
    std::string generation = Earlier() + LocalStamp(firstTaken) + "\\";
    // Only what changed, as the first backup held it; the core copies that the second repeats are gone.
    EXPECT_EQ((Layout{{"The Barrow", first["The Barrow"]},
                      {"summer.Keepsakes", first["summer.Keepsakes"]},
                      {"Portraits\\1234.qpt", first["Portraits\\1234.qpt"]}}),
              LayoutOf(generation));
    EXPECT_EQ((std::vector<std::string>{kRecordName, "Lineage", "Portraits", "The Barrow", "summer.Keepsakes"}),
              ListFolder(generation));

    GenerationRecord record;
    ASSERT_TRUE(ReadGenerationRecord(generation.c_str(), record));
    EXPECT_EQ(0, CompareFileTime(&firstTaken, &record.taken));
    FILETIME secondTaken;
    ASSERT_TRUE(ReadBackupTime(Backup("").c_str(), secondTaken));
    EXPECT_EQ(0, CompareFileTime(&secondTaken, &record.next));
    const RecordEntry* added = FindRecordEntry(record, kPictureArea, "7777.qpt");
    ASSERT_NE(nullptr, added);
    EXPECT_EQ(kAddedByNext, added->kind);
    const RecordEntry* kept = FindRecordEntry(record, kPictureArea, "1234.qpt");
    ASSERT_NE(nullptr, kept);
    EXPECT_EQ(kOwnCopy, kept->kind);
    EXPECT_EQ(first["Portraits\\1234.qpt"].size(), kept->sizeLow);
    EXPECT_EQ(0, CompareFileTime(&firstPicture.ftLastWriteTime, &kept->lastWrite));
    // Its checksum moved with it from the folder's record.
    const std::string& keptBytes = first["Portraits\\1234.qpt"];
    EXPECT_TRUE(kept->checksummed);
    EXPECT_EQ(UpdateCrc32(0, keptBytes.data(), keptBytes.size()), kept->checksum);
    EXPECT_EQ(4u, record.count);
    ReleaseGenerationRecord(record);

    EXPECT_EQ("1234 second, longer", ReadFile(Backup("Portraits\\1234.qpt")));
    EXPECT_EQ("7777 new", ReadFile(Backup("Portraits\\7777.qpt")));
    EXPECT_TRUE(StagingFoldersUnder(cwd.Path()).empty());
}

TEST_F(HistoryTest, ABackupThatChangesNothingMakesNoGenerationAndKeepsTheFolderTime)
{
    BackupToFolder("AUTOSAVE");
    FILETIME before;
    ASSERT_TRUE(ReadBackupTime(Backup("").c_str(), before));
    Sleep(20);
    BackupToFolder("AUTOSAVE");

    EXPECT_FALSE(Exists(Earlier()));
    FILETIME after;
    ASSERT_TRUE(ReadBackupTime(Backup("").c_str(), after));
    EXPECT_EQ(0, CompareFileTime(&before, &after));
}

TEST_F(HistoryTest, EachBackupAddsAGenerationLinkedToTheNext)
{
    BackupToFolder("AUTOSAVE");
    for (int i = 0; i < 3; ++i) {
        WriteFile(home / "biome.qvs", "biome " + std::to_string(i));
        MoveLastWrite(home / "biome.qvs", 10 * (i + 1));
        BackupToFolder("AUTOSAVE");
    }
    ChainLink* links;
    size_t count;
    ASSERT_TRUE(ReadGenerationChain(Backup("").c_str(), &links, &count));
    ASSERT_EQ(3u, count);
    for (size_t i = 0; i < count; ++i) {
        EXPECT_TRUE(links[i].linked) << i;
        if (i + 1 < count) {
            EXPECT_EQ(0, CompareFileTime(&links[i + 1].next, &links[i].taken)) << i;
        }
    }
    std::free(links);
}

// A folder of an older Hollowkeep has no time of its own: its core copies' newest last-write names
// the generation.
TEST_F(HistoryTest, AFolderWithoutItsTimeNamesItsGenerationByItsNewestCoreCopy)
{
    BackupToFolder("AUTOSAVE");
    DeleteFileA(Backup(kBackupTimeName).c_str());
    WIN32_FILE_ATTRIBUTE_DATA newest = {};
    for (const char* name : CoreFiles) {
        WIN32_FILE_ATTRIBUTE_DATA data;
        GetFileAttributesExA(Backup(name).c_str(), GetFileExInfoStandard, &data);
        if (CompareFileTime(&data.ftLastWriteTime, &newest.ftLastWriteTime) > 0)
            newest = data;
    }
    ChangeHost();
    BackupToFolder("AUTOSAVE");

    EXPECT_EQ((std::vector<std::string>{LocalStamp(newest.ftLastWriteTime)}), Generations());
}

// A kill before any one of the backup's renames, the disk then as it leaves it: the next operation
// puts the folder back as before that backup, or, once its record is in place, as after it with
// the earlier copies in the generation. Never a mix.
TEST_F(HistoryTest, ABackupEndedBeforeAnyOfItsRenamesIsUndoneOrFinishedWhole)
{
    BackupToFolder("AUTOSAVE");
    Layout first = LayoutOf(Backup(""));
    TestFolder snapshots;
    std::string firstState = snapshots / "first\\";
    CopyTree(Backup(""), firstState);
    ChangeHost();
    moveFileEx = CountedMove;
    BackupToFolder("AUTOSAVE");
    int renames = movesMade;
    Layout second = LayoutOf(Backup(""));
    Layout kept = {{"The Barrow", first["The Barrow"]},
                   {"summer.Keepsakes", first["summer.Keepsakes"]},
                   {"Portraits\\1234.qpt", first["Portraits\\1234.qpt"]}};
    ASSERT_GE(renames, 8);

    snapshotOf = Backup("");
    int undone = 0;
    for (int before = 1; before <= renames + 1; ++before) {
        SCOPED_TRACE("ended before rename " + std::to_string(before));
        std::string killed = snapshots / ("killed " + std::to_string(before) + "\\");
        ReplaceTree(Backup(""), firstState);
        movesMade = 0;
        snapshotBefore = before;
        snapshotTo = killed;
        BackupToFolder("AUTOSAVE");
        snapshotBefore = 0;
        if (before > renames)
            CopyTree(Backup(""), killed);  // ended after its last rename
        ReplaceTree(Backup(""), killed);

        ASSERT_TRUE(RecoverHistory(Backup("").c_str()));
        std::vector<std::string> generations = Exists(Earlier()) ? Generations() : std::vector<std::string>{};
        if (generations.empty()) {
            ++undone;
            EXPECT_EQ(first, LayoutOf(Backup("")));
        } else {
            ASSERT_EQ(1u, generations.size());
            EXPECT_EQ(second, LayoutOf(Backup("")));
            EXPECT_EQ(kept, LayoutOf(Earlier() + generations[0] + "\\"));
            EXPECT_FALSE(Exists(Earlier() + generations[0] + "\\" + kJournalName));
        }
        EXPECT_TRUE(StagingFoldersUnder(cwd.Path()).empty());
    }
    // Both outcomes were met: the early ends undone, the late ones finished.
    EXPECT_GT(undone, 0);
    EXPECT_LT(undone, renames + 1);
}

// The listing knows names as they are spelt, the file system in any case: a host picture whose
// name changed only in case still replaces its copy, which is kept, and is no name added.
TEST_F(HistoryTest, ACopyWhoseNameDiffersOnlyInCaseIsKeptNotNotedAsAdded)
{
    BackupToFolder("AUTOSAVE");
    DeleteFileA((portraits / "1234.qpt").c_str());
    WriteFile(portraits / "1234.QPT", "1234 renamed");
    BackupToFolder("AUTOSAVE");

    ASSERT_EQ(1u, Generations().size());
    std::string generation = Earlier() + Generations()[0] + "\\";
    EXPECT_EQ("1234 first", ReadFile(generation + "Portraits\\1234.qpt"));
    GenerationRecord record;
    ASSERT_TRUE(ReadGenerationRecord(generation.c_str(), record));
    for (size_t i = 0; i < record.count; ++i)
        EXPECT_EQ(kOwnCopy, record.entries[i].kind) << record.entries[i].name;
    ReleaseGenerationRecord(record);
    EXPECT_EQ("1234 renamed", ReadFile(Backup("Portraits\\1234.qpt")));
}

// Stopped at any point, a backup leaves its folder, its earlier backups and its own files exactly
// as before it, with no box; a stop that comes after its record is in place is too late, and the
// backup stands whole. A first backup stopped takes away everything it made, the folder too.
TEST_F(HistoryTest, ABackupStoppedAnywhereLeavesItsFolderAsBefore)
{
    struct Case {
        const char* what;
        bool first;
    } cases[] = {{"into a folder with a backup", false}, {"the folder's first", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestFolder snapshots;
        std::string beforeState = snapshots / "before\\";
        if (!c.first) {
            BackupToFolder("AUTOSAVE");
            ChangeHost();
            CopyTree(Backup(""), beforeState);
        }
        Layout before = c.first ? Layout() : TreeOf(Backup(""));
        moveFileEx = CountedMove;
        movesMade = 0;
        BackupToFolder("AUTOSAVE");
        int renames = movesMade;
        Layout after = TreeOf(Backup(""));
        ASSERT_GE(renames, 4);

        moveFileEx = MoveThenStop;
        int undone = 0;
        for (int at = 1; at <= renames; ++at) {
            SCOPED_TRACE("stopped before move " + std::to_string(at));
            if (c.first)
                ReplaceTree(Backup(""), snapshots / "none\\");
            else
                ReplaceTree(Backup(""), beforeState);
            if (c.first)
                RemoveDirectoryA(Backup("").c_str());
            movesMade = 0;
            stopBefore = at;
            events.clear();
            BackupToFolder("AUTOSAVE");
            stopBefore = 0;
            EXPECT_EQ((Events{"beep 100", "beep 100"}), events);
            Layout now = Exists(Backup("")) ? TreeOf(Backup("")) : Layout();
            if (now == before) {
                ++undone;
                EXPECT_EQ(c.first, !Exists(Backup("")));
            } else {
                // Only the folder's time differs from the whole backup's, taken a moment later.
                now.erase(kBackupTimeName);
                Layout whole = after;
                whole.erase(kBackupTimeName);
                for (auto* layout : {&now, &whole}) {
                    for (auto it = layout->begin(); it != layout->end();)
                        it = it->first.rfind("Earlier backups\\", 0) == 0 ? layout->erase(it) : ++it;
                }
                EXPECT_EQ(whole, now);
                EXPECT_GT(at, renames - 3) << "a stop before the record went unseen";
            }
            EXPECT_TRUE(StagingFoldersUnder(cwd.Path()).empty());
        }
        EXPECT_GT(undone, renames / 2);
        moveFileEx = MoveFileExA;
        ReplaceTree(Backup(""), snapshots / "none\\");
        RemoveDirectoryA(Backup("").c_str());
    }
}
// A picture's kept copy is whole in the generation, and noted so, before its new copy replaces the
// earlier one, which keeps its name: ended there, or with another kept copy cut short before its
// note, the backup is undone to the folder as before it, and nothing cut short is put back.
TEST_F(HistoryTest, ABackupEndedWhileItKeepsAPictureByCopyIsUndoneWithNothingCutShortPutBack)
{
    BackupToFolder("AUTOSAVE");
    Layout first = LayoutOf(Backup(""));
    ChangeHost();
    TestFolder snapshots;
    snapshotOf = Backup("");
    snapshotTo = snapshots / "kept\\";
    moveFileEx = SnapshotBeforeFirstPictureReplaced;
    BackupToFolder("AUTOSAVE");
    ASSERT_EQ(1, snapshotBefore);
    moveFileEx = MoveFileExA;

    for (bool cutShort : {false, true}) {
        SCOPED_TRACE(cutShort ? "a kept copy cut short" : "a kept copy whole beside its earlier copy");
        ReplaceTree(Backup(""), snapshotTo);
        std::vector<std::string> generations = Generations();
        ASSERT_EQ(1u, generations.size());
        std::string keptDir = Earlier() + generations[0] + "\\Portraits\\";
        EXPECT_EQ(first["Portraits\\1234.qpt"], ReadFile(keptDir + "1234.qpt"));
        EXPECT_EQ(first["Portraits\\1234.qpt"], ReadFile(Backup("Portraits\\1234.qpt")));
        if (cutShort)
            WriteFile(keptDir + "5555.qpt", "55");

        ASSERT_TRUE(RecoverHistory(Backup("").c_str()));
        EXPECT_TRUE(!Exists(Earlier()) || Generations().empty());
        EXPECT_EQ(first, LayoutOf(Backup("")));
        EXPECT_TRUE(StagingFoldersUnder(cwd.Path()).empty());
    }
}

// A backup ended by a run that kept every copy by moving it left a journal without the mark that
// kept copies are noted: each of its copies is put back, none taken for one cut short.
TEST_F(HistoryTest, ABackupEndedByARunThatMovedItsCopiesIsUndoneWithEveryCopyPutBack)
{
    BackupToFolder("AUTOSAVE");
    Layout first = LayoutOf(Backup(""));
    std::string generation = Earlier() + "2026-01-01 00.00.00\\";
    MakeFolder(Earlier());
    MakeFolder(generation);
    MakeFolder(generation + "Portraits\\");
    MakeFolder(generation + "Lineage\\");
    WriteFile(generation + kJournalName, "");
    ASSERT_TRUE(MoveFileExA(Backup("Portraits\\1234.qpt").c_str(), (generation + "Portraits\\1234.qpt").c_str(), 0));
    WriteFile(Backup("Portraits\\1234.qpt"), "1234 second, longer");

    ASSERT_TRUE(RecoverHistory(Backup("").c_str()));
    EXPECT_TRUE(!Exists(Earlier()) || Generations().empty());
    EXPECT_EQ(first, LayoutOf(Backup("")));
}

namespace {

void CutShort(const std::string& path, LONG bytes)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    SetFilePointer(file, -bytes, nullptr, FILE_END);
    SetEndOfFile(file);
    CloseHandle(file);
}

}  // namespace

// A record from before checksums, or one whose checksums are cut short, keeps its entries, each
// without a checksum; any other bytes after the entries are no record, as they never were.
TEST_F(HistoryTest, ARecordWithoutWholeChecksumsIsReadWithItsCopiesUnchecked)
{
    BackupToFolder("AUTOSAVE");
    ChangeHost();
    BackupToFolder("AUTOSAVE");
    ASSERT_EQ(1u, Generations().size());
    std::string generation = Earlier() + Generations()[0] + "\\";
    std::string path = generation + kRecordName;
    std::string whole = ReadFile(path);
    GenerationRecord record;
    ASSERT_TRUE(ReadGenerationRecord(generation.c_str(), record));
    size_t count = record.count;
    ReleaseGenerationRecord(record);

    struct Case {
        LONG cut;
        bool read;
    };
    const Case cases[] = {
        {static_cast<LONG>(4 + 5 * count), true},  // as written before checksums
        {1, true},
        {3, true},
        {static_cast<LONG>(5 * count), true},  // the mark alone
    };
    for (const Case& c : cases) {
        WriteFile(path, whole);
        CutShort(path, c.cut);
        ASSERT_EQ(c.read, ReadGenerationRecord(generation.c_str(), record)) << c.cut;
        EXPECT_EQ(count, record.count) << c.cut;
        for (size_t i = 0; i < record.count; ++i)
            EXPECT_FALSE(record.entries[i].checksummed) << c.cut << " " << record.entries[i].name;
        ReleaseGenerationRecord(record);
    }
    WriteFile(path, whole.substr(0, whole.size() - 4 - 5 * count) + "more");
    EXPECT_FALSE(ReadGenerationRecord(generation.c_str(), record));
    WriteFile(path, whole);
    EXPECT_TRUE(ReadGenerationRecord(generation.c_str(), record));
    ReleaseGenerationRecord(record);
}
