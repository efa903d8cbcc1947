#include "GenerationRecord.h"

#include "fileops/PathBuffer.h"
#include "fileops/SameFile.h"
#include "fileops/Staging.h"

#include <cstdlib>
#include <cstring>

// On disk: the header, then each entry's fixed part followed by its name without the NUL, then
// the checksums: their mark and, for every entry in the same order, whether it has one and the
// checksum. Little endian, as every Windows is. A record written before checksums has no such part;
// one whose part is cut short or damaged keeps its entries, all of them without a checksum.
static const char kMagic[8] = {'H', 'K', 'G', 'E', 'N', '1', '\r', '\n'};
static const char kChecksumMark[4] = {'C', 'R', 'C', '1'};

#pragma pack(push, 1)
struct RecordHeader {
    char magic[8];
    FILETIME taken;
    FILETIME next;
    DWORD count;
};
struct EntryHeader {
    unsigned char kind;
    unsigned char area;
    unsigned short nameLength;
    DWORD sizeHigh;
    DWORD sizeLow;
    FILETIME lastWrite;
    FILETIME created;
};
struct EntryChecksum {
    unsigned char known;
    DWORD checksum;
};
#pragma pack(pop)

// A generation holds at most the files of one backup; a record claiming more is no record.
static const DWORD kMostEntries = 1u << 22;

static int CompareEntries(const void* left, const void* right)
{
    const RecordEntry* a = static_cast<const RecordEntry*>(left);
    const RecordEntry* b = static_cast<const RecordEntry*>(right);
    if (a->area != b->area)
        return a->area < b->area ? -1 : 1;
    return std::strcmp(a->name, b->name);
}

// A record is written sorted: read back, one pass tells so, and a large one is not sorted again.
void SortRecordEntries(GenerationRecord& record)
{
    size_t sorted = 1;
    while (sorted < record.count && CompareEntries(&record.entries[sorted - 1], &record.entries[sorted]) < 0)
        ++sorted;
    if (sorted < record.count)
        std::qsort(record.entries, record.count, sizeof(RecordEntry), CompareEntries);
}

bool ReserveRecordEntries(GenerationRecord& record, size_t count)
{
    size_t wanted = record.count + count;
    void* grown = std::realloc(record.entries, (wanted ? wanted : 1) * sizeof(RecordEntry));
    if (!grown)
        return false;
    record.entries = static_cast<RecordEntry*>(grown);
    return true;
}

void ReleaseGenerationRecord(GenerationRecord& record)
{
    std::free(record.entries);
    std::memset(&record, 0, sizeof record);
}

const RecordEntry* FindRecordEntry(const GenerationRecord& record, LayoutArea area, const char* name)
{
    RecordEntry key;
    key.area = area;
    if (!ComposeText(key.name, sizeof key.name, name, ""))
        return nullptr;
    return static_cast<const RecordEntry*>(
        std::bsearch(&key, record.entries, record.count, sizeof(RecordEntry), CompareEntries));
}

void SetEntryFile(RecordEntry& entry, const WIN32_FIND_DATAA& file)
{
    entry.sizeHigh = file.nFileSizeHigh;
    entry.sizeLow = file.nFileSizeLow;
    entry.lastWrite = file.ftLastWriteTime;
    entry.created = file.ftCreationTime;
}

// Two readings of one copy on one volume: exact, as a checksum holds only for the copy it was read from.
static bool SameTime(const FILETIME& left, const FILETIME& right)
{
    return left.dwLowDateTime == right.dwLowDateTime && left.dwHighDateTime == right.dwHighDateTime;
}

bool SameCopyOf(const RecordEntry& entry, const RecordEntry& other)
{
    return entry.sizeHigh == other.sizeHigh && entry.sizeLow == other.sizeLow &&
           SameTime(entry.lastWrite, other.lastWrite) && SameTime(entry.created, other.created);
}

bool EntryMatchesFile(const RecordEntry& entry, const WIN32_FIND_DATAA& file)
{
    return SameFile(SizeAndTimesOf(file), {entry.sizeHigh, entry.sizeLow, entry.lastWrite, entry.created});
}

// Reads size bytes at the cursor, which moves past them; false when the data ends first.
struct RecordCursor {
    const unsigned char* at;
    const unsigned char* end;
};

static bool Take(RecordCursor& cursor, void* out, size_t size)
{
    if (static_cast<size_t>(cursor.end - cursor.at) < size)
        return false;
    std::memcpy(out, cursor.at, size);
    cursor.at += size;
    return true;
}

static bool TakeEntries(RecordCursor& cursor, GenerationRecord& record, DWORD count)
{
    if (count > kMostEntries || !ReserveRecordEntries(record, count))
        return false;
    for (DWORD i = 0; i < count; ++i) {
        EntryHeader header;
        RecordEntry& entry = record.entries[i];
        if (!Take(cursor, &header, sizeof header) || header.nameLength == 0 ||
            header.nameLength >= sizeof entry.name || header.kind > kAddedByNext || header.area >= LayoutAreaCount ||
            !Take(cursor, entry.name, header.nameLength))
            return false;
        entry.name[header.nameLength] = '\0';
        if (std::strlen(entry.name) != header.nameLength)
            return false;
        entry.kind = static_cast<RecordEntryKind>(header.kind);
        entry.area = static_cast<LayoutArea>(header.area);
        entry.sizeHigh = header.sizeHigh;
        entry.sizeLow = header.sizeLow;
        entry.lastWrite = header.lastWrite;
        entry.created = header.created;
        entry.checksummed = false;
        record.count = i + 1;
    }
    return true;
}

