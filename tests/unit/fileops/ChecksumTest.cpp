#include "TestFolder.h"
#include "fileops/Checksum.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(ChecksumTest, IsTheCrc32OfZlibAndPng)
{
    struct Case {
        const char* bytes;
        DWORD crc;
    };
    const Case cases[] = {
        {"", 0x00000000u},
        {"a", 0xE8B7BE43u},
        {"123456789", 0xCBF43926u},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.crc, UpdateCrc32(0, c.bytes, std::strlen(c.bytes))) << c.bytes;
        // In two pieces, as a file read in blocks.
        size_t half = std::strlen(c.bytes) / 2;
        EXPECT_EQ(c.crc, UpdateCrc32(UpdateCrc32(0, c.bytes, half), c.bytes + half, std::strlen(c.bytes) - half));
    }
}

TEST(ChecksumTest, EveryChangeOfOneByteChangesIt)
{
    std::string bytes(512, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7);
    DWORD sound = UpdateCrc32(0, bytes.data(), bytes.size());
    for (size_t at = 0; at < bytes.size(); ++at) {
        for (int flip = 1; flip < 256; flip += 17) {
            std::string damaged = bytes;
            damaged[at] = static_cast<char>(damaged[at] ^ flip);
            ASSERT_NE(sound, UpdateCrc32(0, damaged.data(), damaged.size())) << at << " " << flip;
        }
    }
}

// Larger than one block of the read, with its size and last write.
TEST(ChecksumTest, AFilesSumIsTheChecksumOfAllItsBytes)
{
    TestFolder folder;
    std::string bytes(200 * 1024 + 3, 'x');
    bytes[150 * 1024] = 'y';
    WriteFile(folder / "big", bytes);
    FileSum sum;
    ASSERT_TRUE(ReadFileSum((folder / "big").c_str(), sum));
    EXPECT_EQ(UpdateCrc32(0, bytes.data(), bytes.size()), sum.crc);
    EXPECT_EQ(bytes.size(), sum.sizeLow);
    EXPECT_EQ(0u, sum.sizeHigh);
    WIN32_FILE_ATTRIBUTE_DATA attributes;
    ASSERT_TRUE(GetFileAttributesExA((folder / "big").c_str(), GetFileExInfoStandard, &attributes));
    EXPECT_EQ(0, CompareFileTime(&attributes.ftLastWriteTime, &sum.lastWrite));
    EXPECT_FALSE(ReadFileSum((folder / "missing").c_str(), sum));
}
