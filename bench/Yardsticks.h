// The yardsticks of the benchmark, none of them the product: the direct copies, the full copy, the
// bare metadata walk, the new names, the restore of every file and the read of every copy. Each backs up the host folders read by
// ReadHostSettings into folder, or restores them from it, or only reads, and returns the number of
// the set's files that it copied or read, or -1 when a path did not fit, a copy failed or a walk
// ended on an error. The calls that a quick backup itself makes are proved in the tests, from the
// relay trace, not restated here.
#pragma once

// The calls of the backup before staging: each file copied straight onto its destination, the
// creation time carried from an open source to an open destination, a walk ended by its first
// failure. Fixed, so that the cost of staging is measured against it.
int DirectBackup(const char* folder);

// Every file staged and placed through the program's own copy routines, matching or not, and
// nothing kept: the full copy that a backup made before it left matching copies alone.
int FullCopy(const char* folder);

// One walk of each host folder and of each folder of the backup for the entries' sizes and times,
// nothing compared, copied or written: what a backup that changes nothing cannot do without.
int MetadataWalk(const char* folder);

// The names that a generation of every file must make: for each of the set's files an empty file of
// its name, all made in one new folder (folder, which must not be there). Under Wine and on FAT
// each new name is a search of its folder; nothing is copied.
int NewNames(const char* folder);

// The restore that copies every file back, matching or not: the core set staged first, every file
// of the backup's subfolders staged and renamed over the host's (CopyMatchingFiles), then the core
// set placed. What a restore that leaves matching files alone is measured against.
int FullRestore(const char* folder);

// Every copy of the backup folder and of its generations read whole, its bytes discarded: what a
// check of every copy against its checksum cannot do without.
int ReadEveryCopy(const char* folder);
