#include "ProtectionTip.h"

#include "AutomaticFolder.h"
#include "Format.h"
#include "Shell.h"
#include "TrayIcon.h"
#include "history/Catalogue.h"
#include "history/Checksums.h"
#include "operation/Feedback.h"

static const char kOffTip[] = " - automatic backups off";
static const char kNoneYetTip[] = " - backing up each save, none yet";
static const char kLastBackupTip[] = " - backing up each save, last ";
static const char kFailingTip[] = "Automatic backups failing since ";
static const char kPausedTip[] = "Automatic backups paused: disk almost full";
static const char kWaitingTip[] = " - a save waits for the open question";
static const char kStoppedTip[] = " - last save not backed up (stopped)";
static const char kDamagedTip[] = " - a damaged copy in Automatic backups";
static const char kFailingTitle[] = "Automatic backups are failing";
static const char kFailingBalloon[] = "Hollowkeep could not back up Quorvane's last save into \"Automatic backups\": ";
static const char kFailingBalloonEnd[] = ". It tries again about once a minute.";
static const char kPausedTitle[] = "Automatic backups are paused";
static const char kPausedBalloon[] =
    "The disk of \"Automatic backups\" is almost full, even without the earlier automatic backups: Quorvane's "
    "last save is not backed up, so that Quorvane keeps room for its own saves. Hollowkeep backs it up as soon as "
    "there is room.";

static bool on = true;                   // the user's setting
static bool failing = false;             // the last automatic backup failed
static char failingSince[ClockSize];     // when the run of failures began, as the tip shows it
static char failingReason[FailureReasonSize];  // why the last one failed
static bool paused = false;              // the last one found no room above the floor of free space
static bool waitingForAnswer = false;    // a due save waits while the user is asked about restoring
static bool stopped = false;             // the user stopped the backup of the last save
static bool damaged = false;             // a check marked a damaged copy of the newest automatic backup
static bool damageRead = false;          // damaged holds what the folder's record says

// A few words that fit the shell's smallest record, 63 characters; a failure's reason comes last,
// so that a tip cut to the record loses only its end.
// The last backup is named by when its data was saved, as the submenu and the question name it.
static void ComposeProtectionTip(ProtectionState state, const FILETIME& saved, char tip[TrayTipSize])
{
    char when[WhenSize];
    switch (state) {
    case kProtectionOff:
        ComposeText(tip, TrayTipSize, AppTitle, kOffTip);
        break;
    case kProtectionOnNoneYet:
        ComposeText(tip, TrayTipSize, AppTitle, kNoneYetTip);
        break;
    case kProtectionOnLast:
        ComposeShortWhen(saved, when);
        ComposeText(tip, TrayTipSize, AppTitle, kLastBackupTip, when);
        break;
    case kProtectionFailing:
        ComposeText(tip, TrayTipSize, kFailingTip, failingSince, ": ");
        AppendText(tip, TrayTipSize, failingReason);
        break;
    case kProtectionPaused:
        ComposeText(tip, TrayTipSize, kPausedTip, "");
        break;
    case kProtectionWaiting:
        ComposeText(tip, TrayTipSize, AppTitle, kWaitingTip);
        break;
    case kProtectionStopped:
        ComposeText(tip, TrayTipSize, AppTitle, kStoppedTip);
        break;
    case kProtectionDamaged:
        ComposeText(tip, TrayTipSize, AppTitle, kDamagedTip);
        break;
    }
}

// Read from the folder's record at the start and after a check; after a backup only while a copy
// is marked, so that a backup of a sound folder reads nothing more.
static bool DamagedCopyMarked()
{
    if (!damageRead)
        damaged = MarksDamagedCopy(AutomaticPrefix);
    damageRead = true;
    return damaged;
}

ProtectionState ChooseProtection(const ProtectionFacts& facts)
{
    if (!facts.on)
        return kProtectionOff;
    if (facts.waitingForAnswer)
        return kProtectionWaiting;
    if (facts.failing)
        return kProtectionFailing;
    if (facts.paused)
        return kProtectionPaused;
    if (facts.stopped)
        return kProtectionStopped;
    if (facts.damaged)
        return kProtectionDamaged;
    return facts.anyBackup ? kProtectionOnLast : kProtectionOnNoneYet;
}

void ShowProtection()
{
    FILETIME saved = {};
    ProtectionFacts facts = {on, waitingForAnswer, failing, paused, stopped, on && DamagedCopyMarked(),
                             on && ComposedBackupSaved(AutomaticFolder, saved)};
    char tip[TrayTipSize];
    ComposeProtectionTip(ChooseProtection(facts), saved, tip);
    trayIcon->SetTip(tip);
}

void TellBackupsOn(bool turnedOn)
{
    on = turnedOn;
    if (!on)
        failing = paused = waitingForAnswer = stopped = false;
    ShowProtection();
}

// The backup made again each marked copy that it could.
void TellBackedUp()
{
    failing = paused = stopped = false;
    damageRead = !damaged;
    ShowProtection();
}

// Nothing new to tell otherwise: a check that marks nothing leaves the tip as it was.
void TellChecked()
{
    bool before = damaged;
    damageRead = false;
    if (DamagedCopyMarked() != before)
        ShowProtection();
}

// Nothing new to tell otherwise: the tip already names the backup that holds the save.
void TellSaveHeld()
{
    if (failing || paused || stopped)
        TellBackedUp();
}

// Until the next save is backed up: the stopped one waits for it.
void TellStopped()
{
    stopped = true;
    ShowProtection();
}

void TellFailure(DWORD error)
{
    ComposeFailureReason(error, failingReason);
    bool first = !failing;
    if (first)
        ComposeClock(failingSince);
    failing = true;
    paused = stopped = false;
    ShowProtection();
    if (first) {
        char balloon[2 * TrayTipSize];
        ComposeText(balloon, sizeof balloon, kFailingBalloon, failingReason, kFailingBalloonEnd);
        trayIcon->ShowBalloon(kFailingTitle, balloon);
    }
}

void TellPaused()
{
    bool first = !paused;
    paused = true;
    failing = stopped = false;
    ShowProtection();
    if (first)
        trayIcon->ShowBalloon(kPausedTitle, kPausedBalloon);
}

void TellWaitingForAnswer(bool waiting)
{
    if (waiting == waitingForAnswer)
        return;
    waitingForAnswer = waiting;
    ShowProtection();
}

bool WaitingForAnswer()
{
    return waitingForAnswer;
}
