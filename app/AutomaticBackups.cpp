#include "AutomaticBackups.h"

#include "AutomaticFolder.h"
#include "ProtectionTip.h"
#include "Resource.h"
#include "SecondPlace.h"
#include "Shell.h"
#include "TrayIcon.h"
#include "Work.h"
#include "backup/Backup.h"
#include "backup/SaveWatch.h"
#include "fileops/FolderName.h"
#include "fileops/PathBuffer.h"
#include "history/Catalogue.h"
#include "settings/UserSettings.h"


static const UINT kWatchMilliseconds = 5000;  // four attribute reads each time

static bool backUpEachSave = true;  // the user's setting, as the registry holds it
static SaveWatch watch;             // the host's core set since the last tick

// A torn backup is tried again once the save settles anew; a failed or paused one about once a
// minute, or at the next save; one the user stopped, at the next save.
static void TellOutcome(QuietBackupOutcome outcome, DWORD error)
{
    switch (outcome) {
    case kQuietBackupDone:
        StartWatch(watch, AutomaticPrefix);
        TellBackedUp();
        break;
    case kQuietBackupFailed:
        NoteFailedBackup(watch, GetTickCount());
        TellFailure(error);
        break;
    case kQuietBackupStopped:
        NoteSaveHeld(watch);
        TellStopped();
        break;
    case kQuietBackupPaused:
        NoteFailedBackup(watch, GetTickCount());
        TellPaused();
        break;
    case kQuietBackupTorn:
    case kQuietBackupBusy:
        break;
    }
}

static void EndAutomaticBackup(Job& job)
{
    TellOutcome(EndQuietBackup(job.backup), job.backup.tally.firstFailureError);
    FreeJob(&job);
    AfterAutomaticBackup();
}

// The same backup as Quick Backup's, into the automatic folder, without a sound or a box; it
// copies on the worker.
static void BackUpTheSave()
{
    // A restored automatic backup makes the host equal to it: backed up again, it would stand in
    // the submenu twice.
    if (HistoryHoldsCoreSet(AutomaticFolder, watch.lastSeen)) {
        NoteSaveHeld(watch);
        TellSaveHeld();
        return;
    }
    trayIcon->SetIcon(BusyIcon);
    Job* job = NewJob(kAutomaticBackup, EndAutomaticBackup);
    QuietBackupOutcome outcome = kQuietBackupFailed;
    if (job && BeginQuietBackup(job->backup, AutomaticFolder, outcome)) {
        StartWork(job);
        return;
    }
    TellOutcome(outcome, job ? job->backup.tally.firstFailureError : ERROR_NOT_ENOUGH_MEMORY);
    FreeJob(job);
    trayIcon->SetIcon(IdleIcon);
}

void WatchForSaves()
{
    bool copying = WorkBusy() || work.quitting;
    bool asking = work.askingAboutAutomatic > 0;
    SaveWatchDecision decision = WatchTick(watch, GetTickCount(), backUpEachSave, copying || asking);
    // While something copies, its progress is the tip.
    if (decision == kWatchNotNow && asking && !copying)
        TellWaitingForAnswer(true);
    if (decision == kWatchBackUpNow)
        BackUpTheSave();
}

bool InAutomaticFolder(const char* folder)
{
    char second[PathBufferSize];
    return FolderIsWithin(folder, AutomaticFolder) ||
           (SecondAutomaticFolder(second) && FolderIsWithin(folder, second));
}

// Off, nothing is watched: no timer, no reads.
static void ApplyBackUpEachSave(HMENU popupMenu)
{
    CheckMenuItem(popupMenu, IDM_BACK_UP_EACH_SAVE, MF_BYCOMMAND | (backUpEachSave ? MF_CHECKED : MF_UNCHECKED));
    if (backUpEachSave) {
        StartWatch(watch, AutomaticPrefix);
        // Read once now: a save that the automatic folder lacks is due one quiet period from here.
        WatchTick(watch, GetTickCount(), true, false);
        SetTimer(mainWindow, WatchTimerId, kWatchMilliseconds, nullptr);
    } else {
        KillTimer(mainWindow, WatchTimerId);
    }
}

void StartAutomaticBackups(HMENU popupMenu)
{
    backUpEachSave = ReadBackUpEachSave();
    ApplyBackUpEachSave(popupMenu);
    TellBackupsOn(backUpEachSave);
}

void ToggleAutomaticBackups(HMENU popupMenu)
{
    backUpEachSave = !backUpEachSave;
    WriteBackUpEachSave(backUpEachSave);
    ApplyBackUpEachSave(popupMenu);
    TellBackupsOn(backUpEachSave);
}
