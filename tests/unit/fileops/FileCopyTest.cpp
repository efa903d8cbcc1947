#include "TestFolder.h"
#include "fileops/CopyFailures.h"
#include "fileops/FileCopy.h"
#include "fileops/Staging.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Names = std::vector<std::string>;

// A filter sees the found entry and answers 0 to pass over it, anything else to have it copied.
static int RejectAll(WIN32_FIND_DATAA)
{
    return 0;
}

static int AcceptAll(WIN32_FIND_DATAA)
{
    return 1;
}

TEST(CopyFileWithCreationTime, OverwritesOrRefusesAsAsked)
{
    TestFolder dir;
    WriteFile(dir / "source", "new");
    WriteFile(dir / "dest", "old");

    // The last argument means the same as in CopyFile: TRUE fails if the destination exists, FALSE
    // replaces it.
    EXPECT_FALSE(CopyFileWithCreationTime((dir / "source").c_str(), (dir / "dest").c_str(), TRUE));
    EXPECT_EQ("old", ReadFile(dir / "dest"));

    EXPECT_TRUE(CopyFileWithCreationTime((dir / "source").c_str(), (dir / "dest").c_str(), FALSE));
    EXPECT_EQ("new", ReadFile(dir / "dest"));
}

TEST(CopyFileWithCreationTime, FailsWithoutSourceOrDestinationFolder)
{
    TestFolder dir;
    WriteFile(dir / "source", "data");
    EXPECT_FALSE(CopyFileWithCreationTime((dir / "missing").c_str(), (dir / "dest").c_str(), FALSE));
    EXPECT_FALSE(Exists(dir / "dest"));
    // A missing destination folder is a failure; the copy does not create it.
    EXPECT_FALSE(CopyFileWithCreationTime((dir / "source").c_str(), (dir / "no\\dest").c_str(), FALSE));
}

// Answers as a Windows 9x system does, where MoveFileEx exists but is not implemented.
static BOOL WINAPI NoMoveFileEx(LPCSTR, LPCSTR, DWORD)
{
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return FALSE;
}

TEST(CopyFileWithCreationTime, FaultLeavesTheDestinationAsItWasAndNothingStaged)
{
    TestFolder dir;
    WriteFile(dir / "source", "new");
    WriteFile(dir / "dest", "old");
    // One case fails at reading the source, the other at replacing the destination; both must end
    // in the same state.
    struct Case {
        const char* what;
        std::string held;
    } cases[] = {{"source held open", dir / "source"}, {"destination held open", dir / "dest"}};
    for (const Case& c : cases) {
        ClearCopyFailures();
        {
            // Held only inside this block, because the file has to be released before ReadFile can
            // open it below.
            HeldFile held(c.held);
            ASSERT_TRUE(held.Held()) << c.what;
            EXPECT_FALSE(CopyFileWithCreationTime((dir / "source").c_str(), (dir / "dest").c_str(), FALSE)) << c.what;
        }
        EXPECT_EQ("old", ReadFile(dir / "dest")) << c.what;
        // The exact listing also proves that no staging folder stayed behind.
        EXPECT_EQ((Names{"dest", "source"}), ListFolder(dir.Path())) << c.what;
        EXPECT_EQ(1, CopyFailureCount()) << c.what;
        // The failure carries the destination's file name without its folder, even when the source
        // is the file that could not be opened.
        EXPECT_STREQ("dest", FirstCopyFailure()) << c.what;
    }
}

