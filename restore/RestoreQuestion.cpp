#include "RestoreQuestion.h"

#include "KeptFolder.h"
#include "fileops/PathBuffer.h"
#include "fileops/Stamp.h"
#include "history/Composition.h"
#include "host/HostFiles.h"
#include "host/HostSettings.h"

#include <cstring>

static const char kRestoreQuestion[] =
    "It is not recommended that you restore while Quorvane is running.\n"
    "Are you sure that you want to restore?";
static const char kBackupLine[] = "\n\nBackup: ";
static const char kSavedText[] = ", saved ";
static const char kHostLine[] = "\nQuorvane's data: saved ";
static const char kOlderLine[] = "\nThis goes back to older data. What the restore replaces will be kept in a new ";
static const char kFolderInText[] = " folder in ";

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

// Without seconds, as Explorer shows them, unless two different times would then read the same and
// the question would call one of them older.
static void ComposeBothWhens(const FILETIME& backupTime, const FILETIME& hostTime, char backupWhen[WhenSize],
                             char hostWhen[WhenSize])
{
    ComposeWhen(backupTime, TIME_NOSECONDS, backupWhen);
    ComposeWhen(hostTime, TIME_NOSECONDS, hostWhen);
    if (std::strcmp(backupWhen, hostWhen) == 0 && CompareFileTime(&backupTime, &hostTime) != 0) {
        ComposeWhen(backupTime, 0, backupWhen);
        ComposeWhen(hostTime, 0, hostWhen);
    }
}

void ComposeRestoreQuestion(const char* folder, char text[RestoreQuestionSize])
{
    ComposeText(text, RestoreQuestionSize, kRestoreQuestion, "");
    char full[PathBufferSize];
    FILETIME backupTime;
    // An earlier backup's data was saved when the newest file of its composed core set was.
    DWORD length = GetFullPathNameA(folder, sizeof full, full, nullptr);
    if (length == 0 || length >= sizeof full || !ComposedBackupSaved(full, backupTime))
        return;
    char backupWhen[WhenSize];
    char hostWhen[WhenSize];
    FILETIME hostTime;
    bool hostSaved = NewestCoreFileTime(homeDir, hostTime);
    if (hostSaved)
        ComposeBothWhens(backupTime, hostTime, backupWhen, hostWhen);
    else
        ComposeWhen(backupTime, TIME_NOSECONDS, backupWhen);
    AppendText(text, RestoreQuestionSize, kBackupLine, full, kSavedText);
    AppendText(text, RestoreQuestionSize, backupWhen);
    if (!hostSaved)
        return;
    AppendText(text, RestoreQuestionSize, kHostLine, hostWhen);

    char current[PathBufferSize];
    length = GetCurrentDirectoryA(sizeof current, current);
    if (CompareFileTime(&hostTime, &backupTime) > 0 && length > 0 && length < sizeof current) {
        AppendText(text, RestoreQuestionSize, kOlderLine, kKeptFolderName, kFolderInText);
        AppendText(text, RestoreQuestionSize, current, ".");
    }
}
