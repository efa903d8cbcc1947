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

// Names compare byte by byte, so case counts: "B" sorts before "a", and a lookup must spell the
// name as stored.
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
    // Makes room beyond the current entries but leaves count alone; the caller fills the new ones
    // and raises it. Growing may move the block, so earlier pointers into entries no longer hold.
    size_t wanted = record.count + count;
    // Asking for at least one entry avoids a zero-size realloc, whose null result would look like
    // a failure.
    void* grown = std::realloc(record.entries, (wanted ? wanted : 1) * sizeof(RecordEntry));
    if (!grown)
        return false;
    record.entries = static_cast<RecordEntry*>(grown);
    return true;
}

void ReleaseGenerationRecord(GenerationRecord& record)
{
    std::free(record.entries);
    // Clearing the pointer makes a second release harmless.
    std::memset(&record, 0, sizeof record);
}

const RecordEntry* FindRecordEntry(const GenerationRecord& record, LayoutArea area, const char* name)
{
    // Only area and name are filled in, because CompareEntries reads nothing else.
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
    // Comparing with the bytes left, before anything moves, leaves both cursor and out untouched
    // on failure.
    if (static_cast<size_t>(cursor.end - cursor.at) < size)
        return false;
    std::memcpy(out, cursor.at, size);
    cursor.at += size;
    return true;
}

// The header, of a record that claims no more entries than one backup holds.
static bool TakeRecordHeader(RecordCursor& cursor, RecordHeader& header)
{
    return Take(cursor, &header, sizeof header) && std::memcmp(header.magic, kMagic, sizeof kMagic) == 0 &&
           header.count <= kMostEntries;
}

static bool WholeHeader(const EntryHeader& header)
{
    return header.nameLength > 0 && header.nameLength < MAX_PATH && header.kind <= kAddedByNext &&
           header.area < LayoutAreaCount;
}

static void TakeHeader(const EntryHeader& header, RecordEntry& entry)
{
    entry.kind = static_cast<RecordEntryKind>(header.kind);
    entry.area = static_cast<LayoutArea>(header.area);
    entry.sizeHigh = header.sizeHigh;
    entry.sizeLow = header.sizeLow;
    entry.lastWrite = header.lastWrite;
    entry.created = header.created;
}

static bool TakeEntries(RecordCursor& cursor, GenerationRecord& record, DWORD count)
{
    if (count > kMostEntries || !ReserveRecordEntries(record, count))
        return false;
    for (DWORD i = 0; i < count; ++i) {
        EntryHeader header;
        RecordEntry& entry = record.entries[i];
        if (!Take(cursor, &header, sizeof header) || !WholeHeader(header) ||
            !Take(cursor, entry.name, header.nameLength))
            return false;
        entry.name[header.nameLength] = '\0';
        if (std::strlen(entry.name) != header.nameLength)
            return false;
        TakeHeader(header, entry);
        entry.checksummed = entry.damaged = false;
        record.count = i + 1;
    }
    return true;
}

// An entry's checksum byte: none, one, or one that a check found the copy's bytes other than.
enum ChecksumKnown : unsigned char { kNoChecksum, kChecksumKnown, kChecksumOfDamaged, kChecksumKnownLast = 2 };

static void TakeSum(const EntryChecksum& sum, RecordEntry& entry)
{
    entry.checksum = sum.checksum;
    entry.checksummed = sum.known != kNoChecksum;
    entry.damaged = sum.known == kChecksumOfDamaged;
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
        whole = Take(cursor, &sum, sizeof sum) && sum.known <= kChecksumKnownLast;
        TakeSum(sum, record.entries[i]);
    }
    for (size_t i = 0; i < record.count && !whole; ++i)
        record.entries[i].checksummed = record.entries[i].damaged = false;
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
    bool whole = TakeRecordHeader(cursor, header) && TakeEntries(cursor, record, header.count) && TakeChecksums(cursor, record) &&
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

static size_t EntryBytes(const RecordEntry& entry)
{
    return sizeof(EntryHeader) + std::strlen(entry.name) + sizeof(EntryChecksum);
}

static void PutHeader(unsigned char*& at, const FILETIME& taken, const FILETIME& next, size_t count)
{
    RecordHeader header;
    std::memcpy(header.magic, kMagic, sizeof kMagic);
    header.taken = taken;
    header.next = next;
    header.count = static_cast<DWORD>(count);
    Put(at, &header, sizeof header);
}