TEST(CopyFileWithCreationTime, WithoutMoveFileExTheOldFileMakesWayForTheNew)
{
    TestFolder dir;
    WriteFile(dir / "source", "new");
    WriteFile(dir / "dest", "old");
    moveFileEx = NoMoveFileEx;
    BOOL refused = CopyFileWithCreationTime((dir / "source").c_str(), (dir / "dest").c_str(), TRUE);
    // Read between the two calls, since the next one replaces the content that shows whether the
    // refusal held.
    std::string afterRefusal = ReadFile(dir / "dest");
    BOOL replaced = CopyFileWithCreationTime((dir / "source").c_str(), (dir / "dest").c_str(), FALSE);
    // With no earlier file to move out of the way, the fallback still has to put the new one in
    // place.
    BOOL created = CopyFileWithCreationTime((dir / "source").c_str(), (dir / "fresh").c_str(), FALSE);
    // Put back before the checks, because the pointer is shared with the tests that run later.
    moveFileEx = MoveFileExA;

    EXPECT_FALSE(refused);
    EXPECT_EQ("old", afterRefusal);
    EXPECT_TRUE(replaced);
    EXPECT_TRUE(created);
    EXPECT_EQ("new", ReadFile(dir / "dest"));
    EXPECT_EQ((Names{"dest", "fresh", "source"}), ListFolder(dir.Path()));
}

TEST(Staging, ClearStagingRemovesWhatAnInterruptedRunLeft)
{
    TestFolder dir;
    std::string staging = dir / StagingFolder;
    MakeFolder(staging);
    WriteFile(staging + "biome.qvs", "torn");
    WriteFile(staging + "The Roster", "torn");
    // Windows refuses to delete a read-only file, so the clearing has to get past the attribute
    // too.
    SetFileAttributesA((staging + "The Roster").c_str(), FILE_ATTRIBUTE_READONLY);
    // Has the same name as a staged file, to show that only the staging folder is emptied.
    WriteFile(dir / "biome.qvs", "kept");

    ClearStaging(dir.Path().c_str());
    EXPECT_EQ((Names{"biome.qvs"}), ListFolder(dir.Path()));
    EXPECT_EQ("kept", ReadFile(dir / "biome.qvs"));
}

TEST(Staging, CanReplaceUnlessTheFileIsHeldWithoutSharing)
{
    TestFolder dir;
    WriteFile(dir / "free", "x");
    WriteFile(dir / "held", "x");
    HeldFile held(dir / "held");
    EXPECT_TRUE(CanReplace((dir / "free").c_str()));
    // An absent file counts as replaceable, since nothing stands in the way of the new one.
    EXPECT_TRUE(CanReplace((dir / "absent").c_str()));
    EXPECT_FALSE(CanReplace((dir / "held").c_str()));
}

// A rename that the system refuses the first refusals times with error, then makes.
static int renameAttempts = 0;
static int refusals = 0;
static DWORD refusal = 0;

// Counts the call before it decides. With refusals at 2, the calls that find 0 and 1 are refused
// and the third goes through, leaving renameAttempts at 3.
static BOOL WINAPI RefusingMove(LPCSTR from, LPCSTR to, DWORD flags)
{
    if (renameAttempts++ < refusals) {
        SetLastError(refusal);
        return FALSE;
    }
    return MoveFileExA(from, to, flags);
}

