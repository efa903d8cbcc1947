// What a restore will change in the host's folders and what it must keep first, decided before
// anything changes, from the backup composed for the folder chosen (Composition.h). A host file
// that is the same file as its copy (SameFile.h) is left as it is (the quick backup's rule, the
// other way round); a host file the backup lacks is no concern.
#pragma once
#include "fileops/FolderListing.h"
#include "fileops/PathBuffer.h"
#include "history/Composition.h"
#include "history/Layout.h"
#include "host/HostFiles.h"

enum FileChange : unsigned char {
    kLeave,           // the host file matches its copy
    kAdd,             // the host has no file of the name: nothing to keep
    kKeepAndReplace,  // the host file differs: kept, then replaced
    kHeld,            // held open by another program: neither kept nor replaced, and told
};

// A host folder and the backup's area for it.
struct FolderPlan {
    const char* hostDir;  // null when the host's key names none
    LayoutArea area;
    FileChange* changes;  // one for each of the area's composed files
    FolderListing* host;  // what the host folder holds
};

struct RestorePlan {
    ComposedBackup* backup;
    bool placeCoreSet;  // at least one core file differs from its copy
    const char* coreSources[CoreFileCount];  // the copies' paths, each in its own directory
    char coreSourcePaths[CoreFileCount][PathBufferSize];
    const char* keptCoreFiles[CoreFileCount];  // the host's core files that are there, when placed
    int keptCoreCount;
    FolderPlan folders[2];  // pictures, then lineage files
    bool refused;       // the chain to the chosen generation is broken: nothing may change
    ChainBreak broken;  // where, when refused
};

// folder is the one chosen, as RestoreFromFolder takes it. Returns the core file that stops the
// restore before anything is kept (the backup lacks it, or the host's is held open), after noting
// it; or null. A refused plan returns null too.
const char* DecideRestore(const char* folder, RestorePlan& plan);
// How many host files the restore keeps before it replaces them.
size_t PlanKeptCount(const RestorePlan& plan);
// The host already holds every file of the backup as it is: the restore would change nothing.
bool PlanChangesNothing(const RestorePlan& plan);
// The host file of a copy's name in the folder, as its find record, if it is there.
bool LookUpHostFile(const FolderPlan& folder, const char* name, WIN32_FIND_DATAA& entry);
void ReleaseRestorePlan(RestorePlan& plan);
