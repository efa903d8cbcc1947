#include "Checksums.h"

#include "Chain.h"
#include "Layout.h"
#include "fileops/FolderListing.h"
#include "fileops/PathBuffer.h"
#include "fileops/Progress.h"

#include <cstdlib>
#include <cstring>

void ReadFolderChecksums(const char* prefix, GenerationRecord& sums)
{
    if (!ReadRecordFile(prefix, kChecksumsName, sums))
        std::memset(&sums, 0, sizeof sums);
}

void CarryChecksum(RecordEntry& kept, const RecordBlock& folderSums)
{
    RecordEntry before;
    size_t index;
    if (FindBlockEntry(folderSums, kept.area, kept.name, before, index) && before.checksummed &&
        SameCopyOf(before, kept)) {
        kept.checksum = before.checksum;
        kept.checksummed = true;
        kept.damaged = before.damaged;
    }
}

// The area and name of a staged copy's path in the folder's layout; false for any other path.
static bool PlaceInLayout(const char* prefix, const char* path, int& area, const char*& name)
{
    char areaDir[PathBufferSize];
    for (area = LayoutAreaCount - 1; area >= 0; --area) {
        size_t length = ComposeAreaDir(areaDir, prefix, area) ? std::strlen(areaDir) : 0;
        if (length && std::strncmp(path, areaDir, length) == 0 && !std::strchr(path + length, '\\')) {
            name = path + length;
            return true;
        }
    }
    return false;
}

// A staged copy that its placement did not put in place left another copy at its name (or none):
// only one that is in place with the staged bytes' size and last write takes the checksum.
static bool PlacedEntry(const StagedSum& staged, int area, const char* name, RecordEntry& entry)
{
    WIN32_FILE_ATTRIBUTE_DATA placed;
    if (!GetFileAttributesExA(staged.path, GetFileExInfoStandard, &placed) ||
        placed.nFileSizeHigh != staged.sum.sizeHigh || placed.nFileSizeLow != staged.sum.sizeLow ||
        CompareFileTime(&placed.ftLastWriteTime, &staged.sum.lastWrite) != 0)
        return false;
    std::memset(&entry, 0, sizeof entry);
    if (!ComposeText(entry.name, sizeof entry.name, name, ""))
        return false;
    entry.kind = kOwnCopy;
    entry.area = static_cast<LayoutArea>(area);
    entry.sizeHigh = placed.nFileSizeHigh;
    entry.sizeLow = placed.nFileSizeLow;
    entry.lastWrite = placed.ftLastWriteTime;
    entry.created = placed.ftCreationTime;
    entry.checksum = staged.sum.crc;
    entry.checksummed = true;
    return true;
}

// Sorted, and a name staged twice (a copy made again) once.
static size_t SortedWithoutRepeats(RecordEntry* entries, size_t count)
{
    GenerationRecord sorted = {{}, {}, count, entries};
    SortRecordEntries(sorted);
    size_t kept = 0;
    for (size_t i = 0; i < count; ++i) {
        const RecordEntry* last = kept > 0 ? &entries[kept - 1] : nullptr;
        if (last && last->area == entries[i].area && std::strcmp(last->name, entries[i].name) == 0)
            --kept;
        entries[kept++] = entries[i];
    }
    return kept;
}

// A copy made again with what it had (the core set of a repeat backup) changes no entry: the record
// is then not written again. One found damaged is made again with its checksum, and loses its mark.
static bool SameEntry(const RecordEntry& earlier, const RecordEntry& entry)
{
    return earlier.checksummed && !earlier.damaged && earlier.checksum == entry.checksum && SameCopyOf(earlier, entry);
}

// The record is read as one block and changed where its entries lie; only the names it lacks are
// held whole, sorted, to be merged in as it is written.
bool RecordChecksums(const char* prefix, const StagedSums& staged)
{
    if (staged.count == 0)
        return true;
    RecordBlock sums;
    ReadRecordBlock(prefix, kChecksumsName, sums);
    RecordEntry* added = static_cast<RecordEntry*>(std::malloc(staged.count * sizeof(RecordEntry)));
    size_t addedCount = 0;
    bool any = false;  // a staged copy that was discarded, not placed, changes nothing
    for (size_t i = 0; i < staged.count && added; ++i) {
        int area;
        const char* name;
        RecordEntry entry, earlier;
        size_t index;
        if (!PlaceInLayout(prefix, staged.sums[i].path, area, name) ||
            !PlacedEntry(staged.sums[i], area, name, entry))
            continue;
        if (!FindBlockEntry(sums, entry.area, entry.name, earlier, index))
            added[addedCount++] = entry;
        else if (!SameEntry(earlier, entry))
            SetBlockEntry(sums, index, entry);
        else
            continue;
        any = true;
    }
    addedCount = SortedWithoutRepeats(added, addedCount);
    bool recorded =
        added && (!any || WriteRecordBlockInPlace(prefix, kChecksumsName, kNewChecksumsName, sums, added, addedCount));
    std::free(added);
    ReleaseRecordBlock(sums);
    return recorded;
}

