#include "SecondPlace.h"

#include "AutomaticFolder.h"
#include "FolderChooser.h"
#include "ProtectionTip.h"
#include "Resource.h"
#include "Shell.h"
#include "TrayIcon.h"
#include "Work.h"
#include "backup/Backup.h"
#include "backup/ChosenFolder.h"
#include "fileops/FolderName.h"
#include "host/HostFiles.h"
#include "operation/Feedback.h"
#include "settings/UserSettings.h"

#include <cstring>

static const UINT kFirstLookMilliseconds = 2000;  // at the start, once the icon is up
static const UINT kLookMilliseconds = 60000;
static const char kChooserTitle[] =
    "Choose the folder for a second copy of the automatic backups: on another disk or a USB stick.";
static const char kQuestionStart[] = "A second copy of the automatic backups is kept in\n";
static const char kQuestionEnd[] =
    "\n\nYes: choose another place.\nNo: keep no second copy (the copies there stay).\nCancel: keep it as it is.";
static const char kFirstPlaceText[] =
    "It is the current folder, or lies inside AUTOSAVE or Automatic backups: a second copy there would not be "
    "apart from the first. Choose a folder on another disk or a USB stick.";

static char place[PathBufferSize];   // the chosen folder, "" while none is
static char folder[PathBufferSize];  // its "Automatic backups"
static char prefix[PathBufferSize];  // the same with its backslash
static bool unfinished = false;  // the last backup into it did not end whole: tried again
static bool held = false;        // the user stopped its backup: it waits for the next automatic backup

// The second place's backup folder inside a chosen one, which may be a drive's root.
static bool ComposeSecondFolder(const char* chosen, char* out, size_t size, const char* end = "")
{
    size_t length = std::strlen(chosen);
    const char* separator = length && chosen[length - 1] == '\\' ? "" : "\\";
    return ComposeText(out, size, chosen, separator, AutomaticFolder) && AppendText(out, size, end);
}

const char* RefusalOfSecondPlace(const char* chosen)
{
    // Room for a backup folder too long for a path, which the refusal then names so.
    char backupFolder[2 * PathBufferSize];
    if (!chosen[0] || !ComposeSecondFolder(chosen, backupFolder, sizeof backupFolder))
        return RefusalOfFolder(chosen, kBackUpInto);
    const char* refusal = RefusalOfFolder(backupFolder, kBackUpInto);
    if (refusal)
        return refusal;
    char current[PathBufferSize];
    DWORD length = GetCurrentDirectoryA(sizeof current, current);
    bool isCurrent = length && length < sizeof current && FolderIsWithin(chosen, current) &&
                     FolderIsWithin(current, chosen);
    if (isCurrent || FolderIsWithin(chosen, QuickBackupFolder) || FolderIsWithin(chosen, AutomaticFolder))
        return kFirstPlaceText;
    return nullptr;
}

// A place that can no longer be one (a value set by hand inside the first place) is none.
static void TakePlace(const char* chosen)
{
    place[0] = folder[0] = prefix[0] = '\0';
    if (!chosen[0] || RefusalOfSecondPlace(chosen) || !ComposeSecondFolder(chosen, folder, sizeof folder) ||
        !ComposeSecondFolder(chosen, prefix, sizeof prefix, "\\") || !ComposePath(place, chosen, "")) {
        place[0] = folder[0] = prefix[0] = '\0';
    }
    unfinished = held = false;
}

static void ApplyPlace(HMENU popupMenu)
{
    CheckMenuItem(popupMenu, IDM_SECOND_PLACE, MF_BYCOMMAND | (place[0] ? MF_CHECKED : MF_UNCHECKED));
    if (place[0]) {
        SetTimer(mainWindow, SecondPlaceTimerId, kFirstLookMilliseconds, nullptr);
    } else {
        KillTimer(mainWindow, SecondPlaceTimerId);
        TellSecondCopy(kNoSecondCopy, "", 0);
    }
}

void StartSecondPlace(HMENU popupMenu)
{
    char chosen[PathBufferSize];
    ReadSecondPlace(chosen, sizeof chosen);
    TakePlace(chosen);
    ApplyPlace(popupMenu);
}

bool SecondAutomaticFolder(char out[PathBufferSize])
{
    return folder[0] && ComposePath(out, folder, "");
}

