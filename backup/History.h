// A backup folder's history. The folder itself holds the newest backup, a plain copy, and the time
// it was taken; each earlier backup is a generation in "Earlier backups\", named for when it was
// taken, that holds only the copies the next backup replaced and a record (GenerationRecord.h).
// An earlier backup is rebuilt from its generation, the later ones and the folder, newest first.
//
// What is on disk, and what the next backup into the folder, restore from it or from one of its
// generations does first (RecoverHistory):
//
//   state of a generation  on disk                                        the next operation
//   making                 the journal, no record; the copies moved in    undoes the backup: each copy
//                          so far (the core set's perhaps half placed)    back, each journaled name gone
//   whole                  the record; perhaps the journal still          deletes the journal
//   being removed (thinned out by age; Thinning.cpp):
//     merging              the record and the removal marker; the copies  moves the rest of what the older
//                          that the older neighbour needs partly moved    neighbour needs, writes that one's
//                          into it, perhaps its new record beside its     record, then deletes what is left
//                          own; the neighbour's record still links here
//     merged               the marker and the record; the neighbour's     deletes the listed copies, the
//                          record links past it (or it was the oldest)    record, then the marker
//     emptied              the marker without the record; only files      deletes the marker; the folder goes
//                          that are not its own are left                  when nothing else is in it
//   foreign                no record, no journal                          nothing: not Hollowkeep's
//
// A backup becomes one when its generation's record is renamed into place; the folder's time is
// set after that, and the next operation sets it again when it lags behind the newest record.
#pragma once
#include "GenerationRecord.h"
#include "fileops/Keeping.h"
#include "fileops/PathBuffer.h"

#include <windows.h>

extern const char kEarlierBackupsFolder[];  // "Earlier backups\"
extern const char kBackupTimeName[];        // in the backup folder: when its newest backup was taken
extern const char kJournalName[];           // in a generation that is being made
extern const char kRemovalMarkerName[];     // in a generation that is being removed

// The generation that a backup fills as it replaces copies. With an empty prefix the folder held
// no backup: nothing is kept and nothing noted.
struct NewGeneration {
    char prefix[PathBufferSize];
    char keepDirs[LayoutAreaCount][PathBufferSize];
    Keeping keeping[LayoutAreaCount];
    FILETIME taken;  // of the backup that the folder held
    FILETIME now;    // of this backup
};

// prefix is the backup folder's, ending in a backslash. Returns false, with the file noted, when
// something that an ended run left cannot be finished or undone; nothing else is touched then.
bool RecoverHistory(const char* prefix);

// When the folder's newest backup was taken: its time file, or, for a folder that an older
// Hollowkeep made, the newest last-write time of its core copies. False when it holds no backup.
bool ReadBackupTime(const char* prefix, FILETIME& taken);

// Before the backup replaces anything. False, with the reason noted, when the generation cannot be
// made: then nothing may be replaced.
bool BeginGeneration(const char* prefix, NewGeneration& generation);
// After the backup's copies, whatever became of them: the record and the folder's time, or, when
// the record cannot be written, the whole backup undone. A backup that replaced and added nothing
// makes no generation. False when the backup was undone.
bool FinishGeneration(const char* prefix, NewGeneration& generation);
// The backup undone: the folder as it was before it, the generation gone.
void UndoGeneration(const char* prefix, NewGeneration& generation);

// After a backup: removes the generations that age has thinned out, each merged into the next older
// one first so that every other one still restores exactly.
void ThinHistory(const char* prefix);
// The rule: keep[i] tells whether age keeps the generation taken at localTaken[i] (local time,
// newest first): all within 24 hours of the newest, the newest of each of the 30 days before, the
// newest of each of the 52 weeks (Monday to Sunday) before those.
void ChooseKeptGenerations(const FILETIME localTaken[], size_t count, bool keep[]);
// The removal of generation (a prefix) that an ended run left half done, finished (RecoverHistory
// calls it for each generation that holds the removal marker).
void FinishInterruptedRemoval(const char* prefix, const char* generation);
// A generation's folders, each removed only when nothing is left in it.
void RemoveGenerationFolders(const char* generation);

// The backup folder whose generation folder is named (without a trailing backslash), as a prefix;
// false when it is not one of a backup folder's generations.
bool BackupFolderOfGeneration(const char* folder, char* prefix);

// A backup that can be restored: a backup folder, or one of its whole generations, named as
// RestoreFromFolder takes it, and when its data was saved (the newest last-write of its core set).
struct ListedBackup {
    char folder[PathBufferSize];
    FILETIME saved;
};
// The backups of folder (a backup folder, without a trailing backslash), newest first: the folder
// itself, then its generations. At most max; returns how many.
int ListBackups(const char* folder, ListedBackup listed[], int max);

// One whole generation of a backup folder, as its record's header tells it.
struct ChainLink {
    char prefix[PathBufferSize];
    FILETIME taken;
    FILETIME next;
    bool linked;  // reached from the folder's time through each newer one's next: its chain is whole
};
// Every whole generation of the backup folder, newest first by when taken, into a heap array that
// the caller frees with std::free (null when there is none). False when the folder of generations
// cannot be read to its end or no memory can be had.
bool ReadGenerationChain(const char* prefix, ChainLink** links, size_t* count);