// The staged copy's source, as the source's record stands for it: the same size and last write.
static bool StagedFromDamagedCopy(const GenerationRecord& sourceSums, const char* source, int area, const char* name,
                                  DWORD crc, char path[PathBufferSize])
{
    const RecordEntry* entry = FindRecordEntry(sourceSums, static_cast<LayoutArea>(area), name);
    WIN32_FIND_DATAA copy;
    return entry && entry->checksummed && entry->checksum != crc &&
           ComposePath(path, source, LayoutAreaFolders[area], name) && FindOneFile(path, copy) &&
           EntryMatchesFile(*entry, copy);
}

bool StagedFromSoundCopies(const char* source, const char* prefix, const StagedSums& staged,
                           char damaged[PathBufferSize])
{
    GenerationRecord sourceSums;
    ReadFolderChecksums(source, sourceSums);
    bool sound = true;
    for (size_t i = 0; i < staged.count && sound; ++i) {
        int area;
        const char* name;
        sound = !PlaceInLayout(prefix, staged.sums[i].path, area, name) ||
                !StagedFromDamagedCopy(sourceSums, source, area, name, staged.sums[i].sum.crc, damaged);
    }
    ReleaseGenerationRecord(sourceSums);
    return sound;
}

// A backup of a folder with no mark reads only the end of its record for them.
bool MarksDamagedCopy(const char* prefix)
{
    RecordEntry* damaged;
    size_t count = ReadDamagedCopies(prefix, &damaged);
    std::free(damaged);
    return count > 0;
}

size_t ReadDamagedCopies(const char* prefix, RecordEntry** copies)
{
    *copies = nullptr;
    RecordBlock sums;
    size_t count = 0;
    RecordEntry entry;
    if (RecordMarksDamaged(prefix, kChecksumsName))
        ReadRecordBlock(prefix, kChecksumsName, sums);
    else
        std::memset(&sums, 0, sizeof sums);
    for (size_t i = 0; i < sums.count; ++i) {
        BlockEntryAt(sums, i, entry);
        if (!entry.damaged)
            continue;
        RecordEntry* grown = static_cast<RecordEntry*>(std::realloc(*copies, (count + 1) * sizeof entry));
        if (!grown)
            break;
        *copies = grown;
        (*copies)[count++] = entry;
    }
    ReleaseRecordBlock(sums);
    return count;
}

// ---- Checking

struct BookPage {
    BookPage* next;
    char holder[PathBufferSize];
    GenerationRecord record;
};

struct ChecksumBook {
    char prefix[PathBufferSize];
    BookPage* pages;
};

ChecksumBook* OpenChecksumBook(const char* prefix)
{
    ChecksumBook* book = static_cast<ChecksumBook*>(std::calloc(1, sizeof(ChecksumBook)));
    if (book && !ComposePath(book->prefix, prefix, "")) {
        std::free(book);
        return nullptr;
    }
    return book;
}

// The record that covers holder's copies, read once; null when no memory can be had.
static const GenerationRecord* RecordOf(ChecksumBook* book, const char* holder)
{
    for (BookPage* page = book->pages; page; page = page->next) {
        if (std::strcmp(page->holder, holder) == 0)
            return &page->record;
    }
    BookPage* page = static_cast<BookPage*>(std::calloc(1, sizeof(BookPage)));
    if (!page || !ComposePath(page->holder, holder, "")) {
        std::free(page);
        return nullptr;
    }
    if (std::strcmp(holder, book->prefix) == 0)
        ReadFolderChecksums(holder, page->record);
    else if (!ReadGenerationRecord(holder, page->record))
        std::memset(&page->record, 0, sizeof page->record);
    page->next = book->pages;
    book->pages = page;
    return &page->record;
}

CopyCheck CheckCopy(ChecksumBook* book, const char* holder, LayoutArea area, const WIN32_FIND_DATAA& copy)
{
    const GenerationRecord* record = book ? RecordOf(book, holder) : nullptr;
    const RecordEntry* entry = record ? FindRecordEntry(*record, area, copy.cFileName) : nullptr;
    if (!entry || !entry->checksummed || entry->kind != kOwnCopy || !EntryMatchesFile(*entry, copy))
        return kCopyUnchecked;
    char path[PathBufferSize];
    FileSum sum;
    // A copy that cannot be read fails as it is copied, and is told so.
    if (!ComposePath(path, holder, LayoutAreaFolders[area], copy.cFileName) || !ReadFileSum(path, sum))
        return kCopyUnchecked;
    return sum.crc == entry->checksum ? kCopySound : kCopyDamaged;
}

void CloseChecksumBook(ChecksumBook* book)
{
    while (book && book->pages) {
        BookPage* page = book->pages;
        book->pages = page->next;
        ReleaseGenerationRecord(page->record);
        std::free(page);
    }
    std::free(book);
}

