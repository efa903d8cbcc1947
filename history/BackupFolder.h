// What a folder is to the history: one that holds a backup, the "Earlier backups" folder of a
// backup folder, or one of its generations; each told from the folder's name and a few attribute
// reads, whether or not the chain is whole.
#pragma once

// Whether folder (without a trailing backslash) holds a backup at all, whole or not, or what an
// ended backup left there to settle: a core file at its top, a generation's record, the folder's
// time, its earlier backups or its staging folder. A few attribute reads.
bool HoldsBackup(const char* folder);

// True when folder is the "Earlier backups" folder of a backup folder (whose prefix backupPrefix, a
// PathBuffer, receives), whether or not it is there yet.
bool IsEarlierBackupsFolder(const char* folder, char* backupPrefix);

// The backup folder whose generation folder is named (without a trailing backslash), as a prefix;
// false when it is not one of a backup folder's generations.
bool BackupFolderOfGeneration(const char* folder, char* prefix);
// As BackupFolderOfGeneration, and generation (a PathBuffer) receives the generation's prefix as
// the chain names it; on false both are left undefined.
bool GenerationOf(const char* folder, char* backupPrefix, char* generation);
