#include "RestorePlan.h"

#include "fileops/CopyFailures.h"
#include "fileops/Staging.h"
#include "host/HostSettings.h"

#include <cstdlib>
#include <cstring>

// A name the listing lacks is asked for all the same: the listing knows names by their exact case,
// Windows by any case, and a walk that ended on an error left files out. Only a file that a
// restore adds pays for it (under Wine, a read of the whole folder), and its copy pays more.
static bool LookUp(const char* hostDir, const FolderListing* host, const char* name, WIN32_FIND_DATAA& entry)
{
    char path[PathBufferSize];
    return FindListedFile(host, name, entry) || (ComposePath(path, hostDir, name) && FindOneFile(path, entry));
}

bool LookUpHostFile(const FolderPlan& folder, const char* name, WIN32_FIND_DATAA& entry)
{
    return LookUp(folder.hostDir, folder.host, name, entry);
}

static FileChange DecideFile(const FolderPlan& folder, const WIN32_FIND_DATAA& copy)
{
    if (ListsSourceOf(folder.host, copy))
        return kLeave;
    WIN32_FIND_DATAA hostFile;
    char path[PathBufferSize];
    if (!LookUpHostFile(folder, copy.cFileName, hostFile) || !ComposePath(path, folder.hostDir, copy.cFileName))
        return kAdd;
    return CanReplace(path) ? kKeepAndReplace : kHeld;
}

static bool DecideFolder(const ComposedBackup* backup, LayoutArea area, const char* hostDir, FolderPlan& folder)
{
    folder.hostDir = hostDir;
    folder.area = area;
    folder.host = ReadFolderListing(hostDir);
    size_t count = ComposedFileCount(backup, area);
    if (count == 0)
        return true;
    folder.changes = static_cast<FileChange*>(std::malloc(count * sizeof(FileChange)));
    if (!folder.changes)
        return false;
    WIN32_FIND_DATAA copy;
    for (size_t i = 0; i < count; ++i) {
        ComposedFileAt(backup, area, i, copy);
        folder.changes[i] = DecideFile(folder, copy);
    }
    return true;
}

// The set is placed when one of its files differs; a held host file stops it, as the set goes
// whole or not at all.
static const char* DecideCoreSet(RestorePlan& plan)
{
    FolderListing* host = ReadFolderListing(homeDir);
    WIN32_FIND_DATAA copy;
    WIN32_FIND_DATAA hostFile;
    char path[PathBufferSize];
    const char* stop = nullptr;
    for (int i = 0; i < CoreFileCount && !stop; ++i) {
        const char* fromDir;
        if (!FindComposedFile(plan.backup, kTopArea, CoreFiles[i], copy, &fromDir) ||
            !ComposePath(plan.coreSourcePaths[i], fromDir, CoreFiles[i])) {
            // The backup lacks it: a file missing, whatever code the walk that listed it left.
            SetLastError(ERROR_FILE_NOT_FOUND);
            stop = CoreFiles[i];
            break;
        }
        plan.coreSources[i] = plan.coreSourcePaths[i];
        if (!ListsSourceOf(host, copy))
            plan.placeCoreSet = true;
    }
    for (int i = 0; i < CoreFileCount && !stop && plan.placeCoreSet; ++i) {
        if (!LookUp(homeDir, host, CoreFiles[i], hostFile))
            continue;
        if (ComposePath(path, homeDir, CoreFiles[i]) && CanReplace(path))
            plan.keptCoreFiles[plan.keptCoreCount++] = CoreFiles[i];
        else
            stop = CoreFiles[i];
    }
    ReleaseFolderListing(host);
    if (stop)
        NoteCopyFailure(stop);
    return stop;
}

// Without working memory nothing is copied, and the box tells it.
const char* DecideRestore(const char* folder, RestorePlan& plan)
{
    std::memset(&plan, 0, sizeof plan);
    CompositionOutcome composed = ComposeBackup(folder, &plan.backup, plan.broken);
    plan.refused = composed == kChainBroken;
    if (plan.refused)
        return nullptr;
    if (composed != kComposed)
        return CoreFiles[0];
    const char* stop = DecideCoreSet(plan);
    if (stop)
        return stop;
    bool decided = DecideFolder(plan.backup, kPictureArea, portraitDir, plan.folders[0]) &&
                   DecideFolder(plan.backup, kLineageArea, lineageDir, plan.folders[1]);
    return decided ? nullptr : CoreFiles[0];
}

size_t PlanKeptCount(const RestorePlan& plan)
{
    size_t kept = static_cast<size_t>(plan.keptCoreCount);
    for (const FolderPlan& folder : plan.folders) {
        for (size_t i = 0; i < ComposedFileCount(plan.backup, folder.area); ++i)
            kept += folder.changes[i] == kKeepAndReplace ? 1 : 0;
    }
    return kept;
}

bool PlanChangesNothing(const RestorePlan& plan)
{
    if (plan.placeCoreSet)
        return false;
    for (const FolderPlan& folder : plan.folders) {
        for (size_t i = 0; i < ComposedFileCount(plan.backup, folder.area); ++i) {
            if (folder.changes[i] != kLeave)
                return false;
        }
    }
    return true;
}

void ReleaseRestorePlan(RestorePlan& plan)
{
    for (FolderPlan& folder : plan.folders) {
        ReleaseFolderListing(folder.host);
        std::free(folder.changes);
    }
    ReleaseComposedBackup(plan.backup);
    std::memset(&plan, 0, sizeof plan);
}
