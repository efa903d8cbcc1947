#include "TestFolder.h"
#include "fileops/FolderListing.h"
#include "fileops/FolderWalk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using Names = std::vector<std::string>;

// How the walk ended and what it visited before, by pattern and by where visit stops.
TEST(ForEachMatch, TellsWhetherTheWalkReachedTheEndFoundNothingOrWasCut)
{
    TestFolder folder;
    WriteFile(folder / "1.dat", "1");
    WriteFile(folder / "2.dat", "2");
    WriteFile(folder / "note.txt", "n");
    struct Case {
        std::string pattern;
        size_t stopAfter;  // visits before visit returns false; 0 never
        WalkEnd end;
        Names visited;
    } cases[] = {
        {folder / "*.dat", 0, kWalkedToEnd, {"1.dat", "2.dat"}},
        {folder / "*.qpt", 0, kFoundNothing, {}},
        {folder / "absent\\*", 0, kFoundNothing, {}},
        {folder / "*.dat", 1, kWalkCut, {"1.dat"}},
        {folder / "*.dat", 2, kWalkCut, {"1.dat", "2.dat"}},
    };
    for (const Case& c : cases) {
        Names visited;
        WalkEnd end = ForEachMatch(c.pattern.c_str(), [&](const WIN32_FIND_DATAA& entry) {
            visited.push_back(entry.cFileName);
            return visited.size() != c.stopAfter;
        });
        std::sort(visited.begin(), visited.end());
        EXPECT_EQ(c.end, end) << c.pattern << " stopped after " << c.stopAfter;
        EXPECT_EQ(c.visited, visited) << c.pattern << " stopped after " << c.stopAfter;
    }
}

// A folder that is not there holds nothing, whole; one that holds only folders lists no file.
TEST(FolderWalk, WholeWalksOfEmptyAndMissingFoldersListNothing)
{
    TestFolder folder;
    MakeFolder(folder / "only folders");
    MakeFolder(folder / "only folders\\inner");
    for (const std::string& prefix : {folder / "absent\\", folder / "only folders\\"}) {
        size_t visits = 0;
        EXPECT_TRUE(ForEachFile(prefix.c_str(), [&](const WIN32_FIND_DATAA&) {
            ++visits;
            return true;
        })) << prefix;
        EXPECT_EQ(0u, visits) << prefix;
        FolderListing* listing = reinterpret_cast<FolderListing*>(1);
        EXPECT_TRUE(ReadWholeFolderListing(prefix.c_str(), &listing)) << prefix;
        EXPECT_EQ(nullptr, listing) << prefix;
    }
}
