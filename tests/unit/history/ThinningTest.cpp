#include "FeedbackRecorder.h"
#include "backup/Backup.h"
#include "fileops/Staging.h"
#include "history/Chain.h"
#include "history/GenerationRecord.h"
#include "history/History.h"
#include "history/Layout.h"
#include "history/Thinning.h"
#include "host/HostFiles.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

using Names = std::vector<std::string>;

static FILETIME ParseTime(const char* text)
{
    SYSTEMTIME parts = {};
    std::sscanf(text, "%hu-%hu-%hu %hu:%hu", &parts.wYear, &parts.wMonth, &parts.wDay, &parts.wHour, &parts.wMinute);
    FILETIME time = {};
    SystemTimeToFileTime(&parts, &time);
    return time;
}

TEST(ChooseKeptGenerations, KeepsTheFirstDayAllThenTheNewestOfEachDayThenOfEachWeek)
{
    struct Generation {
        const char* taken;  // local time
        bool kept;
    };
    const std::vector<std::vector<Generation>> chains = {
        {},
        {{"2026-06-17 12:00", true}},
        {
            {"2026-06-17 12:00", true},   // the newest, a Wednesday
            {"2026-06-17 01:00", true},   // within 24 hours
            {"2026-06-16 12:01", true},   // 23 h 59 min before
            {"2026-06-16 12:00", true},   // 24 hours before: the newest of that day after the first 24 hours
            {"2026-06-16 08:00", false},  // an older one of that day
            {"2026-06-10 23:59", true},
            {"2026-06-10 00:00", false},
            {"2026-06-09 23:59", true},   // the day before, however close
            {"2026-05-18 00:30", true},   // the 30th day before the newest's
            {"2026-05-18 00:10", false},
            {"2026-05-17 23:00", true},   // the first day of the weeks: its week runs Monday 05-11 to Sunday
            {"2026-05-11 00:00", false},
            {"2026-05-10 23:59", true},   // the Sunday of the week before
            {"2026-05-04 09:00", false},
            {"2025-05-19 08:00", true},   // the Monday of the 52nd week
            {"2025-05-18 23:00", false},  // the week before that
            {"2024-01-01 00:00", false},
        },
        {
            // A break of a year: the days count from the newest generation, not from today.
            {"2019-03-01 09:00", true},
            {"2019-02-27 10:00", true},
            {"2019-02-27 09:30", false},
            {"2018-12-01 09:00", true},
        },
    };
    for (const std::vector<Generation>& chain : chains) {
        std::vector<FILETIME> times;
        for (const Generation& generation : chain)
            times.push_back(ParseTime(generation.taken));
        std::unique_ptr<bool[]> keep(new bool[chain.size() + 1]);
        ChooseKeptGenerations(times.data(), chain.size(), keep.get());
        for (size_t i = 0; i < chain.size(); ++i)
            EXPECT_EQ(chain[i].kept, keep[i]) << chain[i].taken << " of a chain whose newest is " << chain[0].taken;
    }
}

// Every folder and file under folder, by its path below it; files with their contents.
static void ListTree(const std::string& folder, const std::string& below, Names& tree)
{
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA((folder + below + "*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        std::string name = entry.cFileName;
        if (name == "." || name == "..")
            continue;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            tree.push_back(below + name + "\\");
            ListTree(folder, below + name + "\\", tree);
        } else {
            tree.push_back(below + name + " = " + ReadFile(folder + below + name));
        }
    } while (FindNextFileA(find, &entry));
    FindClose(find);
    std::sort(tree.begin(), tree.end());
}

static Names TreeOf(const std::string& folder)
{
    Names tree;
    ListTree(folder, "", tree);
    return tree;
}

// A generation's copies: every file but its record, with its contents.
static Names CopiesIn(const std::string& generation)
{
    Names copies;
    for (const std::string& entry : TreeOf(generation)) {
        if (entry.back() != '\\' && entry.compare(0, std::strlen(kRecordName) + 3, std::string(kRecordName) + " = ") != 0)
            copies.push_back(entry);
    }
    return copies;
}