// After the entries: nothing (a record from before checksums), or the checksums' part. False only
// for other bytes there, as before checksums; a part cut short or damaged leaves them unknown.
static bool TakeChecksums(RecordCursor& cursor, GenerationRecord& record)
{
    if (cursor.at == cursor.end)
        return true;
    char mark[sizeof kChecksumMark];
    if (!Take(cursor, mark, sizeof mark) || std::memcmp(mark, kChecksumMark, sizeof mark) != 0)
        return false;
    bool whole = static_cast<size_t>(cursor.end - cursor.at) == record.count * sizeof(EntryChecksum);
    for (size_t i = 0; i < record.count && whole; ++i) {
        EntryChecksum sum;
        whole = Take(cursor, &sum, sizeof sum) && sum.known <= 1;
        record.entries[i].checksum = sum.checksum;
        record.entries[i].checksummed = sum.known == 1;
    }
    for (size_t i = 0; i < record.count && !whole; ++i)
        record.entries[i].checksummed = false;
    cursor.at = cursor.end;
    return true;
}

// One read of the whole file, then the header, every entry and their checksums, and nothing after them.
bool ReadRecordFile(const char* folder, const char* name, GenerationRecord& record)
{
    std::memset(&record, 0, sizeof record);
    char path[PathBufferSize];
    unsigned char* data;
    DWORD size;
    if (!ComposePath(path, folder, name) || !ReadWholeFile(path, &data, &size))
        return false;
    RecordCursor cursor = {data, data + size};
    RecordHeader header;
    bool whole = Take(cursor, &header, sizeof header) && std::memcmp(header.magic, kMagic, sizeof kMagic) == 0 &&
                 TakeEntries(cursor, record, header.count) && TakeChecksums(cursor, record) &&
                 cursor.at == cursor.end;
    std::free(data);
    if (!whole) {
        ReleaseGenerationRecord(record);
        return false;
    }
    record.taken = header.taken;
    record.next = header.next;
    SortRecordEntries(record);
    return true;
}

bool ReadGenerationRecord(const char* generation, GenerationRecord& record)
{
    return ReadRecordFile(generation, kRecordName, record);
}

// Appends size bytes at the cursor of a block that was measured for them.
static void Put(unsigned char*& at, const void* data, size_t size)
{
    std::memcpy(at, data, size);
    at += size;
}

// The whole record laid out in one block, and written by one call: a large folder's record of
// checksums holds an entry for every copy, and a call for each would cost a repeat backup dearly.
static bool WriteRecordFile(const char* path, const GenerationRecord& record)
{
    size_t bytes = sizeof(RecordHeader) + sizeof kChecksumMark;
    for (size_t i = 0; i < record.count; ++i)
        bytes += sizeof(EntryHeader) + std::strlen(record.entries[i].name) + sizeof(EntryChecksum);
    unsigned char* block = static_cast<unsigned char*>(std::malloc(bytes));
    if (!block)
        return false;
    unsigned char* at = block;
    RecordHeader header;
    std::memcpy(header.magic, kMagic, sizeof kMagic);
    header.taken = record.taken;
    header.next = record.next;
    header.count = static_cast<DWORD>(record.count);
    Put(at, &header, sizeof header);
    for (size_t i = 0; i < record.count; ++i) {
        const RecordEntry& entry = record.entries[i];
        EntryHeader fixed = {static_cast<unsigned char>(entry.kind), static_cast<unsigned char>(entry.area),
                             static_cast<unsigned short>(std::strlen(entry.name)), entry.sizeHigh, entry.sizeLow,
                             entry.lastWrite, entry.created};
        Put(at, &fixed, sizeof fixed);
        Put(at, entry.name, fixed.nameLength);
    }
    Put(at, kChecksumMark, sizeof kChecksumMark);
    for (size_t i = 0; i < record.count; ++i) {
        const RecordEntry& entry = record.entries[i];
        EntryChecksum sum = {static_cast<unsigned char>(entry.checksummed ? 1 : 0),
                             entry.checksummed ? entry.checksum : 0};
        Put(at, &sum, sizeof sum);
    }
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    bool whole = file != INVALID_HANDLE_VALUE &&
                 WriteFile(file, block, static_cast<DWORD>(bytes), &written, nullptr) && written == bytes &&
                 FlushFileBuffers(file);
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    std::free(block);
    return whole;
}

bool WriteGenerationRecord(const char* generation, GenerationRecord& record)
{
    return WriteRecordFileInPlace(generation, kRecordName, kNewRecordName, record);
}

bool WriteRecordFileInPlace(const char* folder, const char* name, const char* newName, GenerationRecord& record)
{
    SortRecordEntries(record);
    char path[PathBufferSize];
    char newPath[PathBufferSize];
    if (!ComposePath(path, folder, name) || !ComposePath(newPath, folder, newName))
        return false;
    if (WriteRecordFile(newPath, record) &&
        MoveIntoPlace(newPath, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    DeleteAnyFile(newPath);
    return false;
}
