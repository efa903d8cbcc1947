// The sizes and times of the files in one folder, read by a single walk of it, so that a copy that
// already matches its source can be told without asking for it by name: under Wine, a name that a
// folder does not hold costs a read of the whole folder, and every new file would pay it.
#pragma once
#include <windows.h>
#include <cstddef>

struct FolderListing;

// folder is a prefix ending in a backslash. Null when it holds no file, cannot be read, or no
// memory can be had: then no copy is known to match.
FolderListing* ReadFolderListing(const char* folder);
// As ReadFolderListing, and true only when the walk reached the folder's end (a folder that is not
// there holds nothing): a file missing from a listing that is not whole may still be there.
bool ReadWholeFolderListing(const char* folder, FolderListing** listing);
// The files that pattern (a folder and a wildcard name) finds and accept takes, in name order, for a
// caller that must know how many there are before it goes through them. True only when the walk
// reached its end; listing is null when it found none or no memory could be had.
bool ReadMatchingListing(const char* pattern, int (*accept)(WIN32_FIND_DATAA), FolderListing** listing);
// True when the folder holds a copy of entry's name that is the same file as entry, its source
// (SameFile.h); ListsSourceOf: the folder holds the source of the copy that entry is.
bool ListsSameFile(const FolderListing* listing, const WIN32_FIND_DATAA& entry);
bool ListsSourceOf(const FolderListing* listing, const WIN32_FIND_DATAA& copy);
// The listed file of that name as a find record (name, size, times; attributes normal), if any.
bool FindListedFile(const FolderListing* listing, const char* name, WIN32_FIND_DATAA& entry);
// True when a whole listing (whole as ReadWholeFolderListing told) shows that the folder holds no
// file of name in any case, so that the system need not be asked: under Wine, asking for a name
// that a folder lacks reads the whole folder. Names outside ASCII are left to the system.
bool ListingRulesOutName(const FolderListing* listing, bool whole, const char* name);
// What copying the sources into the folder that copies lists writes: each source whose copy there is
// not the same file (every source, with copies null), its size rounded up to whole clusters of
// clusterBytes.
ULONGLONG BytesToCopy(const FolderListing* sources, const FolderListing* copies, ULONGLONG clusterBytes);
// The files one by one, in name order: index from 0 to ListedFileCount - 1.
size_t ListedFileCount(const FolderListing* listing);
void ListedFileAt(const FolderListing* listing, size_t index, WIN32_FIND_DATAA& entry);
size_t FolderListingBytes(const FolderListing* listing);  // all its heap blocks together
void ReleaseFolderListing(FolderListing* listing);

// The one file that path names, as the walk of its folder would find it; false for a folder.
bool FindOneFile(const char* path, WIN32_FIND_DATAA& entry);