static bool HoldsAsListed(const std::string& path, const RecordEntry& entry)
{
    WIN32_FIND_DATAA file;
    HANDLE find = FindFirstFileA(path.c_str(), &file);
    if (find == INVALID_HANDLE_VALUE)
        return false;
    FindClose(find);
    return EntryMatchesFile(entry, file);
}

// The record's entries as "own Portraits\7abc.qpt" or "added Lineage\0002.qln", in its order; an
// own copy that the generation does not hold with the listed size and times is marked.
static Names EntriesOf(const std::string& generation)
{
    GenerationRecord record;
    if (!ReadGenerationRecord(generation.c_str(), record))
        return {"<no record>"};
    Names entries;
    for (size_t i = 0; i < record.count; ++i) {
        const RecordEntry& entry = record.entries[i];
        std::string path = std::string(LayoutAreaFolders[entry.area]) + entry.name;
        bool own = entry.kind == kOwnCopy;
        entries.push_back((own ? "own " : "added ") + path);
        if (own && !HoldsAsListed(generation + path, entry))
            entries.push_back("<not as listed> " + path);
    }
    ReleaseGenerationRecord(record);
    return entries;
}

static bool SameTime(const FILETIME& left, const FILETIME& right)
{
    return CompareFileTime(&left, &right) == 0;
}

class ThinningTest : public OperationTest {
protected:
    void SetUp() override
    {
        OperationTest::SetUp();
        for (const char* name : CoreFiles)
            WriteFile(home / name, std::string("core ") + name);
        Change(portraits / "1234.qpt", "p1234 v1");
        Change(portraits / "7abc.qpt", "p7abc v1");
        Change(lineage / "0001.qln", "l0001 v1");
    }

    // A rewrite by the host, which a backup sees by its last-write time.
    void Change(const std::string& path, const std::string& content)
    {
        WriteFile(path, content);
        MoveLastWrite(path, ++rewrites * 10);
    }

    // Five backups with changes between: four generations, oldest first G1 to G4, with
    //   G1: own 1234.qpt v1; added 5555.qpt;
    //   G2: own biome.qvs, 1234.qpt v2, 7abc.qpt v1, 5555.qpt v1, 0001.qln v1; added 0002.qln;
    //   G3, G4: own 1234.qpt v3, v4.
    void MakeHistory()
    {
        BackupToFolder("AUTOSAVE");
        Change(portraits / "1234.qpt", "p1234 v2");
        Change(portraits / "5555.qpt", "p5555 v1");
        BackupToFolder("AUTOSAVE");
        Change(portraits / "1234.qpt", "p1234 v3");
        Change(portraits / "7abc.qpt", "p7abc v2");
        Change(portraits / "5555.qpt", "p5555 v2");
        Change(lineage / "0001.qln", "l0001 v2");
        Change(lineage / "0002.qln", "l0002 v1");
        Change(home / "biome.qvs", "core biome.qvs v2");
        BackupToFolder("AUTOSAVE");
        Change(portraits / "1234.qpt", "p1234 v4");
        BackupToFolder("AUTOSAVE");
        Change(portraits / "1234.qpt", "p1234 v5");
        BackupToFolder("AUTOSAVE");
        generations = Chain();
        ASSERT_EQ(4u, generations.size());
    }

    // The generations' prefixes, newest first; "<unlinked>" for one not reached through the links.
    Names Chain() const
    {
        ChainLink* links;
        size_t count;
        Names chain;
        if (!ReadGenerationChain(Backup("").c_str(), &links, &count))
            return {"<unreadable>"};
        for (size_t i = 0; i < count; ++i)
            chain.push_back(links[i].linked ? links[i].prefix : "<unlinked>");
        std::free(links);
        return chain;
    }

    // Gives G4..G1 (newest first) these local times as when they were taken, the links kept.
    void SetTakenTimes(const std::vector<const char*>& localTimes)
    {
        taken.clear();
        for (size_t i = 0; i < generations.size(); ++i) {
            FILETIME local = ParseTime(localTimes[i]);
            FILETIME time;
            LocalFileTimeToFileTime(&local, &time);
            taken.push_back(time);
            GenerationRecord record;
            ASSERT_TRUE(ReadGenerationRecord(generations[i].c_str(), record));
            record.taken = time;
            if (i > 0)
                record.next = taken[i - 1];
            ASSERT_TRUE(WriteGenerationRecord(generations[i].c_str(), record));
            ReleaseGenerationRecord(record);
        }
    }

