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
// Written beside, flushed, then renamed into place: a record is whole or absent, and on the disk
// before anything that relies on it. Sorts the entries first.
bool WriteGenerationRecord(const char* generation, GenerationRecord& record);
void ReleaseGenerationRecord(GenerationRecord& record);
// The same format for the checksums of a backup folder's newest copies (kChecksumsName at its
// top), whose times are unused: own copies only.
bool ReadRecordFile(const char* folder, const char* name, GenerationRecord& record);
bool WriteRecordFileInPlace(const char* folder, const char* name, const char* newName, GenerationRecord& record);

const RecordEntry* FindRecordEntry(const GenerationRecord& record, LayoutArea area, const char* name);
// Room for count more entries after record.count; false when no memory can be had.
bool ReserveRecordEntries(GenerationRecord& record, size_t count);
void SortRecordEntries(GenerationRecord& record);
// A find record's size and times as an own copy's entry, and back.
void SetEntryFile(RecordEntry& entry, const WIN32_FIND_DATAA& file);
bool EntryMatchesFile(const RecordEntry& entry, const WIN32_FIND_DATAA& file);
// Both entries stand for the same copy: its size and both times.
bool SameCopyOf(const RecordEntry& entry, const RecordEntry& other);