static void PutEntry(unsigned char*& at, const RecordEntry& entry)
{
    EntryHeader fixed = {static_cast<unsigned char>(entry.kind), static_cast<unsigned char>(entry.area),
                         static_cast<unsigned short>(std::strlen(entry.name)), entry.sizeHigh, entry.sizeLow,
                         entry.lastWrite, entry.created};
    Put(at, &fixed, sizeof fixed);
    Put(at, entry.name, fixed.nameLength);
}

static void PutSum(unsigned char*& at, const RecordEntry& entry)
{
    unsigned char known = entry.damaged ? kChecksumOfDamaged : entry.checksummed ? kChecksumKnown : kNoChecksum;
    EntryChecksum sum = {known, entry.checksummed ? entry.checksum : 0};
    Put(at, &sum, sizeof sum);
}

// The whole record in one block, written by one call beside its place, flushed, then renamed into
// place: a large folder's record of checksums holds an entry for every copy, and a call for each
// would cost a repeat backup dearly. Frees the block.
static bool PlaceRecordBlock(const char* folder, const char* name, const char* newName, unsigned char* block,
                             size_t bytes)
{
    char path[PathBufferSize];
    char newPath[PathBufferSize];
    HANDLE file = block && ComposePath(path, folder, name) && ComposePath(newPath, folder, newName)
                      ? CreateFileA(newPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr)
                      : INVALID_HANDLE_VALUE;
    DWORD written = 0;
    bool whole = file != INVALID_HANDLE_VALUE &&
                 WriteFile(file, block, static_cast<DWORD>(bytes), &written, nullptr) && written == bytes &&
                 FlushFileBuffers(file);
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    std::free(block);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    if (whole && MoveIntoPlace(newPath, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    DeleteAnyFile(newPath);
    return false;
}

bool WriteGenerationRecord(const char* generation, GenerationRecord& record)
{
    return WriteRecordFileInPlace(generation, kRecordName, kNewRecordName, record);
}

bool WriteRecordFileInPlace(const char* folder, const char* name, const char* newName, GenerationRecord& record)
{
    SortRecordEntries(record);
    size_t bytes = sizeof(RecordHeader) + sizeof kChecksumMark;
    for (size_t i = 0; i < record.count; ++i)
        bytes += EntryBytes(record.entries[i]);
    unsigned char* block = static_cast<unsigned char*>(std::malloc(bytes));
    unsigned char* at = block;
    if (block) {
        PutHeader(at, record.taken, record.next, record.count);
        for (size_t i = 0; i < record.count; ++i)
            PutEntry(at, record.entries[i]);
        Put(at, kChecksumMark, sizeof kChecksumMark);
        for (size_t i = 0; i < record.count; ++i)
            PutSum(at, record.entries[i]);
    }
    return PlaceRecordBlock(folder, name, newName, block, bytes);
}

// ---- The record as one block

// An entry's area and name where it lies, against another's: the order of CompareEntries.
static int CompareAt(const unsigned char* at, LayoutArea area, const char* name, size_t nameLength)
{
    EntryHeader fixed;
    std::memcpy(&fixed, at, sizeof fixed);
    if (fixed.area != area)
        return fixed.area < area ? -1 : 1;
    size_t common = fixed.nameLength < nameLength ? fixed.nameLength : nameLength;
    int order = std::memcmp(at + sizeof fixed, name, common);
    if (order != 0 || fixed.nameLength == nameLength)
        return order;
    return fixed.nameLength < nameLength ? -1 : 1;
}

// A name within a record holds no NUL.
static bool HoldsNul(const unsigned char* at, size_t length)
{
    for (size_t i = 0; i < length; ++i) {
        if (at[i] == '\0')
            return true;
    }
    return false;
}

// One pass over the entries: each whole, as TakeEntries reads them. With a block, each entry's
// offset is noted, and none may come before the one before it.
static bool FindEntries(RecordCursor& cursor, size_t count, RecordBlock* block)
{
    const unsigned char* earlier = nullptr;
    for (size_t i = 0; i < count; ++i) {
        const unsigned char* at = cursor.at;
        EntryHeader fixed;
        if (!Take(cursor, &fixed, sizeof fixed) || !WholeHeader(fixed) ||
            static_cast<size_t>(cursor.end - cursor.at) < fixed.nameLength || HoldsNul(cursor.at, fixed.nameLength))
            return false;
        const char* name = reinterpret_cast<const char*>(cursor.at);
        cursor.at += fixed.nameLength;
        if (!block)
            continue;
        if (earlier && CompareAt(earlier, static_cast<LayoutArea>(fixed.area), name, fixed.nameLength) > 0)
            return false;
        block->entryAt[i] = static_cast<DWORD>(at - block->data);
        earlier = at;
    }
    return true;
}

// After the entries, the checksums' part, whole: a block is changed in place, so it must have one.
static bool FindSums(RecordCursor& cursor, RecordBlock& block)
{
    char mark[sizeof kChecksumMark];
    if (!Take(cursor, mark, sizeof mark) || std::memcmp(mark, kChecksumMark, sizeof mark) != 0 ||
        static_cast<size_t>(cursor.end - cursor.at) != block.count * sizeof(EntryChecksum))
        return false;
    block.sumsAt = static_cast<size_t>(cursor.at - block.data);
    for (; cursor.at < cursor.end; cursor.at += sizeof(EntryChecksum)) {
        if (cursor.at[0] > kChecksumKnownLast)
            return false;
    }
    return true;
}

bool ReadRecordBlock(const char* folder, const char* name, RecordBlock& block)
{
    std::memset(&block, 0, sizeof block);
    char path[PathBufferSize];
    DWORD size;
    if (!ComposePath(path, folder, name) || !ReadWholeFile(path, &block.data, &size))
        return false;
    block.size = size;
    RecordCursor cursor = {block.data, block.data + size};
    RecordHeader header;
    bool whole = TakeRecordHeader(cursor, header);
    if (whole) {
        block.count = header.count;
        block.entryAt = static_cast<DWORD*>(std::malloc((block.count ? block.count : 1) * sizeof(DWORD)));
        whole = block.entryAt && FindEntries(cursor, block.count, &block) && FindSums(cursor, block);
    }
    if (!whole)
        ReleaseRecordBlock(block);
    return whole;
}

// The chain of a large folder reads every generation's record at each backup, and wants only its
// times: the same checks as ReadRecordFile's, the entries walked where they lie (FindEntries).
bool ReadRecordTimes(const char* generation, FILETIME& taken, FILETIME& next)
{
    char path[PathBufferSize];
    unsigned char* data;
    DWORD size;
    if (!ComposePath(path, generation, kRecordName) || !ReadWholeFile(path, &data, &size))
        return false;
    RecordCursor cursor = {data, data + size};
    RecordHeader header;
    char mark[sizeof kChecksumMark];
    bool whole = TakeRecordHeader(cursor, header) && FindEntries(cursor, header.count, nullptr) &&
                 (cursor.at == cursor.end ||
                  (Take(cursor, mark, sizeof mark) && std::memcmp(mark, kChecksumMark, sizeof mark) == 0));
    std::free(data);
    if (whole) {
        taken = header.taken;
        next = header.next;
    }
    return whole;
}

// Reads size bytes at offset of an open file; false when they are not all there.
static bool ReadAt(HANDLE file, DWORD offset, void* data, DWORD size)
{
    DWORD got = 0;
    return SetFilePointer(file, static_cast<LONG>(offset), nullptr, FILE_BEGIN) == offset &&
           ReadFile(file, data, size, &got, nullptr) && got == size;
}

// The header, then the checksums' part alone, which a whole record ends with: the last 5 bytes for
// each entry, after their mark.
bool RecordMarksDamaged(const char* folder, const char* name)
{
    char path[PathBufferSize];
    HANDLE file = ComposePath(path, folder, name)
                      ? CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    0, nullptr)
                      : INVALID_HANDLE_VALUE;
    if (file == INVALID_HANDLE_VALUE)
        return false;
    RecordHeader header;
    DWORD size = GetFileSize(file, nullptr);
    bool marked = false;
    if (size != INVALID_FILE_SIZE && ReadAt(file, 0, &header, sizeof header) &&
        std::memcmp(header.magic, kMagic, sizeof kMagic) == 0 && header.count <= kMostEntries) {
        DWORD sumsBytes = header.count * static_cast<DWORD>(sizeof(EntryChecksum));
        unsigned char* sums = static_cast<unsigned char*>(std::malloc(sumsBytes + sizeof kChecksumMark));
        bool read = sums && size >= sizeof header + sizeof kChecksumMark + sumsBytes &&
                    ReadAt(file, size - sumsBytes - sizeof kChecksumMark, sums, sumsBytes + sizeof kChecksumMark) &&
                    std::memcmp(sums, kChecksumMark, sizeof kChecksumMark) == 0;
        for (DWORD i = 0; read && i < header.count && !marked; ++i)
            marked = sums[sizeof kChecksumMark + i * sizeof(EntryChecksum)] == kChecksumOfDamaged;
        std::free(sums);
    }
    CloseHandle(file);
    return marked;
}

void BlockEntryAt(const RecordBlock& block, size_t index, RecordEntry& entry)
{
    EntryHeader fixed;
    const unsigned char* at = block.data + block.entryAt[index];
    std::memcpy(&fixed, at, sizeof fixed);
    TakeHeader(fixed, entry);
    std::memcpy(entry.name, at + sizeof fixed, fixed.nameLength);
    entry.name[fixed.nameLength] = '\0';
    EntryChecksum sum;
    std::memcpy(&sum, block.data + block.sumsAt + index * sizeof sum, sizeof sum);
    TakeSum(sum, entry);
}

bool FindBlockEntry(const RecordBlock& block, LayoutArea area, const char* name, RecordEntry& entry, size_t& index)
{
    size_t nameLength = std::strlen(name);
    size_t low = 0, high = block.count;
    while (low < high) {
        size_t middle = low + (high - low) / 2;
        int order = CompareAt(block.data + block.entryAt[middle], area, name, nameLength);
        if (order == 0) {
            index = middle;
            BlockEntryAt(block, index, entry);
            return true;
        }
        if (order < 0)
            low = middle + 1;
        else
            high = middle;
    }
    return false;
}

void SetBlockEntry(RecordBlock& block, size_t index, const RecordEntry& entry)
{
    unsigned char* at = block.data + block.entryAt[index];
    EntryHeader fixed;
    std::memcpy(&fixed, at, sizeof fixed);
    fixed.kind = static_cast<unsigned char>(entry.kind);
    fixed.sizeHigh = entry.sizeHigh;
    fixed.sizeLow = entry.sizeLow;
    fixed.lastWrite = entry.lastWrite;
    fixed.created = entry.created;
    std::memcpy(at, &fixed, sizeof fixed);
    unsigned char* sum = block.data + block.sumsAt + index * sizeof(EntryChecksum);
    PutSum(sum, entry);
}

// Each entry of the block as it lies, with its checksum.
static void PutBlockEntry(unsigned char*& at, unsigned char*& sumAt, const RecordBlock& block, size_t index)
{
    const unsigned char* entry = block.data + block.entryAt[index];
    EntryHeader fixed;
    std::memcpy(&fixed, entry, sizeof fixed);
    Put(at, entry, sizeof fixed + fixed.nameLength);
    Put(sumAt, block.data + block.sumsAt + index * sizeof(EntryChecksum), sizeof(EntryChecksum));
}

bool WriteRecordBlockInPlace(const char* folder, const char* name, const char* newName, const RecordBlock& block,
                             const RecordEntry* added, size_t addedCount)
{
    size_t bytes = block.data ? block.size : sizeof(RecordHeader) + sizeof kChecksumMark;
    size_t entriesEnd = block.data ? block.sumsAt - sizeof kChecksumMark : sizeof(RecordHeader);
    for (size_t i = 0; i < addedCount; ++i) {
        bytes += EntryBytes(added[i]);
        entriesEnd += EntryBytes(added[i]) - sizeof(EntryChecksum);
    }
    unsigned char* data = static_cast<unsigned char*>(std::malloc(bytes));
    if (data) {
        RecordHeader header = {};
        if (block.data)
            std::memcpy(&header, block.data, sizeof header);
        unsigned char* at = data;
        PutHeader(at, header.taken, header.next, block.count + addedCount);
        unsigned char* sumAt = data + entriesEnd;
        Put(sumAt, kChecksumMark, sizeof kChecksumMark);
        size_t i = 0, j = 0;
        while (i < block.count || j < addedCount) {
            bool fromBlock = j == addedCount ||
                             (i < block.count && CompareAt(block.data + block.entryAt[i], added[j].area, added[j].name,
                                                           std::strlen(added[j].name)) < 0);
            if (fromBlock) {
                PutBlockEntry(at, sumAt, block, i++);
            } else {
                PutEntry(at, added[j]);
                PutSum(sumAt, added[j++]);
            }
        }
    }
    return PlaceRecordBlock(folder, name, newName, data, bytes);
}

void ReleaseRecordBlock(RecordBlock& block)
{
    std::free(block.data);
    std::free(block.entryAt);
    std::memset(&block, 0, sizeof block);
}