    // G2 thinned out: G3 is the newest of its day, G1 of the day before.
    void ThinOutSecond()
    {
        MakeHistory();
        SetTakenTimes({"2026-06-17 12:00", "2026-06-12 12:01", "2026-06-12 12:00", "2026-06-11 12:00"});
    }

    void ExpectSecondMergedIntoFirst() const
    {
        const std::string& first = generations[3];
        EXPECT_EQ((Names{"Lineage\\0001.qln = l0001 v1", "Portraits\\1234.qpt = p1234 v1",
                         "Portraits\\7abc.qpt = p7abc v1", "biome.qvs = core biome.qvs"}),
                  CopiesIn(first));
        EXPECT_EQ((Names{"own biome.qvs", "own Portraits\\1234.qpt", "added Portraits\\5555.qpt", "own Portraits\\7abc.qpt",
                         "own Lineage\\0001.qln", "added Lineage\\0002.qln"}),
                  EntriesOf(first));
        GenerationRecord record;
        ASSERT_TRUE(ReadGenerationRecord(first.c_str(), record));
        EXPECT_TRUE(SameTime(taken[3], record.taken));
        EXPECT_TRUE(SameTime(taken[1], record.next));
        ReleaseGenerationRecord(record);
        EXPECT_EQ((Names{generations[0], generations[1], generations[3]}), Chain());
    }

    int rewrites = 0;
    Names generations;  // newest first
    std::vector<FILETIME> taken;
};

TEST_F(ThinningTest, GenerationsOfOneDayLeaveAllButTheNewestNothingLostToTheOlderOne)
{
    ThinOutSecond();
    Names newer[] = {TreeOf(generations[0]), TreeOf(generations[1])};

    ThinHistory(Backup("").c_str());

    EXPECT_FALSE(Exists(generations[2]));
    ExpectSecondMergedIntoFirst();
    EXPECT_EQ(newer[0], TreeOf(generations[0]));
    EXPECT_EQ(newer[1], TreeOf(generations[1]));
}

TEST_F(ThinningTest, TheOldestThinnedOutJustGoes)
{
    MakeHistory();
    SetTakenTimes({"2026-06-17 12:00", "2026-06-12 12:00", "2026-06-11 12:01", "2026-06-11 12:00"});
    Names kept[] = {TreeOf(generations[0]), TreeOf(generations[1]), TreeOf(generations[2])};

    ThinHistory(Backup("").c_str());

    EXPECT_FALSE(Exists(generations[3]));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(kept[i], TreeOf(generations[i])) << generations[i];
    EXPECT_EQ((Names{generations[0], generations[1], generations[2]}), Chain());
}

TEST_F(ThinningTest, FilesNotOfTheGenerationStayWithTheirFolder)
{
    ThinOutSecond();
    WriteFile(generations[2] + "notes.txt", "mine");
    WriteFile(generations[2] + "Portraits\\9999.qpt", "mine too");

    ThinHistory(Backup("").c_str());
    ASSERT_TRUE(RecoverHistory(Backup("").c_str()));

    EXPECT_EQ((Names{"Portraits\\", "Portraits\\9999.qpt = mine too", "notes.txt = mine"}), TreeOf(generations[2]));
    ExpectSecondMergedIntoFirst();
}

// The renames of a removal, counted; from the chosen one on, each fails as in a process that has
// been ended (none of them reaches the disk), or only the chosen one fails.
static int movesMade;
static int firstFailedMove;
static bool onlyThatOneFails;

static BOOL WINAPI EndedMove(LPCSTR existing, LPCSTR replacement, DWORD flags)
{
    ++movesMade;
    bool fails = onlyThatOneFails ? movesMade == firstFailedMove : movesMade >= firstFailedMove;
    if (firstFailedMove > 0 && fails) {
        SetLastError(ERROR_GEN_FAILURE);
        return FALSE;
    }
    return MoveFileExA(existing, replacement, flags);
}

