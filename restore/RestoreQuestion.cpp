#include "RestoreQuestion.h"

#include "KeptFolder.h"
#include "RestorePlan.h"
#include "fileops/PathBuffer.h"
#include "fileops/SameFile.h"
#include "fileops/Stamp.h"
#include "history/BackupFolder.h"
#include "history/Catalogue.h"
#include "history/Composition.h"
#include "host/HostFiles.h"
#include "host/HostSettings.h"
#include "operation/Feedback.h"

#include <cstdlib>
#include <cstring>

static const char kRestoreQuestion[] =
    "It is not recommended that you restore while Quorvane is running.\n"
    "Are you sure that you want to restore?";
static const char kBackupLine[] = "\n\nBackup: ";
static const char kSavedText[] = ", saved ";
static const char kHostLine[] = "\nQuorvane's data: saved ";
static const char kOlderLine[] = "\nThis goes back to older data. What the restore replaces will be kept in a new ";
static const char kFolderInText[] = " folder in ";
static const char kSameLine[] = "\nQuorvane's data is the same as this backup's: the restore would change nothing.";

// The newest last-write time of the host's core files in folder (a prefix); false when none is there.
static bool NewestCoreFileTime(const char* folder, FILETIME& newest)
{
    char path[PathBufferSize];
    WIN32_FILE_ATTRIBUTE_DATA attributes;
    int found = 0;
    for (const char* name : CoreFiles) {
        if (!ComposePath(path, folder, name) || !GetFileAttributesExA(path, GetFileExInfoStandard, &attributes))
            continue;
        if (found++ == 0 || CompareFileTime(&attributes.ftLastWriteTime, &newest) > 0)
            newest = attributes.ftLastWriteTime;
    }
    return found > 0;
}

bool NeedsSeconds(const FILETIME& time, const FILETIME others[], size_t count)
{
    char when[WhenSize], other[WhenSize];
    ComposeWhen(time, TIME_NOSECONDS, when);
    for (size_t i = 0; i < count; ++i) {
        ComposeWhen(others[i], TIME_NOSECONDS, other);
        if (std::strcmp(when, other) == 0 && !SameFileTime(time, others[i]))
            return true;
    }
    return false;
}

static const int kMostAlongside = 256;  // the backups of one folder compared with the one asked about

// When the data of the backups listed with the one in full was saved: those of its backup folder
// (full itself, or the folder whose generation it is), as the submenu lists them, and the host's
// when it is told too. Returns how many; others has room for kMostAlongside + 1.
static size_t ReadTimesAlongside(const char* full, const FILETIME* hostTime, FILETIME others[])
{
    char folder[PathBufferSize];
    if (BackupFolderOfGeneration(full, folder))
        folder[std::strlen(folder) - 1] = '\0';  // without its backslash, as ListBackups takes it
    else
        ComposePath(folder, full, "");
    size_t count = 0;
    ListedBackup* listed = static_cast<ListedBackup*>(std::malloc(kMostAlongside * sizeof(ListedBackup)));
    if (listed) {
        int found = ListBackups(folder, listed, kMostAlongside);
        for (int i = 0; i < found; ++i)
            others[count++] = listed[i].saved;
        std::free(listed);
    }
    if (hostTime)
        others[count++] = *hostTime;
    return count;
}

// Without seconds, as Explorer shows them, unless two different times would then read the same: the
// question would call one of them older, or name one of two backups of one minute.
static void ComposeBothWhens(const char* full, const FILETIME& backupTime, const FILETIME* hostTime,
                             char backupWhen[WhenSize], char hostWhen[WhenSize])
{
    FILETIME* others = static_cast<FILETIME*>(std::malloc((kMostAlongside + 1) * sizeof(FILETIME)));
    size_t count = others ? ReadTimesAlongside(full, hostTime, others) : 0;
    ComposeWhen(backupTime, NeedsSeconds(backupTime, others, count) ? 0 : TIME_NOSECONDS, backupWhen);
    if (hostTime)
        ComposeWhen(*hostTime, NeedsSeconds(*hostTime, &backupTime, 1) ? 0 : TIME_NOSECONDS, hostWhen);
    std::free(others);
}

static void ComposeQuestion(const char* full, bool changesNothing, char text[RestoreQuestionSize])
{
    ComposeText(text, RestoreQuestionSize, kRestoreQuestion, "");
    FILETIME backupTime;
    // An earlier backup's data was saved when the newest file of its composed core set was.
    if (!ComposedBackupSaved(full, backupTime))
        return;
    char backupWhen[WhenSize];
    char hostWhen[WhenSize];
    FILETIME hostTime;
    bool hostSaved = !changesNothing && NewestCoreFileTime(homeDir, hostTime);
    ComposeBothWhens(full, backupTime, hostSaved ? &hostTime : nullptr, backupWhen, hostWhen);
    AppendText(text, RestoreQuestionSize, kBackupLine, full, kSavedText);
    AppendText(text, RestoreQuestionSize, backupWhen);
    if (changesNothing)
        AppendText(text, RestoreQuestionSize, kSameLine);
    if (!hostSaved)
        return;
    AppendText(text, RestoreQuestionSize, kHostLine, hostWhen);

    char current[PathBufferSize];
    DWORD length = GetCurrentDirectoryA(sizeof current, current);
    // A copy on FAT reads up to 2 s off the data it holds: that is no older data.
    if (CompareFileTime(&hostTime, &backupTime) > 0 && !SameFileTime(backupTime, hostTime) && length > 0 &&
        length < sizeof current) {
        AppendText(text, RestoreQuestionSize, kOlderLine, kKeptFolderName, kFolderInText);
        AppendText(text, RestoreQuestionSize, current, ".");
    }
}

// The full path, as the question and the boxes name the folder.
static void ComposeFullPath(const char* folder, char full[PathBufferSize])
{
    DWORD length = GetFullPathNameA(folder, PathBufferSize, full, nullptr);
    if (length == 0 || length >= PathBufferSize)
        ComposePath(full, folder, "");
}

BackupFinding DecideForQuestion(const char* folder, RestorePlan& plan, const char*& stop,
                                char text[RestoreQuestionSize])
{
    std::memset(&plan, 0, sizeof plan);
    stop = nullptr;
    if (!HoldsBackup(folder))
        return kNoBackupThere;
    stop = DecideRestore(folder, plan);
    if (plan.refused)
        return kBrokenChain;
    bool changesNothing = !stop && PlanChangesNothing(plan);
    char full[PathBufferSize];
    ComposeFullPath(folder, full);
    ComposeQuestion(full, changesNothing, text);
    return changesNothing ? kChangesNothing : kChangesHost;
}

bool TellUnaskedFinding(BackupFinding finding, const char* folder, const ChainBreak& broken)
{
    char full[PathBufferSize];
    ComposeFullPath(folder, full);
    if (finding == kNoBackupThere)
        ReportNoBackup(full);
    else if (finding == kBrokenChain)
        ReportBrokenChain(broken.generation, broken.missing);
    return finding == kNoBackupThere || finding == kBrokenChain;
}
