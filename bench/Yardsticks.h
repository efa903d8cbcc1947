// The yardsticks of the benchmark: the platform calls of a backup written out plainly, with
// nothing of the program's own around them, and the restore of every file. Each backs up the host
// folders read by ReadHostSettings into folder, or restores them from it, and returns the number
// of files in place after it (copied, or left as they were), or -1 when a path did not fit, a copy
// failed or a walk ended on an error.
#pragma once

// Changed: the calls BackupToFolder makes. Each backup folder is walked once for its copies' sizes
// and times; a picture, lineage file or album whose copy still matches is left as it is; every
// other one, and the core set always, is staged in its folder's "Hollowkeep unfinished copies",
// renamed into place, then given its source's creation time; the core files flushed, their
// earlier copies renamed aside and the set renamed into place, written through.
// All: the same without the walk of the copies, every file staged and placed: the full copy that
// a backup made before it left matching copies alone.
enum class Copies { Changed, All };
int PlainBackup(const char* folder, Copies copies);

// The calls of the backup before staging: each file copied straight onto its destination, the
// creation time carried from an open source to an open destination, a walk ended by its first
// failure. Fixed, so that the cost of staging is measured against it.
int DirectBackup(const char* folder);

// The restore that copies every file back, matching or not: the core set staged first, every file
// of the backup's subfolders staged and renamed over the host's (CopyMatchingFiles), then the core
// set placed. What a restore that leaves matching files alone is measured against.
int FullRestore(const char* folder);