// ---- Checking every copy

static void NoteDamaged(const char* path, CheckCount& count)
{
    if (count.damaged < kNamedDamagedCopies)
        ComposeText(count.firstDamaged[count.damaged], PathBufferSize, path, "");
    ++count.damaged;
}

// One copy against the entry that its record holds for it (or null). A copy without a checksum, or
// whose entry is not of it, takes one into entry, which its caller then records; a damaged one is
// marked so in its entry (the next backup copies it again where it can), a sound one no longer.
// True when entry changed.
static bool CheckOneCopy(const char* path, const WIN32_FIND_DATAA& copy, RecordEntry* entry, CheckCount& count)
{
    CountFileDone();
    FileSum sum;
    if (!ReadFileSum(path, sum))
        return false;  // a copy that cannot be read is told by the restore that needs it
    if (entry->checksummed && EntryMatchesFile(*entry, copy)) {
        bool damaged = sum.crc != entry->checksum;
        if (damaged)
            NoteDamaged(path, count);
        else
            ++count.sound;
        bool marked = entry->damaged != damaged;
        entry->damaged = damaged;
        return marked;
    }
    SetEntryFile(*entry, copy);
    entry->checksum = sum.crc;
    entry->checksummed = true;
    entry->damaged = false;
    ++count.newlyRecorded;
    ++count.sound;
    return true;
}

// The history's own files and anything Hollowkeep names so are no copies.
static bool IsCopyName(const char* name)
{
    return std::strncmp(name, "Hollowkeep ", 11) != 0;
}

// The newest backup: every file of its three areas, against the folder's record.
static void CheckNewestCopies(const char* prefix, CheckCount& count)
{
    GenerationRecord sums;
    ReadFolderChecksums(prefix, sums);
    bool changed = false;
    char areaDir[PathBufferSize], path[PathBufferSize];
    GenerationRecord before = sums;  // the sorted part, for lookups while new entries follow it
    for (int area = 0; area < LayoutAreaCount && !StopAsked(); ++area) {
        FolderListing* listing = ComposeAreaDir(areaDir, prefix, area) ? ReadFolderListing(areaDir) : nullptr;
        size_t listed = ListedFileCount(listing);
        CountFilesToGo(static_cast<LONG>(listed));
        bool room = ReserveRecordEntries(sums, listed);
        WIN32_FIND_DATAA copy;
        for (size_t i = 0; i < listed && room && !StopAsked(); ++i) {
            ListedFileAt(listing, i, copy);
            if (!IsCopyName(copy.cFileName) || !ComposePath(path, areaDir, copy.cFileName))
                continue;
            before.entries = sums.entries;
            RecordEntry* entry = const_cast<RecordEntry*>(
                FindRecordEntry(before, static_cast<LayoutArea>(area), copy.cFileName));
            RecordEntry added;
            std::memset(&added, 0, sizeof added);
            bool took = CheckOneCopy(path, copy, entry ? entry : &added, count);
            if (took && !entry && ComposeText(added.name, sizeof added.name, copy.cFileName, "")) {
                added.kind = kOwnCopy;
                added.area = static_cast<LayoutArea>(area);
                sums.entries[sums.count++] = added;
            }
            changed = changed || took;
        }
        ReleaseFolderListing(listing);
    }
    if (changed)
        WriteRecordFileInPlace(prefix, kChecksumsName, kNewChecksumsName, sums);
    ReleaseGenerationRecord(sums);
}

// One whole generation: the copies its record lists as its own.
static void CheckGenerationCopies(const char* generation, CheckCount& count)
{
    GenerationRecord record;
    if (!ReadGenerationRecord(generation, record))
        return;
    CountFilesToGo(static_cast<LONG>(record.count));
    bool changed = false;
    char path[PathBufferSize];
    WIN32_FIND_DATAA copy;
    for (size_t i = 0; i < record.count && !StopAsked(); ++i) {
        RecordEntry& entry = record.entries[i];
        if (entry.kind != kOwnCopy) {
            CountFileDone();
            continue;
        }
        // A copy missing or changed by hand is what the restore's chain check tells.
        if (!ComposePath(path, generation, LayoutAreaFolders[entry.area], entry.name) || !FindOneFile(path, copy) ||
            !EntryMatchesFile(entry, copy)) {
            CountFileDone();
            continue;
        }
        changed = CheckOneCopy(path, copy, &entry, count) || changed;
    }
    if (changed)
        WriteGenerationRecord(generation, record);
    ReleaseGenerationRecord(record);
}

void CheckBackupFolder(const char* prefix, CheckCount& count)
{
    CheckNewestCopies(prefix, count);
    ChainLink* links = nullptr;
    size_t linkCount = 0;
    if (!ReadGenerationChain(prefix, &links, &linkCount))
        return;
    for (size_t i = 0; i < linkCount && !StopAsked(); ++i)
        CheckGenerationCopies(links[i].prefix, count);
    std::free(links);
}