TEST(Staging, RenameRefusedForAMomentIsTriedAgainForAboutATenthOfASecond)
{
    // The limit is six tries. Five refusals still end in a move on the sixth, while a file held
    // for good is given up after the same six. Only a sharing violation or a denied access is
    // tried again here; a missing file fails on the first try.
    struct Case {
        const char* what;
        int refusals;
        DWORD error;
        bool moved;
        int attempts;
    } cases[] = {{"held for a moment", 2, ERROR_SHARING_VIOLATION, true, 3},
                 {"scanned for a moment", 5, ERROR_ACCESS_DENIED, true, 6},
                 {"held for good", 1000, ERROR_ACCESS_DENIED, false, 6},
                 {"another error", 1000, ERROR_FILE_NOT_FOUND, false, 1}};
    TestFolder dir;
    for (const Case& c : cases) {
        // Written anew for each case, since a rename that succeeds takes the staged file away and
        // changes dest.
        WriteFile(dir / "staged", "new");
        WriteFile(dir / "dest", "old");
        renameAttempts = 0;
        refusals = c.refusals;
        refusal = c.error;
        moveFileEx = RefusingMove;
        LARGE_INTEGER frequency, start, end;
        QueryPerformanceFrequency(&frequency);
        QueryPerformanceCounter(&start);
        bool moved = MoveIntoPlace((dir / "staged").c_str(), (dir / "dest").c_str(), MOVEFILE_REPLACE_EXISTING);
        QueryPerformanceCounter(&end);
        // Ticks to milliseconds: at 10,000,000 ticks a second, 1,000,000 ticks are 100 ms.
        double elapsed = 1000.0 * static_cast<double>(end.QuadPart - start.QuadPart) /
                         static_cast<double>(frequency.QuadPart);
        moveFileEx = MoveFileExA;

        EXPECT_EQ(c.moved, moved) << c.what;
        EXPECT_EQ(c.attempts, renameAttempts) << c.what;
        EXPECT_EQ(c.moved ? "new" : "old", ReadFile(dir / "dest")) << c.what;
        // Far above the waits, to leave room for a busy machine, yet low enough to catch a wait
        // that drags on.
        EXPECT_LT(elapsed, 500.0) << c.what;
        // The waits add up to 100 ms; a Sleep may end a tick early.
        if (c.attempts == 6) {
            EXPECT_GE(elapsed, 80.0) << c.what;
        }
    }
}

// As Windows: no rename over a read-only file; the test counts the attempts.
static BOOL WINAPI CountedWindowsMove(LPCSTR from, LPCSTR to, DWORD flags)
{
    ++renameAttempts;
    DWORD attributes = GetFileAttributesA(to);
    // The test for a missing file must come first: INVALID_FILE_ATTRIBUTES has every bit set, so
    // it would pass for read-only.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return MoveFileExA(from, to, flags);
}

