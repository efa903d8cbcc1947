// A backup folder's history. The folder itself holds the newest backup, a plain copy, and the time
// it was taken; each earlier backup is a generation in "Earlier backups\", named for when it was
// taken, that holds only the copies the next backup replaced and a record (GenerationRecord.h);
// where each lies is in Layout.h.
// An earlier backup is rebuilt from its generation, the later ones and the folder, newest first.
//
// What is on disk, and what the next backup into the folder, restore from it or from one of its
// generations does first (RecoverHistory):
//
//   state of a generation  on disk                                        the next operation
//   making                 the journal, no record; the copies kept so     undoes the backup: each kept
//                          far (below, for one copy), the core set's      copy back but for one that the
//                          perhaps half placed                            journal does not note whole,
//                                                                         which goes; each journaled
//                                                                         name gone
//   whole                  the record; perhaps the journal still          deletes the journal
//   being removed (thinned out by age, or given up for room; Thinning.cpp, Room.cpp):
//     merging              the record and the removal marker; the copies  moves the rest of what the older
//                          that the older neighbour needs partly moved    neighbour needs, writes that one's
//                          into it, perhaps its new record beside its     record, then deletes what is left
//                          own; the neighbour's record still links here
//     merged               the marker and the record; the neighbour's     deletes the listed copies, the
//                          record links past it (or it was the oldest)    record, then the marker
//     emptied              the marker without the record; only files      deletes the marker; the folder goes
//                          that are not its own are left                  when nothing else is in it
//   foreign                no record, no journal: not Hollowkeep's, or    removes its area folders, then
//                          the empty folders of a backup ended before     itself, each only when empty:
//                          it wrote its journal                           nothing in them is touched
//
// A copy of Portraits\ or Lineage\ that a backup replaces keeps its name in the backup folder: a new
// name there is a search of the whole folder under Wine and on FAT. Its steps, and what a backup
// ended after each leaves (the generation making):
//   1. its new copy staged beside it               nothing kept, the earlier copy in place
//   2. the earlier copy copied into the            a kept copy perhaps cut short, not noted: deleted,
//      generation under its name, its creation     never put back (the earlier copy is in place)
//      time set, flushed
//   3. that copy noted whole in the journal        kept whole beside the earlier one still in place:
//      (written through)                           putting it back puts back the same bytes
//   4. the new copy renamed over the earlier one   kept whole, the new copy in place: put back
// Until step 4 the replaced copy takes its room twice. At the top (the core set and the albums: few
// names, large files) the earlier copy is moved into the generation instead, and its new copy takes
// the name it left. A journal of a run that moved every copy has no mark that it notes kept copies:
// each of its copies is put back.
//
// A backup becomes one when its generation's record is renamed into place; the folder's time is
// set after that, and the next operation sets it again when it lags behind the newest record. Each
// step is its own room: the chain and the states (Chain.h), thinning (Thinning.h), composition for
// a restore (Composition.h), the catalogue of the backups that the chain holds (Catalogue.h); what
// a folder is, a backup folder or one of its generations, in BackupFolder.h.
#pragma once
#include "Layout.h"
#include "fileops/Keeping.h"
#include "fileops/PathBuffer.h"

#include <windows.h>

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

// Before the backup replaces anything. False, with the reason noted, when the generation cannot be
// made: then nothing may be replaced.
bool BeginGeneration(const char* prefix, NewGeneration& generation);
// After the backup's copies, whatever became of them: the record and the folder's time, or, when
// the record cannot be written, the whole backup undone. A backup that replaced and added nothing
// makes no generation. False when the backup was undone.
bool FinishGeneration(const char* prefix, NewGeneration& generation);
// The backup undone: the folder as it was before it, the generation gone.
void UndoGeneration(const char* prefix, NewGeneration& generation);