// The outcome of a backup into a place that is still the chosen one.
static void EndSecondCopy(Job& job)
{
    QuietBackupOutcome outcome = EndQuietBackup(job.backup);
    DWORD error = job.backup.tally.firstFailureError;
    bool current = lstrcmpiA(job.backup.folder, folder) == 0;
    FreeJob(&job);
    if (!current)
        return;
    unfinished = outcome != kQuietBackupDone;
    held = outcome == kQuietBackupStopped;
    switch (outcome) {
    case kQuietBackupDone:
        TellSecondCopy(kSecondCopyCurrent, folder, 0);
        break;
    case kQuietBackupFailed:
        TellSecondCopy(kSecondCopyFailing, folder, error);
        break;
    case kQuietBackupPaused:
        TellSecondCopy(kSecondCopyPaused, folder, 0);
        break;
    default:
        TellSecondCopy(kSecondCopyBehind, folder, 0);
        break;
    }
}

// A chosen folder that is not there is never made: the stick may be away, or another one may have
// its drive letter. One that names a file is a failure.
static bool PlaceThere()
{
    DWORD attributes = GetFileAttributesA(place);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        TellSecondCopy(kSecondCopyMissing, folder, 0);
        return false;
    }
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        TellSecondCopy(kSecondCopyFailing, folder, ERROR_DIRECTORY);
        return false;
    }
    return true;
}

// Four attribute reads of each core set: the second copy holds the first's newest backup.
static bool HoldsFirstPlace()
{
    CoreSetStamp first, second;
    ReadCoreSetStamp(AutomaticPrefix, first);
    if (!first.whole)
        return true;  // nothing to copy yet
    ReadCoreSetStamp(prefix, second);
    return second.whole && CopiesHoldCoreSet(first, second);
}

static void StartSecondCopy()
{
    trayIcon->SetIcon(BusyIcon);
    Job* job = NewJob(kAutomaticBackup, EndSecondCopy);
    QuietBackupOutcome outcome = kQuietBackupFailed;
    if (job && BeginQuietBackupFrom(job->backup, AutomaticPrefix, folder, outcome)) {
        StartWork(job);
        return;
    }
    if (outcome == kQuietBackupFailed)
        TellSecondCopy(kSecondCopyFailing, folder, job ? job->backup.tally.firstFailureError : ERROR_NOT_ENOUGH_MEMORY);
    FreeJob(job);
    trayIcon->SetIcon(IdleIcon);
}

void BringSecondPlaceUpToDate()
{
    SetTimer(mainWindow, SecondPlaceTimerId, kLookMilliseconds, nullptr);
    // What runs or is asked first: the next look tries again.
    if (!place[0] || WorkBusy() || work.quitting || work.askingAboutAutomatic > 0 || !PlaceThere())
        return;
    if (!unfinished && HoldsFirstPlace())
        TellSecondCopy(kSecondCopyCurrent, folder, 0);
    else if (held)
        TellSecondCopy(kSecondCopyBehind, folder, 0);
    else
        StartSecondCopy();
}

void AfterAutomaticBackup()
{
    held = false;
    BringSecondPlaceUpToDate();
}

// Yes chooses anew, No gives the second copy up (its copies stay), Cancel keeps it.
static bool AskAboutPlace(bool& forget)
{
    forget = false;
    if (!place[0])
        return true;
    char question[sizeof kQuestionStart + PathBufferSize + sizeof kQuestionEnd];
    ComposeText(question, sizeof question, kQuestionStart, place, kQuestionEnd);
    int answer = messageBox(GetActiveWindow(), question, AppTitle, MB_YESNOCANCEL | MB_ICONQUESTION);
    forget = answer == IDNO;
    return answer == IDYES;
}

void ChooseSecondPlace(HMENU popupMenu)
{
    bool forget;
    char chosen[PathBufferSize];
    if (AskAboutPlace(forget) && ChooseFolder(kChooserTitle, nullptr, kBackUpInto, chosen)) {
        const char* refusal = RefusalOfSecondPlace(chosen);
        if (refusal) {
            ReportRefusedFolder(chosen, refusal);
            return;
        }
        WriteSecondPlace(chosen);
        TakePlace(chosen);
    } else if (forget) {
        ForgetSecondPlace();
        TakePlace("");
    } else {
        return;
    }
    ApplyPlace(popupMenu);
}