// Covers both ends of the rule: a read-only file that is free gives way to the new one, and one
// that cannot be replaced is left with its content and its attribute.
TEST(Staging, ReadOnlyDestinationIsReplacedAtOnceAndKeepsItsAttributeWhenTheRenameFails)
{
    TestFolder dir;
    WriteFile(dir / "source", "new");
    WriteFile(dir / "dest", "old");
    SetFileAttributesA((dir / "dest").c_str(), FILE_ATTRIBUTE_READONLY);
    renameAttempts = 0;
    moveFileEx = CountedWindowsMove;
    BOOL copied = CopyFileWithCreationTime((dir / "source").c_str(), (dir / "dest").c_str(), FALSE);
    int attempts = renameAttempts;
    bool overReadOnly = false;
    {
        // Held, the read-only file refuses the rename all the same, and keeps its attribute.
        WriteFile(dir / "held", "held");
        SetFileAttributesA((dir / "held").c_str(), FILE_ATTRIBUTE_READONLY);
        HeldFile held(dir / "held");
        // The real rename is used here, because the refusal is to come from the open handle and
        // not from a fake.
        moveFileEx = MoveFileExA;
        WriteFile(dir / "staged", "new");
        overReadOnly = MoveIntoPlace((dir / "staged").c_str(), (dir / "held").c_str(), MOVEFILE_REPLACE_EXISTING);
    }
    moveFileEx = MoveFileExA;

    EXPECT_TRUE(copied);
    // Two renames are enough, so the read-only file was not left to the timed retries, which would
    // have made six.
    EXPECT_EQ(2, attempts);
    EXPECT_EQ("new", ReadFile(dir / "dest"));
    EXPECT_FALSE(overReadOnly);
    EXPECT_EQ("held", ReadFile(dir / "held"));
    EXPECT_TRUE(GetFileAttributesA((dir / "held").c_str()) & FILE_ATTRIBUTE_READONLY);
    // Leaves nothing read-only behind that would refuse to be deleted.
    SetFileAttributesA((dir / "held").c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Gives each pattern test an empty source and an empty destination. Pattern returns a new string,
// which the tests keep in a variable so that its c_str() stays valid over several calls.
class PatternCopy : public ::testing::Test {
protected:
    TestFolder from, to;
    std::string Pattern(const char* wildcard) const { return from / wildcard; }
};

TEST_F(PatternCopy, CopiesFilesAndPassesOverFolders)
{
    for (const char* name : {"1.dat", "2.dat", "long file name.dat"})
        WriteFile(from / name, name);
    // These folders match *.dat by name, so only their being folders keeps them out of the count.
    MakeFolder(from / "sub1.dat");
    MakeFolder(from / "sub2.dat");
    WriteFile(from / "sub1.dat\\inner.dat", "inner");

    std::string pattern = Pattern("*.dat");
    EXPECT_EQ(3, CopyMatchingFiles(pattern.c_str(), to.Path().c_str(), FALSE));
    EXPECT_EQ((Names{"1.dat", "2.dat", "long file name.dat"}), ListFolder(to.Path()));
    EXPECT_EQ("long file name.dat", ReadFile(to / "long file name.dat"));
    // The walk has to leave the caller's pattern text as it was.
    EXPECT_EQ(from / "*.dat", pattern);
}

TEST_F(PatternCopy, NothingToFindIsZeroAndCreatesNothing)
{
    WriteFile(from / "a.txt", "a");
    std::string noMatch = Pattern("*.dat");
    std::string noFolder = from / "absent\\*.dat";
    EXPECT_EQ(0, CopyMatchingFiles(noMatch.c_str(), to.Path().c_str(), FALSE));
    // A source folder that does not exist counts as nothing to copy, not as a failure.
    EXPECT_EQ(0, CopyMatchingFiles(noFolder.c_str(), to.Path().c_str(), FALSE));
    EXPECT_EQ(0, CopyMatchingFilesFiltered(noMatch.c_str(), to.Path().c_str(), FALSE, AcceptAll));
    EXPECT_TRUE(ListFolder(to.Path()).empty());
}

TEST_F(PatternCopy, FilterDecidesAndNullFilterIsMinusTwo)
{
    WriteFile(from / "1.dat", "1");
    std::string pattern = Pattern("*.dat");
    // A null filter has its own result, so a caller can tell it from a walk in which an entry
    // failed (-1) and from one that copied nothing (0).
    EXPECT_EQ(-2, CopyMatchingFilesFiltered(pattern.c_str(), to.Path().c_str(), FALSE, nullptr));
    EXPECT_EQ(0, CopyMatchingFilesFiltered(pattern.c_str(), to.Path().c_str(), FALSE, RejectAll));
    EXPECT_TRUE(ListFolder(to.Path()).empty());
    EXPECT_EQ(1, CopyMatchingFilesFiltered(pattern.c_str(), to.Path().c_str(), FALSE, AcceptAll));
}

// The filtered walk takes the filter at its word: an accepted folder is treated as a file to copy,
// and fails. The plain walk passes over folders itself, so a filter has to reject them on its own.
TEST_F(PatternCopy, FolderThatTheFilterAcceptsFailsTheWalk)
{
    MakeFolder(from / "1234.qpt");
    std::string pattern = Pattern("????.qpt");
    EXPECT_EQ(-1, CopyMatchingFilesFiltered(pattern.c_str(), to.Path().c_str(), FALSE, AcceptAll));
}

TEST_F(PatternCopy, FailedEntryIsNotedAndTheWalkGoesOn)
{
    // Refusing to overwrite makes exactly one chosen entry fail.
    for (const char* name : {"a.dat", "b.dat", "c.dat"})
        WriteFile(from / name, "new");
    std::string pattern = Pattern("*.dat");
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA(pattern.c_str(), &entry);
    ASSERT_NE(INVALID_HANDLE_VALUE, find);
    // Lists the files just as the system returns them, to learn which one the walk meets second.
    Names order;
    do
        order.push_back(entry.cFileName);
    while (FindNextFileA(find, &entry));
    FindClose(find);
    ASSERT_EQ(3u, order.size());
    // Blocks the middle entry, so that the copies before and after it show that the walk went on
    // past the failure.
    WriteFile(to / order[1], "old");

    ClearCopyFailures();
    EXPECT_EQ(-1, CopyMatchingFiles(pattern.c_str(), to.Path().c_str(), TRUE));
    EXPECT_EQ("new", ReadFile(to / order[0]));
    EXPECT_EQ("old", ReadFile(to / order[1]));
    EXPECT_EQ("new", ReadFile(to / order[2]));
    EXPECT_EQ(1, CopyFailureCount());
    EXPECT_EQ(order[1], FirstCopyFailure());
    EXPECT_EQ(order, ListFolder(to.Path()));  // nothing staged is left
}

TEST_F(PatternCopy, LockedSourcesAreCountedAndTheFirstIsNamed)
{
    for (const char* name : {"1.dat", "2.dat", "3.dat", "4.dat"})
        WriteFile(from / name, name);
    HeldFile second(from / "2.dat"), fourth(from / "4.dat");
    ASSERT_TRUE(second.Held() && fourth.Held());
    std::string pattern = Pattern("*.dat");

    ClearCopyFailures();
    EXPECT_EQ(-1, CopyMatchingFiles(pattern.c_str(), to.Path().c_str(), FALSE));
    EXPECT_EQ((Names{"1.dat", "3.dat"}), ListFolder(to.Path()));
    EXPECT_EQ(2, CopyFailureCount());
    std::string first = FirstCopyFailure();
    // Either name will do, since the order in which a folder is listed depends on the file system.
    EXPECT_TRUE(first == "2.dat" || first == "4.dat") << first;
}

TEST_F(PatternCopy, StagingFolderLeftBehindIsNeverCopied)
{
    std::string staging = from / StagingFolder;
    MakeFolder(staging);
    WriteFile(staging + "1234.qpt", "torn");
    WriteFile(from / "5678.qpt", "whole");
    // Matches any name, so the walk meets the staging folder as well as the whole picture.
    std::string pattern = Pattern("*.*");
    std::string pictures = Pattern("????.qpt");

    EXPECT_EQ(1, CopyMatchingFiles(pattern.c_str(), to.Path().c_str(), FALSE));
    // Copies the same picture over the first copy, so the listing still shows one file.
    EXPECT_EQ(1, CopyMatchingFilesFiltered(pictures.c_str(), to.Path().c_str(), FALSE, AcceptAll));
    EXPECT_EQ((Names{"5678.qpt"}), ListFolder(to.Path()));
}

TEST_F(PatternCopy, NameTooLongForTheDestinationIsAFailureThatWritesNothing)
{
    // The name has 204 characters, which fit under the source folder. The destination adds 101 for
    // its deep folder, and 305 is past the 259 that a path may have even before the temporary
    // folder is counted.
    std::string longName = std::string(200, 'n') + ".dat";
    WriteFile(from / longName, "data");
    std::string deepDest = to / (std::string(100, 'd') + "\\");
    MakeFolder(deepDest);
    std::string pattern = Pattern("*.dat");
    EXPECT_EQ(-1, CopyMatchingFiles(pattern.c_str(), deepDest.c_str(), FALSE));
    EXPECT_TRUE(ListFolder(deepDest).empty());
}

TEST(PatternCopyRelative, PatternWithoutBackslashSearchesTheCurrentDirectory)
{
    TestFolder cwd, to;
    char previous[MAX_PATH];
    // The current directory belongs to the whole process, and Windows will not remove a folder
    // that is one, so it is put back before cwd goes.
    GetCurrentDirectoryA(MAX_PATH, previous);
    SetCurrentDirectoryA(cwd.Path().c_str());
    WriteFile("here.dat", "here");
    int copied = CopyMatchingFiles("*.dat", to.Path().c_str(), FALSE);
    SetCurrentDirectoryA(previous);
    EXPECT_EQ(1, copied);
    EXPECT_EQ("here", ReadFile(to / "here.dat"));
}

TEST_F(PatternCopy, UpdateLeavesCopiesThatMatchTheirSourcesAndCopiesEveryOther)
{
    typedef void (*Change)(const std::string& source, const std::string& copy);
    struct Case {
        const char* name;
        Change change;  // made after the lookalike copy is laid
        bool copied;
    } cases[] = {
        {"same.dat", [](const std::string&, const std::string&) {}, false},
        {"rewritten.dat", [](const std::string& source, const std::string&) { MoveLastWrite(source, 10); }, true},
        {"grown.dat",
         [](const std::string& source, const std::string& copy) {
             WriteFile(source, ReadFile(source) + " and more");
             GiveTimesOf(copy, source);
         },
         true},
        {"new.dat", [](const std::string&, const std::string& copy) { DeleteFileA(copy.c_str()); }, true},
        {"copy of another time.dat", [](const std::string&, const std::string& copy) { MoveLastWrite(copy, -10); },
         true},
        {"copy on FAT.dat", [](const std::string&, const std::string& copy) { RoundTimesAsFat(copy); }, false},
        {"rewritten since the copy on FAT.dat",
         [](const std::string& source, const std::string& copy) {
             RoundTimesAsFat(copy);
             MoveLastWrite(source, 2);
         },
         true},
    };
    for (const Case& c : cases) {
        WriteFile(from / c.name, std::string("source of ") + c.name);
        PutLookalikeCopy(from / c.name, to / c.name);
        c.change(from / c.name, to / c.name);
    }
    std::string pattern = Pattern("*.dat");

    ClearCopyFailures();
    EXPECT_EQ(7, UpdateMatchingFiles(pattern.c_str(), to.Path().c_str()));
    EXPECT_EQ(0, CopyFailureCount());
    for (const Case& c : cases) {
        std::string expected = c.copied ? ReadFile(from / c.name) : "a lookalike";
        EXPECT_EQ(expected, IsLookalikeCopy(to / c.name) ? "a lookalike" : ReadFile(to / c.name)) << c.name;
    }
    EXPECT_EQ(7u, ListFolder(to.Path()).size());  // nothing staged is left

    // The plain pattern copy, which the restore makes, replaces even a copy that matches.
    EXPECT_EQ(7, CopyMatchingFiles(pattern.c_str(), to.Path().c_str(), FALSE));
    EXPECT_FALSE(IsLookalikeCopy(to / "same.dat"));
    EXPECT_EQ(-2, UpdateMatchingFilesFiltered(pattern.c_str(), to.Path().c_str(), nullptr));
}

TEST_F(PatternCopy, UpdateCountsAHeldSourceWhoseCopyMatchesAsInPlaceAndNoFailure)
{
    WriteFile(from / "1111.qpt", "kept");
    PutLookalikeCopy(from / "1111.qpt", to / "1111.qpt");
    WriteFile(from / "2222.qpt", "new");
    std::string pattern = Pattern("????.qpt");
    // The held source cannot be opened, so its copy has to be judged by what the folder listing
    // tells.
    HeldFile kept(from / "1111.qpt");
    ASSERT_TRUE(kept.Held());

    ClearCopyFailures();
    // One was already in place and one is copied, which makes 2.
    EXPECT_EQ(2, UpdateMatchingFilesFiltered(pattern.c_str(), to.Path().c_str(), AcceptAll));
    EXPECT_EQ(0, CopyFailureCount());

    // Changed before it is held, as the handle would keep the time from being set. The copy no
    // longer matches, so this time the source must be opened, and that fails.
    MoveLastWrite(from / "2222.qpt", 10);
    HeldFile changed(from / "2222.qpt");
    ASSERT_TRUE(changed.Held());
    EXPECT_EQ(-1, UpdateMatchingFilesFiltered(pattern.c_str(), to.Path().c_str(), AcceptAll));
    EXPECT_EQ(1, CopyFailureCount());
    EXPECT_STREQ("2222.qpt", FirstCopyFailure());
    // The copy from the first update is still whole after the failed one.
    EXPECT_EQ("new", ReadFile(to / "2222.qpt"));
}
