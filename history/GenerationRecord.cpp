#include "GenerationRecord.h"

#include "fileops/PathBuffer.h"
#include "fileops/SameFile.h"
#include "fileops/Staging.h"

#include <cstdlib>
#include <cstring>

// On disk: the header, then each entry's fixed part followed by its name without the NUL. Little
// endian, as every Windows is.
static const char kMagic[8] = {'H', 'K', 'G', 'E', 'N', '1', '\r', '\n'};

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

void SortRecordEntries(GenerationRecord& record)
{
    if (record.count > 1)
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
        record.count = i + 1;
    }
    return true;
}

// One read of the whole file, then the header and every entry, and nothing after them.
bool ReadGenerationRecord(const char* generation, GenerationRecord& record)
{
    std::memset(&record, 0, sizeof record);
    char path[PathBufferSize];
    unsigned char* data;
    DWORD size;
    if (!ComposePath(path, generation, kRecordName) || !ReadWholeFile(path, &data, &size))
        return false;
    RecordCursor cursor = {data, data + size};
    RecordHeader header;
    bool whole = Take(cursor, &header, sizeof header) && std::memcmp(header.magic, kMagic, sizeof kMagic) == 0 &&
                 TakeEntries(cursor, record, header.count) && cursor.at == cursor.end;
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

static bool WriteAll(HANDLE file, const void* data, DWORD size)
{
    DWORD written = 0;
    return WriteFile(file, data, size, &written, nullptr) && written == size;
}

static bool WriteRecordFile(const char* path, const GenerationRecord& record)
{
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    RecordHeader header;
    std::memcpy(header.magic, kMagic, sizeof kMagic);
    header.taken = record.taken;
    header.next = record.next;
    header.count = static_cast<DWORD>(record.count);
    bool written = WriteAll(file, &header, sizeof header);
    for (size_t i = 0; i < record.count && written; ++i) {
        const RecordEntry& entry = record.entries[i];
        EntryHeader fixed = {static_cast<unsigned char>(entry.kind), static_cast<unsigned char>(entry.area),
                             static_cast<unsigned short>(std::strlen(entry.name)), entry.sizeHigh, entry.sizeLow,
                             entry.lastWrite, entry.created};
        written = WriteAll(file, &fixed, sizeof fixed) && WriteAll(file, entry.name, fixed.nameLength);
    }
    written = written && FlushFileBuffers(file);
    CloseHandle(file);
    return written;
}

bool WriteGenerationRecord(const char* generation, GenerationRecord& record)
{
    SortRecordEntries(record);
    char path[PathBufferSize];
    char newPath[PathBufferSize];
    if (!ComposePath(path, generation, kRecordName) || !ComposePath(newPath, generation, kNewRecordName))
        return false;
    if (WriteRecordFile(newPath, record) &&
        MoveIntoPlace(newPath, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    DeleteAnyFile(newPath);
    return false;
}
