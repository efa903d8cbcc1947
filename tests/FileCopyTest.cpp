/*
 * Runs the file-copying functions on real files in scratch folders and checks both their return
 * values and what is left on disk. The single-file copy answers true or false. The pattern copies
 * answer with the number of files copied, 0 when nothing matched, -1 when an entry failed and -2
 * when the filter is null. PatternCopy gives its tests a fresh source and destination folder, and
 * a test fills the source before it calls the copy.
 */
#include "TestFolder.h"
#include "fileops/FileCopy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Names = std::vector<std::string>;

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

    // TRUE refuses to replace an existing destination, so "old" must survive; FALSE replaces it.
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
    EXPECT_FALSE(CopyFileWithCreationTime((dir / "source").c_str(), (dir / "no\\dest").c_str(), FALSE));
}

class PatternCopy : public ::testing::Test {
protected:
    TestFolder from, to;
    std::string Pattern(const char* wildcard) const { return from / wildcard; }
};

TEST_F(PatternCopy, CopiesFilesAndPassesOverFolders)
{
    for (const char* name : {"1.dat", "2.dat", "long file name.dat"})
        WriteFile(from / name, name);
    // These folders match *.dat by name, so the search finds five entries, of which only the three
    // files are copied and counted.
    MakeFolder(from / "sub1.dat");
    MakeFolder(from / "sub2.dat");
    WriteFile(from / "sub1.dat\\inner.dat", "inner");

    std::string pattern = Pattern("*.dat");
    EXPECT_EQ(3, CopyMatchingFiles(pattern.c_str(), to.Path().c_str(), FALSE));
    EXPECT_EQ((Names{"1.dat", "2.dat", "long file name.dat"}), ListFolder(to.Path()));
    EXPECT_EQ("long file name.dat", ReadFile(to / "long file name.dat"));
    // The caller's pattern must come back unchanged, even if the copy works out the source folder
    // from it.
    EXPECT_EQ(from / "*.dat", pattern);
}

TEST_F(PatternCopy, NothingToFindIsZeroAndCreatesNothing)
{
    WriteFile(from / "a.txt", "a");
    std::string noMatch = Pattern("*.dat");
    std::string noFolder = from / "absent\\*.dat";
    EXPECT_EQ(0, CopyMatchingFiles(noMatch.c_str(), to.Path().c_str(), FALSE));
    EXPECT_EQ(0, CopyMatchingFiles(noFolder.c_str(), to.Path().c_str(), FALSE));
    EXPECT_EQ(0, CopyMatchingFilesFiltered(noMatch.c_str(), to.Path().c_str(), FALSE, AcceptAll));
    EXPECT_TRUE(ListFolder(to.Path()).empty());
}

TEST_F(PatternCopy, FilterDecidesAndNullFilterIsMinusTwo)
{
    // A matching file is present, so the 0 for RejectAll comes from the filter and not from an
    // empty search.
    WriteFile(from / "1.dat", "1");
    std::string pattern = Pattern("*.dat");
    EXPECT_EQ(-2, CopyMatchingFilesFiltered(pattern.c_str(), to.Path().c_str(), FALSE, nullptr));
    EXPECT_EQ(0, CopyMatchingFilesFiltered(pattern.c_str(), to.Path().c_str(), FALSE, RejectAll));
    EXPECT_TRUE(ListFolder(to.Path()).empty());
    EXPECT_EQ(1, CopyMatchingFilesFiltered(pattern.c_str(), to.Path().c_str(), FALSE, AcceptAll));
}

TEST_F(PatternCopy, FolderThatTheFilterAcceptsFailsTheWalk)
{
    // The name fits the four question marks. Without a filter folders are passed over, but a
    // filter that accepts one has it treated as a chosen entry, which fails with -1.
    MakeFolder(from / "1234.qpt");
    std::string pattern = Pattern("????.qpt");
    EXPECT_EQ(-1, CopyMatchingFilesFiltered(pattern.c_str(), to.Path().c_str(), FALSE, AcceptAll));
}

TEST_F(PatternCopy, FailedEntryStopsTheWalkAndKeepsEarlierCopies)
{
    // Refusing to overwrite makes exactly one chosen entry fail.
    for (const char* name : {"a.dat", "b.dat", "c.dat"})
        WriteFile(from / name, "new");
    std::string pattern = Pattern("*.dat");
    // The order in which a search returns names belongs to the file system, so the test asks for
    // it first and then blocks the second name. That leaves one entry before the failure, which
    // must be copied, and one after it, which must not be reached.
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA(pattern.c_str(), &entry);
    ASSERT_NE(INVALID_HANDLE_VALUE, find);
    Names order;
    do
        order.push_back(entry.cFileName);
    while (FindNextFileA(find, &entry));
    FindClose(find);
    ASSERT_EQ(3u, order.size());
    WriteFile(to / order[1], "old");

    EXPECT_EQ(-1, CopyMatchingFiles(pattern.c_str(), to.Path().c_str(), TRUE));
    EXPECT_EQ("new", ReadFile(to / order[0]));
    EXPECT_EQ("old", ReadFile(to / order[1]));
    EXPECT_FALSE(Exists(to / order[2]));
}

TEST_F(PatternCopy, NameTooLongForTheDestinationIsAFailureThatWritesNothing)
{
    std::string longName = std::string(200, 'n') + ".dat";
    WriteFile(from / longName, "data");
    // The folder's 101 characters and the name's 204 make 305 before the temporary path is added,
    // which is beyond MAX_PATH (260).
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
    // The current directory belongs to the whole process, and Windows does not remove a folder
    // that is in use as one. It is therefore put back before cwd is destroyed.
    GetCurrentDirectoryA(MAX_PATH, previous);
    SetCurrentDirectoryA(cwd.Path().c_str());
    WriteFile("here.dat", "here");
    int copied = CopyMatchingFiles("*.dat", to.Path().c_str(), FALSE);
    SetCurrentDirectoryA(previous);
    EXPECT_EQ(1, copied);
    EXPECT_EQ("here", ReadFile(to / "here.dat"));
}
