#include "fileops/FileCopy.h"
#include "fileops/PathBuffer.h"

#include <gtest/gtest.h>

#include <string>

// Only a backslash cuts: with a slash or a drive colon alone, as in "D:1234.qpt", the whole path
// comes back as the name.
TEST(SplitPath, CutsAfterTheLastBackslashAndLeavesThePathAlone)
{
    struct Case {
        const char* path;
        const char* folder;
        const char* name;
    } cases[] = {
        {"C:\\Quorvane\\Saves\\biome.qvs", "C:\\Quorvane\\Saves\\", "biome.qvs"},
        {"biome.qvs", "", "biome.qvs"},
        {"\\The Roster", "\\", "The Roster"},
        {"AUTOSAVE\\Portraits\\", "AUTOSAVE\\Portraits\\", ""},
        {"C:/Quorvane/1234.qpt", "", "C:/Quorvane/1234.qpt"},
        {"D:1234.qpt", "", "D:1234.qpt"},
    };
    for (const Case& c : cases) {
        std::string path = c.path;
        // Filled beforehand, so an expected "" must really have been written.
        char folder[PathBufferSize] = "untouched";
        char name[PathBufferSize] = "untouched";
        EXPECT_TRUE(SplitPath(path.c_str(), folder, name)) << c.path;
        EXPECT_STREQ(c.folder, folder) << c.path;
        EXPECT_STREQ(c.name, name) << c.path;
        EXPECT_EQ(c.path, path);
    }
}

TEST(SplitPath, WritesNothingForAnEmptyNullOrOverlongPath)
{
    // With its terminator this needs PathBufferSize + 1 bytes, one more than fits.
    std::string overlong(PathBufferSize, 'a');
    for (const char* path : {"", static_cast<const char*>(nullptr), overlong.c_str()}) {
        char folder[PathBufferSize] = "untouched";
        char name[PathBufferSize] = "untouched";
        EXPECT_FALSE(SplitPath(path, folder, name));
        EXPECT_STREQ("untouched", folder);
        EXPECT_STREQ("untouched", name);
    }
    char name[PathBufferSize];
    EXPECT_TRUE(SplitPath("a\\b", nullptr, name));
    EXPECT_STREQ("b", name);
}

TEST(ComposePath, JoinsWhatFitsAndRefusesTheRest)
{
    char out[PathBufferSize];
    EXPECT_TRUE(ComposePath(out, "AUTOSAVE", "\\", "The Roster"));
    EXPECT_STREQ("AUTOSAVE\\The Roster", out);

    // One more character makes PathBufferSize - 1, which with the terminator fills the buffer
    // exactly; "yz" is one too many.
    std::string longest(PathBufferSize - 2, 'x');
    EXPECT_TRUE(ComposePath(out, longest.c_str(), "y"));
    EXPECT_EQ(PathBufferSize - 1, std::string(out).size());

    EXPECT_FALSE(ComposePath(out, longest.c_str(), "yz"));
    // The buffer held the long path until now, so a refusal must clear it, unlike SplitPath's.
    EXPECT_STREQ("", out);
    EXPECT_FALSE(ComposePath(out, nullptr, "biome.qvs"));
    EXPECT_STREQ("", out);
}

static int allocationsLeft;
// With 2 left, two calls succeed and every later one returns null.
static void* FailAfterAllocations(size_t size)
{
    return allocationsLeft-- > 0 ? std::malloc(size) : nullptr;
}

TEST(TakePathBuffers, GivesAllOrNone)
{
    char* buffers[WorkBufferCount];
    ASSERT_TRUE(TakePathBuffers(buffers));
    for (char* buffer : buffers)
        EXPECT_NE(nullptr, buffer);
    ReleasePathBuffers(buffers);

    allocationsLeft = 2;
    allocatePathBuffer = FailAfterAllocations;
    // The third allocation fails, so the two already made must not be handed out.
    EXPECT_FALSE(TakePathBuffers(buffers));
    // The hook outlives this test, so it is put back before anything else allocates.
    allocatePathBuffer = std::malloc;
    for (char* buffer : buffers)
        EXPECT_EQ(nullptr, buffer);
}

TEST(FormatGroupedCount, SeparatesThousandsAsEveryTextShowsACount)
{
    struct Case {
        int count;
        const char* text;
    } cases[] = {
        {0, "0"}, {999, "999"}, {1000, "1,000"}, {20004, "20,004"}, {123456, "123,456"},
        {2147483647, "2,147,483,647"}, {-5, "0"},
    };
    for (const Case& c : cases) {
        char text[GroupedCountSize];
        FormatGroupedCount(c.count, text);
        EXPECT_STREQ(c.text, text) << c.count;
    }
}
