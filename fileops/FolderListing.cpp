#include "FolderListing.h"

#include "FolderWalk.h"
#include "NameBlocks.h"
#include "SameFile.h"

#include <cstdlib>
#include <cstring>

namespace {

// What a copy is compared by; the file's name follows it in the same block.
struct ListedFile {
    DWORD sizeHigh;
    DWORD sizeLow;
    FILETIME lastWrite;
    FILETIME created;
};

}  // namespace

struct FolderListing {
    // Many files to a block, so that a folder of 20,000 costs a dozen allocations and no copying.
    NameBlocks records;         // each file's record, followed by its name
    const ListedFile** sorted;  // by name, once the walk is over
    size_t count;
    size_t bytes;  // itself and sorted; the blocks count their own
};

static const char* NameOf(const ListedFile* file)
{
    return reinterpret_cast<const char*>(file + 1);
}

// A record and its name, padded so that the next record is aligned.
static size_t RecordBytes(const char* name)
{
    // The walk that fills the blocks and the one in SortByName both step by this size, so they
    // must agree. With a 24-byte ListedFile aligned to 4, "a.jpg" takes 24 + 5 + 1 = 30 bytes,
    // padded to 32.
    size_t bytes = sizeof(ListedFile) + std::strlen(name) + 1;
    return (bytes + alignof(ListedFile) - 1) / alignof(ListedFile) * alignof(ListedFile);
}

static int CompareFiles(const void* left, const void* right)
{
    return std::strcmp(NameOf(*static_cast<const ListedFile* const*>(left)),
                       NameOf(*static_cast<const ListedFile* const*>(right)));
}

// bsearch passes the key first, here the bare name, and then an array element. The order must be
// that of CompareFiles, or names that are listed would be missed.
static int CompareNameToFile(const void* name, const void* file)
{
    return std::strcmp(static_cast<const char*>(name), NameOf(*static_cast<const ListedFile* const*>(file)));
}

// Made at the first file: a folder that holds none needs no listing.
static bool AddFile(FolderListing*& listing, const WIN32_FIND_DATAA& entry)
{
    if (!listing) {
        listing = static_cast<FolderListing*>(std::calloc(1, sizeof(FolderListing)));
        if (!listing)
            return false;
        listing->bytes = sizeof(FolderListing);
    }
    char* record = TakeNameBytes(listing->records, RecordBytes(entry.cFileName));
    if (!record)
        return false;
    ListedFile* file = reinterpret_cast<ListedFile*>(record);
    file->sizeHigh = entry.nFileSizeHigh;
    file->sizeLow = entry.nFileSizeLow;
    file->lastWrite = entry.ftLastWriteTime;
    file->created = entry.ftCreationTime;
    std::memcpy(record + sizeof(ListedFile), entry.cFileName, std::strlen(entry.cFileName) + 1);
    ++listing->count;
    return true;
}

static bool SortByName(FolderListing* listing)
{
    listing->sorted = static_cast<const ListedFile**>(std::malloc(listing->count * sizeof(ListedFile*)));
    if (!listing->sorted)
        return false;
    listing->bytes += listing->count * sizeof(ListedFile*);
    size_t next = 0;
    for (NameBlock* block = listing->records.newest; block; block = block->next) {
        for (size_t at = 0; at < block->used;) {
            const ListedFile* file = reinterpret_cast<const ListedFile*>(BlockBytes(block) + at);
            listing->sorted[next++] = file;
            at += RecordBytes(NameOf(file));
        }
    }
    std::qsort(listing->sorted, listing->count, sizeof(ListedFile*), CompareFiles);
    return true;
}

FolderListing* ReadFolderListing(const char* folder)
{
    FolderListing* listing;
    // Whether the walk was whole is dropped: a file left out merely counts as not matching.
    ReadWholeFolderListing(folder, &listing);
    return listing;
}

// Only files are copies; a folder of a file's name is none. A walk that ends on an error leaves
// files out, and those are copied again: never wrong.
bool ReadMatchingListing(const char* pattern, int (*accept)(WIN32_FIND_DATAA), FolderListing** listing)
{
    *listing = nullptr;
    FolderListing* read = nullptr;
    bool held = true;
    bool whole = WalkedWhole(ForEachMatch(pattern, [&](const WIN32_FIND_DATAA& entry) {
        if (!IsFolder(entry) && (!accept || accept(entry)))
            held = AddFile(read, entry);
        return held;
    }));
    bool empty = held && !read;
    if (!held || empty || !SortByName(read)) {
        ReleaseFolderListing(read);
        return whole && empty;
    }
    *listing = read;
    return whole;
}

