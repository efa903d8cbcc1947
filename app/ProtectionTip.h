// What the tray's tip tells of the automatic backups while nothing copies: off; on, with none yet
// or when the last was taken; failing since when and why; paused for want of room; a due save
// that waits for an open question; a damaged copy that a check found in the newest automatic
// backup, until a backup makes it again; or a second copy that is behind. Failures and pauses are
// also told once a run by a balloon, for a player in a full-screen game.
#pragma once
#include <windows.h>

void TellBackupsOn(bool on);  // a run of failures or pauses no longer holds once off
void TellBackedUp();          // the last save is backed up
void TellSaveHeld();          // an earlier backup holds it: a failure or pause told before is over
void TellStopped();           // the user stopped the backup of the last save
void TellChecked();           // Check Backups has ended: it may have found a damaged copy
void TellFailure(DWORD error);
void TellPaused();
// A due save waits while the user is asked about restoring an automatic backup, or no longer does.
void TellWaitingForAnswer(bool waiting);
bool WaitingForAnswer();
// Which state the tip tells: the first that holds of off, a save waiting for the open question,
// failing, paused, stopped, a damaged copy, the second copy behind; else the last backup, or none yet.
enum ProtectionState {
    kProtectionOff,
    kProtectionOnNoneYet,
    kProtectionOnLast,
    kProtectionFailing,
    kProtectionPaused,
    kProtectionWaiting,
    kProtectionStopped,
    kProtectionDamaged,
    kProtectionSecondCopy,  // the second copy is not up to date
};
struct ProtectionFacts {
    bool on, waitingForAnswer, failing, paused, stopped, damaged, anyBackup, secondBehind;
};
ProtectionState ChooseProtection(const ProtectionFacts& facts);
// The tip as the state is now: at the start, and whenever the state may have changed.
void ShowProtection();

// The second copy of the automatic backups, as the tip and the submenu tell it while it is not
// up to date: named by when its newest backup's data was saved; missing, failing or paused since
// when. Each change into missing, failing or paused is also told once by a balloon.
enum SecondCopyState {
    kNoSecondCopy,       // no second place is chosen
    kSecondCopyCurrent,  // it holds the first place's newest backup
    kSecondCopyBehind,   // it is there, and brought up to date as soon as nothing else runs
    kSecondCopyMissing,  // the chosen folder is not there
    kSecondCopyFailing,
    kSecondCopyPaused,   // its disk is almost full, even without its earlier backups
};
// folder is the second place's backup folder; error the system's code of a failure.
void TellSecondCopy(SecondCopyState state, const char* folder, DWORD error);
// The submenu's grayed line: "Second copy: 3:02 PM"; false when no second place is chosen.
bool ComposeSecondCopyLine(char* line, size_t size);
