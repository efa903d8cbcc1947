// The small record of a generation of earlier backups: when its backup was taken, when the backup
// that replaced it was taken, the copies it holds (each with its size, both times and checksum), and
// the names that the next backup added, which its own backup did not hold.
#pragma once
#include "Layout.h"

#include <windows.h>
#include <cstddef>

enum RecordEntryKind : unsigned char {
    kOwnCopy,      // the generation holds this copy, with this size and these times
    kAddedByNext,  // the next backup added the name: this backup did not hold it
};

struct RecordEntry {
    RecordEntryKind kind;
    LayoutArea area;
    DWORD sizeHigh;
    DWORD sizeLow;
    FILETIME lastWrite;
    FILETIME created;
    DWORD checksum;    // of the copy's bytes (Checksum.h), when checksummed
    bool checksummed;  // false for a copy made before checksums were kept, or whose record was lost
    bool damaged;      // a check found the copy's bytes other than its checksum's
    char name[MAX_PATH];
};

struct GenerationRecord {
    FILETIME taken;  // when the backup that the generation stands for was taken
    FILETIME next;   // when the backup that replaced it was taken
    size_t count;
    RecordEntry* entries;  // heap; sorted by area, then name
};

// generation is the folder's prefix. False when there is no record, or not a whole one.
bool ReadGenerationRecord(const char* generation, GenerationRecord& record);
// Only the times of a record that ReadGenerationRecord would read whole, without holding its entries.
bool ReadRecordTimes(const char* generation, FILETIME& taken, FILETIME& next);
// Written beside, flushed, then renamed into place: a record is whole or absent, and on the disk
// before anything that relies on it. Sorts the entries first.
bool WriteGenerationRecord(const char* generation, GenerationRecord& record);
void ReleaseGenerationRecord(GenerationRecord& record);
// The same format for the checksums of a backup folder's newest copies (kChecksumsName at its
// top), whose times are unused: own copies only.
bool ReadRecordFile(const char* folder, const char* name, GenerationRecord& record);
bool WriteRecordFileInPlace(const char* folder, const char* name, const char* newName, GenerationRecord& record);

// The same record read as one block, its entries found where they lie: for a caller that looks up
// or changes a few entries of a large record (the folder's checksums) without holding each whole.
struct RecordBlock {
    unsigned char* data;  // heap: the file as read
    size_t size;
    size_t count;
    DWORD* entryAt;       // heap: each entry's offset in data, in the record's order (sorted)
    size_t sumsAt;        // the offset of the first entry's checksum
};
// False, with an empty block, when there is no record, not a whole one, or one out of order.
bool ReadRecordBlock(const char* folder, const char* name, RecordBlock& block);
// The entry at index as a RecordEntry; FindBlockEntry gives its index too, or false when absent.
void BlockEntryAt(const RecordBlock& block, size_t index, RecordEntry& entry);
bool FindBlockEntry(const RecordBlock& block, LayoutArea area, const char* name, RecordEntry& entry, size_t& index);
// The entry at index takes entry's size, times and checksum (its name stays).
void SetBlockEntry(RecordBlock& block, size_t index, const RecordEntry& entry);
// The block with added (sorted, names it lacks) merged in, in one pass, written as the record.
bool WriteRecordBlockInPlace(const char* folder, const char* name, const char* newName, const RecordBlock& block,
                             const RecordEntry* added, size_t addedCount);
void ReleaseRecordBlock(RecordBlock& block);
// Whether the record's checksums' part marks any copy damaged, read from the file's header and its
// end alone: true may still come from a record that is not whole, which ReadRecordBlock then tells.
bool RecordMarksDamaged(const char* folder, const char* name);

const RecordEntry* FindRecordEntry(const GenerationRecord& record, LayoutArea area, const char* name);
// Room for count more entries after record.count; false when no memory can be had.
bool ReserveRecordEntries(GenerationRecord& record, size_t count);
void SortRecordEntries(GenerationRecord& record);
// A find record's size and times as an own copy's entry, and back.
void SetEntryFile(RecordEntry& entry, const WIN32_FIND_DATAA& file);
bool EntryMatchesFile(const RecordEntry& entry, const WIN32_FIND_DATAA& file);
// Both entries stand for the same copy: its size and both times.
bool SameCopyOf(const RecordEntry& entry, const RecordEntry& other);
