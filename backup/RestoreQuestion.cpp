/*
 * Builds the text that asks whether to restore, starting with the fixed question and adding facts
 * as they can be read: the backup's path and time, then the host data's time, then a notice when
 * the host's data is the newer. Each part depends on the one before it, so a fact that can't be
 * had ends the text early and leaves a shorter question.
 */
#include "RestoreQuestion.h"

#include "BackupSet.h"
#include "KeptFolder.h"
#include "fileops/PathBuffer.h"
#include "host/HostSettings.h"

static const char kRestoreQuestion[] =
    "It is not recommended that you restore while Quorvane is running.\n"
    "Are you sure that you want to restore?";
static const char kBackupLine[] = "\n\nBackup: ";
static const char kSavedText[] = ", saved ";
static const char kHostLine[] = "\nQuorvane's data: saved ";
static const char kOlderLine[] = "\nThis goes back to older data. What the restore replaces will be kept in a new ";
static const char kFolderInText[] = " folder in ";
// Holds a date and a clock text of up to 63 characters each, the space between them and the final
// null: 63 + 1 + 63 + 1 = 128.
static const size_t kWhenSize = 128;

// The newest last-write time of the core files in folder (a prefix); false when none is there, or
// not all when all must be.
static bool NewestCoreFileTime(const char* folder, bool all, FILETIME& newest)
{
    char path[PathBufferSize];
    WIN32_FILE_ATTRIBUTE_DATA attributes;
    int found = 0;
    for (const char* name : CoreFiles) {
        if (!ComposePath(path, folder, name) || !GetFileAttributesExA(path, GetFileExInfoStandard, &attributes))
            continue;
        // The first file found sets newest without a comparison, since the caller passes it in
        // unset.
        if (found++ == 0 || CompareFileTime(&attributes.ftLastWriteTime, &newest) > 0)
            newest = attributes.ftLastWriteTime;
    }
    return all ? found == CoreFileCount : found > 0;
}

// As Explorer shows a time: the user's short date and time without seconds, in local time.
// FileTimeToLocalFileTime, since SystemTimeToTzSpecificLocalTime is not on Windows 9x.
static void ComposeWhen(const FILETIME& time, char when[kWhenSize])
{
    FILETIME local;
    SYSTEMTIME parts;
    char date[kWhenSize / 2] = "";
    char clock[kWhenSize / 2] = "";
    if (FileTimeToLocalFileTime(&time, &local) && FileTimeToSystemTime(&local, &parts)) {
        GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &parts, nullptr, date, sizeof date);
        GetTimeFormatA(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &parts, nullptr, clock, sizeof clock);
    }
    ComposeText(when, kWhenSize, date, " ", clock);
}

void ComposeRestoreQuestion(const char* folder, char text[RestoreQuestionSize])
{
    ComposeText(text, RestoreQuestionSize, kRestoreQuestion, "");
    char full[PathBufferSize];
    char prefix[PathBufferSize];
    FILETIME backupTime;
    DWORD length = GetFullPathNameA(folder, sizeof full, full, nullptr);
    // GetFullPathNameA returns 0 on failure and the size it needs when the buffer is too small. A
    // backup lacking even one core file also gets only the bare question.
    if (length == 0 || length >= sizeof full || !ComposePath(prefix, full, "\\") ||
        !NewestCoreFileTime(prefix, true, backupTime))
        return;
    char when[kWhenSize];
    ComposeWhen(backupTime, when);
    AppendText(text, RestoreQuestionSize, kBackupLine, full, kSavedText);
    AppendText(text, RestoreQuestionSize, when);

    FILETIME hostTime;
    if (!NewestCoreFileTime(homeDir, false, hostTime))
        return;
    ComposeWhen(hostTime, when);
    AppendText(text, RestoreQuestionSize, kHostLine, when);

    char current[PathBufferSize];
    length = GetCurrentDirectoryA(sizeof current, current);
    // Equal times add no notice. The current directory is named because MakeKeptFolder creates its
    // folder by a relative path.
    if (CompareFileTime(&hostTime, &backupTime) > 0 && length > 0 && length < sizeof current) {
        AppendText(text, RestoreQuestionSize, kOlderLine, kKeptFolderName, kFolderInText);
        AppendText(text, RestoreQuestionSize, current, ".");
    }
}
