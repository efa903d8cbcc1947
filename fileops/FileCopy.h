// Copies that carry the source's creation time: singly, or for every entry a wildcard pattern
// finds (or only for those whose copies no longer match); a set that must replace its old copies
// together: FileSet.h.
// Each file is staged and renamed into place (Staging.h): a failed copy leaves its destination as
// it was, and is noted in the tally of CopyFailures.h.
#pragma once
#include <windows.h>

// Nonzero to copy the entry; receives its own copy of the find record.
typedef int (*FindFilter)(WIN32_FIND_DATAA entry);

BOOL CopyFileWithCreationTime(const char* source, const char* destination, BOOL failIfExists);

// Copy each file that pattern finds into destDir (a prefix ending in a backslash); folders are passed over.
// A file that fails does not stop the walk. Result: number copied, or -1 when any copy failed or the
// walk ended on an error.
int CopyMatchingFiles(const char* pattern, const char* destDir, BOOL failIfExists);

// As above, but filter alone decides about every entry, folders included; -2 without a filter.
int CopyMatchingFilesFiltered(const char* pattern, const char* destDir, BOOL failIfExists, FindFilter filter);

// As the two above, replacing what destDir holds, but an entry whose copy there is still the same file
// (SameFile.h) is left as it is; it counts as in place, like a copied one. With
// keeping (Keeping.h), each copy replaced is kept and each name added noted first.
struct Keeping;
int UpdateMatchingFiles(const char* pattern, const char* destDir, const Keeping* keeping = nullptr);
int UpdateMatchingFilesFiltered(const char* pattern, const char* destDir, FindFilter filter,
                                const Keeping* keeping = nullptr);
// As those, from the sources' listing read beforehand (ReadMatchingListing, of the files in
// sourceDir, a prefix), for a caller that counts them first, and the listing of destDir's copies
// read beforehand too (ReadWholeFolderListing, and whether it was whole), for a caller that measures
// what differs first; in name order.
struct FolderListing;
int UpdateListedFiles(const FolderListing* sources, const char* sourceDir, const char* destDir,
                      const FolderListing* copies, bool copiesWhole, const Keeping* keeping = nullptr);

// The one file that entry names, from fromDir into destDir (prefixes ending in a backslash), with
// the record's creation time; a failure is noted. For copies chosen one by one: the caller removes
// destDir's staging folder once, after the last of them.
bool CopyFoundFile(const WIN32_FIND_DATAA& entry, const char* fromDir, const char* destDir);

// Cut path after its last backslash; outputs are PathBuffer-sized and may be null.
// Writes nothing and returns false when path is null, empty or too long for a PathBuffer.
bool SplitPath(const char* path, char* folderOut, char* nameOut);