class EndedRemovalTest : public ThinningTest {
protected:
    void SetUp() override
    {
        ThinningTest::SetUp();
        ThinOutSecond();
        CopyTree(Backup(""), snapshot.Path());
        CopyTree(generations[2], secondBefore.Path());
        movesMade = 0;
        firstFailedMove = 0;
        onlyThatOneFails = false;
        moveFileEx = EndedMove;
        ThinHistory(Backup("").c_str());
        removalMoves = movesMade;
        thinned = TreeOf(Backup(""));
    }
    void TearDown() override
    {
        moveFileEx = MoveFileExA;
        ThinningTest::TearDown();
    }

    // Ended just after the marker (made by hand: a failed first rename has nothing to put back, and
    // the generation is whole again), or at a later rename.
    void EndAtMove(int move)
    {
        ReplaceTree(Backup(""), snapshot.Path());
        if (move == 1) {
            WriteFile(generations[2] + kRemovalMarkerName, "");
            return;
        }
        movesMade = 0;
        firstFailedMove = move;
        ThinHistory(Backup("").c_str());
        firstFailedMove = 0;
    }

    // The second generation as the removal had left it after the merge, down to what is named.
    void LeaveSecondAfterMerge(const Names& left)
    {
        ReplaceTree(Backup(""), snapshot.Path());
        moveFileEx = MoveFileExA;
        ThinHistory(Backup("").c_str());
        ReplaceTree(generations[2], secondBefore.Path());
        for (const std::string& entry : TreeOf(generations[2])) {
            std::string path = entry.substr(0, entry.find(" = "));
            if (entry.back() != '\\' && std::find(left.begin(), left.end(), path) == left.end())
                DeleteFileA((generations[2] + path).c_str());
        }
        WriteFile(generations[2] + kRemovalMarkerName, "");
    }

    TestFolder snapshot, secondBefore;
    int removalMoves = 0;
    Names thinned;
};

TEST_F(EndedRemovalTest, EndedBeforeTheMergeIsWholeTheNextRunFinishesIt)
{
    // Three copies for the older one to take, and its record.
    ASSERT_EQ(4, removalMoves);
    for (int move = 1; move <= removalMoves; ++move) {
        EndAtMove(move);
        EXPECT_TRUE(Exists(generations[2] + kRemovalMarkerName)) << "move " << move;
        EXPECT_EQ((Names{generations[0], generations[1], "<unlinked>"}), Chain()) << "move " << move;
        if (move == removalMoves)
            WriteFile(generations[3] + kNewRecordName, "torn");
        ASSERT_TRUE(RecoverHistory(Backup("").c_str()));
        EXPECT_EQ(thinned, TreeOf(Backup(""))) << "move " << move;
    }
    ExpectSecondMergedIntoFirst();
}

TEST_F(EndedRemovalTest, EndedAfterTheMergeTheNextRunDeletesWhatIsLeft)
{
    const std::vector<Names> leftovers = {
        {kRecordName, "Portraits\\1234.qpt", "Portraits\\5555.qpt"},  // merged
        {kRecordName},                                                  // its copies deleted
        {},                                                             // emptied
    };
    for (const Names& left : leftovers) {
        LeaveSecondAfterMerge(left);
        for (int run = 1; run <= 2; ++run) {
            ASSERT_TRUE(RecoverHistory(Backup("").c_str()));
            EXPECT_EQ(thinned, TreeOf(Backup(""))) << left.size() << " files left, run " << run;
        }
    }
    ExpectSecondMergedIntoFirst();
}

TEST_F(EndedRemovalTest, AMoveThatFailsPutsBackWhatWasMovedAndTheGenerationStays)
{
    Names before = TreeOf(snapshot.Path());
    ReplaceTree(Backup(""), snapshot.Path());
    movesMade = 0;
    firstFailedMove = 3;
    onlyThatOneFails = true;
    ThinHistory(Backup("").c_str());
    firstFailedMove = 0;

    EXPECT_EQ(before, TreeOf(Backup("")));
    EXPECT_EQ(generations, Chain());
}
