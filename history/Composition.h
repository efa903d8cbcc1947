// What one backup of a backup folder held, composed for a restore: the folder's newest backup as it
// is, or an earlier one rebuilt from its generation, the newer ones and the folder (History.h).
// Only what a restore puts back: the core set at the top (never the albums), Portraits\, Lineage\;
// each file with the directory that its copy is taken from.
#pragma once
#include "Layout.h"
#include "fileops/PathBuffer.h"

#include <windows.h>
#include <cstddef>

struct ComposedBackup;

enum CompositionOutcome {
    kComposed,
    kChainBroken,      // a copy or a generation that the backup needs is not there as it was
    kNotComposed,      // no memory could be had
};

// Where a chain breaks: the generation chosen, and the first file (or generation) that it needs and
// that cannot be found as it was.
struct ChainBreak {
    char generation[PathBufferSize];
    char missing[PathBufferSize];
};

// folder is the one chosen for the restore, without a trailing backslash: a backup folder, one of
// its generations, or any other folder (taken as it is, as a backup folder). Reads the folder's
// listings and each generation's record newest first, down to the chosen one, then checks every
// copy taken from a generation against its record. Only whole generations are read (History.h's
// table): the restore settles the folder first. Subfolders that cannot be read to their end are
// noted as failed copies, as a restore has always told them.
CompositionOutcome ComposeBackup(const char* folder, ComposedBackup** backup, ChainBreak& broken);
// The files of the picture or lineage area, in name order; the core set is found by name.
size_t ComposedFileCount(const ComposedBackup* backup, LayoutArea area);
// The index-th file as a find record (its size and times as the backup held them); returns the
// directory (a prefix) that its copy is taken from.
const char* ComposedFileAt(const ComposedBackup* backup, LayoutArea area, size_t index, WIN32_FIND_DATAA& entry);
// The file of that name, if the backup held it; fromDir receives its directory.
bool FindComposedFile(const ComposedBackup* backup, LayoutArea area, const char* name, WIN32_FIND_DATAA& entry,
                      const char** fromDir);
void ReleaseComposedBackup(ComposedBackup* backup);
