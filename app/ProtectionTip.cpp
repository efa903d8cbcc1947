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
static const char kSecondCopyTip[] = "Second copy: ";
static const char kSecondCopyNoneYet[] = "none yet";
static const char kSecondMissingTip[] = "Second copy missing since ";
static const char kSecondFailingTip[] = "Second copy failing since ";
static const char kSecondPausedTip[] = "Second copy paused: disk almost full";
static const char kSecondMissingTitle[] = "The second copy is missing";
static const char kSecondMissingBalloon[] =
    "The folder chosen as the second place of the automatic backups is not there. Hollowkeep brings it up to "
    "date within a minute of its return, and writes nowhere else meanwhile.";
static const char kSecondFailingTitle[] = "The second copy is failing";
static const char kSecondFailingBalloon[] =
    "Hollowkeep could not bring the second copy of the automatic backups up to date: ";
static const char kSecondPausedTitle[] = "The second copy is paused";
static const char kSecondPausedBalloon[] =
    "The disk of the second place is almost full, even without its earlier backups. The automatic backups go "
    "on in the first place, and the second copy is brought up to date as soon as there is room.";

static bool on = true;                   // the user's setting
static bool failing = false;             // the last automatic backup failed
static char failingSince[ClockSize];     // when the run of failures began, as the tip shows it
static char failingReason[FailureReasonSize];  // why the last one failed
static bool paused = false;              // the last one found no room above the floor of free space
static bool waitingForAnswer = false;    // a due save waits while the user is asked about restoring
static bool stopped = false;             // the user stopped the backup of the last save
static SecondCopyState second = kNoSecondCopy;
static char secondFolder[PathBufferSize];      // the second place's backup folder
static char secondSince[ClockSize];            // when it went missing or began to fail
static char secondReason[FailureReasonSize];   // why it fails

static void ComposeSecondCopyText(char* text, size_t size)
{
    FILETIME saved;
    char when[WhenSize];
    switch (second) {
    case kSecondCopyMissing:
        ComposeText(text, size, kSecondMissingTip, secondSince);
        break;
    case kSecondCopyFailing:
        ComposeText(text, size, kSecondFailingTip, secondSince, ": ");
        AppendText(text, size, secondReason);
        break;
    case kSecondCopyPaused:
        ComposeText(text, size, kSecondPausedTip, "");
        break;
    default:
        if (ComposedBackupSaved(secondFolder, saved))
            ComposeShortWhen(saved, when);
        else
            ComposeText(when, sizeof when, kSecondCopyNoneYet, "");
        ComposeText(text, size, kSecondCopyTip, when);
        break;
    }
}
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
    case kProtectionSecondCopy:
        ComposeSecondCopyText(tip, TrayTipSize);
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
    if (facts.secondBehind)
        return kProtectionSecondCopy;
    return facts.anyBackup ? kProtectionOnLast : kProtectionOnNoneYet;
}

void ShowProtection()
{
    FILETIME saved = {};
    ProtectionFacts facts = {on, waitingForAnswer, failing, paused, stopped, on && DamagedCopyMarked(),
                             on && ComposedBackupSaved(AutomaticFolder, saved),
                             second != kNoSecondCopy && second != kSecondCopyCurrent};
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

// Told at every look: the tip is set again only when what it says may have changed.
void TellSecondCopy(SecondCopyState state, const char* folder, DWORD error)
{
    bool changed = state != second;
    if (!changed && state != kSecondCopyFailing && lstrcmpiA(folder, secondFolder) == 0)
        return;
    if (changed && (state == kSecondCopyMissing || state == kSecondCopyFailing))
        ComposeClock(secondSince);
    if (state == kSecondCopyFailing)
        ComposeFailureReason(error, secondReason);
    second = state;
    if (!ComposePath(secondFolder, folder, ""))
        secondFolder[0] = '\0';
    ShowProtection();
    if (!changed)
        return;
    char balloon[2 * TrayTipSize];
    if (state == kSecondCopyMissing)
        trayIcon->ShowBalloon(kSecondMissingTitle, kSecondMissingBalloon);
    else if (state == kSecondCopyFailing && ComposeText(balloon, sizeof balloon, kSecondFailingBalloon, secondReason, kFailingBalloonEnd))
        trayIcon->ShowBalloon(kSecondFailingTitle, balloon);
    else if (state == kSecondCopyPaused)
        trayIcon->ShowBalloon(kSecondPausedTitle, kSecondPausedBalloon);
}

bool ComposeSecondCopyLine(char* line, size_t size)
{
    if (second == kNoSecondCopy)
        return false;
    ComposeSecondCopyText(line, size);
    return true;
}