bool ReadWholeFolderListing(const char* folder, FolderListing** listing)
{
    char pattern[PathBufferSize];
    *listing = nullptr;
    return ComposePath(pattern, folder, kAnyEntry) && ReadMatchingListing(pattern, nullptr, listing);
}

static const ListedFile* FindByName(const FolderListing* listing, const char* name)
{
    if (!listing)
        return nullptr;
    const void* found =
        std::bsearch(name, listing->sorted, listing->count, sizeof(ListedFile*), CompareNameToFile);
    return found ? *static_cast<const ListedFile* const*>(found) : nullptr;
}

static SizeAndTimes Compared(const ListedFile* file)
{
    return {file->sizeHigh, file->sizeLow, file->lastWrite, file->created};
}

// Names are compared exactly: one that differs only in case is copied again, which is never wrong.
bool ListsSameFile(const FolderListing* listing, const WIN32_FIND_DATAA& entry)
{
    const ListedFile* file = FindByName(listing, entry.cFileName);
    return file && SameFile(Compared(file), SizeAndTimesOf(entry));
}

bool ListsSourceOf(const FolderListing* listing, const WIN32_FIND_DATAA& copy)
{
    const ListedFile* file = FindByName(listing, copy.cFileName);
    return file && SameFile(SizeAndTimesOf(copy), Compared(file));
}

// False only when the two names differ in some ASCII letter, case aside; a byte outside ASCII
// folds by the system's rules, which only the system knows.
static bool MayBeSameName(const char* left, const char* right)
{
    for (;; ++left, ++right) {
        unsigned char a = static_cast<unsigned char>(*left);
        unsigned char b = static_cast<unsigned char>(*right);
        if (a >= 0x80 || b >= 0x80)
            return true;
        if (a >= 'A' && a <= 'Z')
            a = static_cast<unsigned char>(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z')
            b = static_cast<unsigned char>(b - 'A' + 'a');
        if (a != b)
            return false;
        if (a == 0)
            return true;
    }
}

bool ListingRulesOutName(const FolderListing* listing, bool whole, const char* name)
{
    if (!whole)
        return false;
    for (size_t i = 0; i < ListedFileCount(listing); ++i) {
        if (MayBeSameName(NameOf(listing->sorted[i]), name))
            return false;
    }
    return true;
}

static void AsFindRecord(const ListedFile* file, WIN32_FIND_DATAA& entry)
{
    // Fields that the listing does not store, such as the short name and the last access time,
    // read as zero.
    std::memset(&entry, 0, sizeof entry);
    entry.dwFileAttributes = FILE_ATTRIBUTE_NORMAL;
    entry.nFileSizeHigh = file->sizeHigh;
    entry.nFileSizeLow = file->sizeLow;
    entry.ftLastWriteTime = file->lastWrite;
    entry.ftCreationTime = file->created;
    // A found name always fits the record it came from.
    std::memcpy(entry.cFileName, NameOf(file), std::strlen(NameOf(file)) + 1);
}

bool FindListedFile(const FolderListing* listing, const char* name, WIN32_FIND_DATAA& entry)
{
    const ListedFile* file = FindByName(listing, name);
    if (file)
        AsFindRecord(file, entry);
    return file != nullptr;
}

ULONGLONG BytesToCopy(const FolderListing* sources, const FolderListing* copies, ULONGLONG clusterBytes)
{
    ULONGLONG bytes = 0;
    WIN32_FIND_DATAA entry;
    for (size_t i = 0; i < ListedFileCount(sources); ++i) {
        ListedFileAt(sources, i, entry);
        if (ListsSameFile(copies, entry))
            continue;
        ULONGLONG size = (static_cast<ULONGLONG>(entry.nFileSizeHigh) << 32) | entry.nFileSizeLow;
        bytes += (size + clusterBytes - 1) / clusterBytes * clusterBytes;
    }
    return bytes;
}

size_t ListedFileCount(const FolderListing* listing)
{
    return listing ? listing->count : 0;
}

// Nothing is checked here: listing must not be null, and index must be below ListedFileCount.
void ListedFileAt(const FolderListing* listing, size_t index, WIN32_FIND_DATAA& entry)
{
    AsFindRecord(listing->sorted[index], entry);
}

size_t FolderListingBytes(const FolderListing* listing)
{
    return listing ? listing->bytes + listing->records.bytes : 0;
}

void ReleaseFolderListing(FolderListing* listing)
{
    if (!listing)
        return;
    ReleaseNameBlocks(listing->records);
    std::free(listing->sorted);
    std::free(listing);
}

bool FindOneFile(const char* path, WIN32_FIND_DATAA& entry)
{
    return FindEntry(path, entry) && !IsFolder(entry);
}
