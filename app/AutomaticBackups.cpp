#include "AutomaticBackups.h"

#include "MainWindow.h"
#include "Resource.h"
#include "Worker.h"
#include "backup/Backup.h"
#include "backup/SaveWatch.h"
#include "fileops/Stamp.h"
#include "history/Chain.h"
#include "history/Catalogue.h"
#include "history/Room.h"
#include "operation/Feedback.h"
#include "settings/UserSettings.h"

// Automatic backups go beside AUTOSAVE, never into it: that one is the user's own.
static const char kAutomaticFolder[] = "Automatic backups";
static const char kAutomaticPrefix[] = "Automatic backups\\";
const char EarlierAutomaticFolder[] = "Automatic backups\\Earlier backups";

static const UINT kWatchMilliseconds = 5000;  // four attribute reads each time
static const int kShownBackupCount = IDM_AUTOMATIC_BACKUP_LAST - IDM_AUTOMATIC_BACKUP + 1;
static const char* const kEntryStarts[kShownBackupCount] = {"&1  ", "&2  ", "&3  ", "&4  ", "&5  ",
                                                           "&6  ", "&7  ", "&8  ", "&9  ", "1&0  "};
static const char kNoAutomaticBackup[] = "No automatic backup yet";
static const size_t kWhenSize = 64;
static const size_t kReasonSize = 24;
static const char kOffTip[] = " - automatic backups off";
static const char kNoneYetTip[] = " - backing up each save, none yet";
static const char kLastBackupTip[] = " - backing up each save, last ";
static const char kFailingTip[] = "Automatic backups failing since ";
static const char kPausedTip[] = "Automatic backups paused: disk almost full";
static const char kWaitingTip[] = " - a save waits for the open question";
static const char kFailingTitle[] = "Automatic backups are failing";
static const char kFailingBalloon[] = "Hollowkeep could not back up Quorvane's last save into \"Automatic backups\": ";
static const char kFailingBalloonEnd[] = ". It tries again about once a minute.";
static const char kPausedTitle[] = "Automatic backups are paused";
static const char kPausedBalloon[] =
    "The disk of \"Automatic backups\" is almost full, even without the earlier automatic backups: Quorvane's "
    "last save is not backed up, so that Quorvane keeps room for its own saves. Hollowkeep backs it up as soon as "
    "there is room.";
static const char kHistoryBackups[] = " automatic backups, ";
static const char kHistoryOneBackup[] = " automatic backup, ";
static const char kHistoryFree[] = " free";

// What the tip tells of the automatic backups.
enum ProtectionState {
    kProtectionOff,
    kProtectionOnNoneYet,
    kProtectionOnLast,
    kProtectionFailing,
    kProtectionPaused,
    kProtectionWaiting,
};

static HWND watchWindow = nullptr;       // whose timer watches, and where the worker tells its end
static TrayIcon* watchIcon = nullptr;
static bool backUpEachSave = true;       // the user's setting, as the registry holds it
static SaveWatch watch;                  // the host's core set since the last tick
static bool failing = false;             // the last automatic backup failed
static char failingSince[kWhenSize];     // when the run of failures began, as the tip shows it
static char failingReason[kReasonSize];  // why the last one failed
static bool paused = false;              // the last one found no room above the floor of free space
static bool waitingForAnswer = false;    // a due save waits while the user is asked about restoring
// What the submenu showed, so that its entry restores the backup it named even if another one has
// been made since.
static ListedBackup shownBackups[kShownBackupCount];
static int shownCount = 0;

static void ComposeNow(char clock[kWhenSize])
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    if (!GetTimeFormatA(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &now, nullptr, clock, kWhenSize))
        clock[0] = '\0';
}

// Short enough that the whole tip fits the shell's smallest record, 63 characters.
static void ComposeReason(DWORD error, char reason[kReasonSize])
{
    const char* text = nullptr;
    switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        text = "disk full";
        break;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        text = "a file in use";
        break;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
        text = "folder not writable";
        break;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        text = "a file missing";
        break;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        text = "out of memory";
        break;
    }
    char code[CountTextSize];
    FormatCount(static_cast<int>(error), code);
    ComposeText(reason, kReasonSize, text ? text : "error ", text ? "" : code);
}

// When the newest automatic backup was taken: the time alone on its own day, else with its date.
static void ComposeTaken(const FILETIME& taken, char when[WhenSize])
{
    FILETIME local;
    SYSTEMTIME day, today;
    GetLocalTime(&today);
    bool sameDay = FileTimeToLocalFileTime(&taken, &local) && FileTimeToSystemTime(&local, &day) &&
                   day.wYear == today.wYear && day.wMonth == today.wMonth && day.wDay == today.wDay;
    if (!sameDay)
        ComposeWhen(taken, TIME_NOSECONDS, when);
    else if (!GetTimeFormatA(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &day, nullptr, when, WhenSize))
        when[0] = '\0';
}

// A few words that fit the shell's smallest record, 63 characters; a failure's reason comes last,
// so that a tip cut to the record loses only its end.
static void ComposeProtectionTip(ProtectionState state, const FILETIME& taken, char tip[TrayTipSize])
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
        ComposeTaken(taken, when);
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
    }
}

// Whenever the state may have changed: at the start, a toggle, and after each due save.
static void ShowProtection(TrayIcon& trayIcon)
{
    FILETIME taken = {};
    ProtectionState state = kProtectionOnNoneYet;
    if (!backUpEachSave)
        state = kProtectionOff;
    else if (waitingForAnswer)
        state = kProtectionWaiting;
    else if (failing)
        state = kProtectionFailing;
    else if (paused)
        state = kProtectionPaused;
    else if (ReadBackupTime(kAutomaticPrefix, taken))
        state = kProtectionOnLast;
    char tip[TrayTipSize];
    ComposeProtectionTip(state, taken, tip);
    trayIcon.SetTip(tip);
}

// Told without the focus, for a player in a full-screen game: the tip, and a balloon once for a run
// of failures.
static void TellFailure(TrayIcon& trayIcon, DWORD error)
{
    ComposeReason(error, failingReason);
    bool first = !failing;
    if (first)
        ComposeNow(failingSince);
    failing = true;
    paused = false;
    ShowProtection(trayIcon);
    if (first) {
        char balloon[2 * TrayTipSize];
        ComposeText(balloon, sizeof balloon, kFailingBalloon, failingReason, kFailingBalloonEnd);
        trayIcon.ShowBalloon(kFailingTitle, balloon);
    }
}

// As a failure is told: the tip, and one balloon for a run of such saves.
static void TellPaused(TrayIcon& trayIcon)
{
    bool first = !paused;
    paused = true;
    failing = false;
    ShowProtection(trayIcon);
    if (first)
        trayIcon.ShowBalloon(kPausedTitle, kPausedBalloon);
}

// A torn backup is tried again once the save settles anew; a failed or paused one about once a
// minute, or at the next save; one the user stopped, at the next save.
static void TellOutcome(TrayIcon& trayIcon, QuietBackupOutcome outcome)
{
    switch (outcome) {
    case kQuietBackupDone:
        StartWatch(watch, kAutomaticPrefix);
        failing = paused = false;
        ShowProtection(trayIcon);
        break;
    case kQuietBackupFailed:
        NoteFailedBackup(watch, GetTickCount());
        TellFailure(trayIcon, QuietBackupError());
        break;
    case kQuietBackupStopped:
        NoteSaveHeld(watch);
        break;
    case kQuietBackupPaused:
        NoteFailedBackup(watch, GetTickCount());
        TellPaused(trayIcon);
        break;
    case kQuietBackupTorn:
    case kQuietBackupBusy:
        break;
    }
}

static void EndAutomaticBackup()
{
    TellOutcome(*watchIcon, EndQuietBackup());
}

// The same backup as Quick Backup's, into the automatic folder, without a sound or a box; it
// copies on the worker.
static void BackUpTheSave(TrayIcon& trayIcon)
{
    // A restored automatic backup makes the host equal to it: backed up again, it would stand in
    // the submenu twice.
    if (HistoryHoldsCoreSet(kAutomaticFolder, watch.lastSeen)) {
        NoteSaveHeld(watch);
        if (failing || paused) {
            failing = paused = false;
            ShowProtection(trayIcon);
        }
        return;
    }
    trayIcon.SetIcon(BusyIcon);
    QuietBackupOutcome outcome;
    if (BeginQuietBackup(kAutomaticFolder, outcome)) {
        watchIcon = &trayIcon;
        StartWork(watchWindow, trayIcon, kBackingUp, CopyQuietBackup, EndAutomaticBackup);
        return;
    }
    TellOutcome(trayIcon, outcome);
    trayIcon.SetIcon(IdleIcon);
}

void WatchForSaves(TrayIcon& trayIcon, bool copying, bool askingAboutAutomatic)
{
    SaveWatchDecision decision = WatchTick(watch, GetTickCount(), backUpEachSave, copying || askingAboutAutomatic);
    // While something copies, its progress is the tip.
    if (decision == kWatchNotNow && askingAboutAutomatic && !copying && !waitingForAnswer) {
        waitingForAnswer = true;
        ShowProtection(trayIcon);
    }
    if (decision == kWatchBackUpNow)
        BackUpTheSave(trayIcon);
}

// Before the restore that the answer starts takes the tip as what it said before.
void NoteQuestionClosed(TrayIcon& trayIcon)
{
    if (!waitingForAnswer)
        return;
    waitingForAnswer = false;
    ShowProtection(trayIcon);
}

bool InAutomaticFolder(const char* folder)
{
    char automatic[PathBufferSize], chosen[PathBufferSize];
    char* name;
    DWORD length = GetFullPathNameA(kAutomaticFolder, sizeof automatic, automatic, &name);
    DWORD chosenLength = GetFullPathNameA(folder, sizeof chosen, chosen, &name);
    if (!length || length >= sizeof automatic || !chosenLength || chosenLength >= sizeof chosen ||
        chosenLength < length)
        return false;
    chosen[length] = chosen[length] == '\\' ? '\0' : chosen[length];
    return lstrcmpiA(automatic, chosen) == 0;
}

// Off, nothing is watched: no timer, no reads.
static void ApplyBackUpEachSave(HWND window, HMENU popupMenu)
{
    CheckMenuItem(popupMenu, IDM_BACK_UP_EACH_SAVE, MF_BYCOMMAND | (backUpEachSave ? MF_CHECKED : MF_UNCHECKED));
    if (backUpEachSave) {
        StartWatch(watch, kAutomaticPrefix);
        // Read once now: a save that the automatic folder lacks is due one quiet period from here.
        WatchTick(watch, GetTickCount(), true, false);
        SetTimer(window, WatchTimerId, kWatchMilliseconds, nullptr);
    } else {
        KillTimer(window, WatchTimerId);
    }
}

void StartAutomaticBackups(HWND window, HMENU popupMenu, TrayIcon& trayIcon)
{
    watchWindow = window;
    backUpEachSave = ReadBackUpEachSave();
    ApplyBackUpEachSave(window, popupMenu);
    ShowProtection(trayIcon);
}

// A run of failures or pauses no longer holds once nothing is watched: the next one is told anew.
void ToggleAutomaticBackups(HWND window, HMENU popupMenu, TrayIcon& trayIcon)
{
    backUpEachSave = !backUpEachSave;
    WriteBackUpEachSave(backUpEachSave);
    ApplyBackUpEachSave(window, popupMenu);
    if (!backUpEachSave)
        failing = paused = waitingForAnswer = false;
    ShowProtection(trayIcon);
}

static const size_t kSizeTextSize = 16;

// Bytes as a user reads them, to the nearest tenth: "950 KB", "38 MB", "1.2 GB" (a decimal below
// 10 units).
static void FormatBytes(ULONGLONG bytes, char text[kSizeTextSize])
{
    static const char* const kUnits[] = {" KB", " MB", " GB", " TB"};
    const int unitCount = sizeof kUnits / sizeof kUnits[0];
    ULONGLONG unitBytes = 1024;
    int unit = 0;
    while (unit + 1 < unitCount && bytes >= 1024 * unitBytes) {
        unitBytes *= 1024;
        ++unit;
    }
    ULONGLONG tenths = (bytes * 10 + unitBytes / 2) / unitBytes;
    char whole[CountTextSize], tenth[CountTextSize];
    FormatCount(static_cast<int>(tenths / 10), whole);
    FormatCount(static_cast<int>(tenths % 10), tenth);
    if (tenths < 100 && tenths % 10)
        ComposeText(text, kSizeTextSize, whole, ".", tenth);
    else
        ComposeText(text, kSizeTextSize, whole, "");
    AppendText(text, kSizeTextSize, kUnits[unit]);
}

void ComposeHistoryLine(const HistorySize& history, const ULONGLONG* freeBytes, char* line, size_t size)
{
    char count[CountTextSize], bytes[kSizeTextSize];
    FormatCount(static_cast<int>(history.backups), count);
    FormatBytes(history.bytes, bytes);
    ComposeText(line, size, count, history.backups == 1 ? kHistoryOneBackup : kHistoryBackups, bytes);
    if (freeBytes) {
        FormatBytes(*freeBytes, bytes);
        AppendText(line, size, ", ", bytes, kHistoryFree);
    }
}

// The history's size first, then the backups newest first; with none, one grayed entry says so.
void FillAutomaticMenu(HMENU menu)
{
    DeleteMenu(menu, IDM_AUTOMATIC_HISTORY, MF_BYCOMMAND);
    for (UINT id = IDM_AUTOMATIC_BACKUP; id <= IDM_AUTOMATIC_BACKUP_LAST; ++id)
        DeleteMenu(menu, id, MF_BYCOMMAND);
    shownCount = ListBackups(kAutomaticFolder, shownBackups, kShownBackupCount);
    for (int k = 0; k < shownCount; ++k) {
        char when[WhenSize], label[WhenSize + 8];
        ComposeWhen(shownBackups[k].saved, 0, when);
        ComposeText(label, sizeof label, kEntryStarts[k], when);
        InsertMenuA(menu, k, MF_BYPOSITION | MF_STRING, IDM_AUTOMATIC_BACKUP + k, label);
    }
    if (shownCount == 0) {
        InsertMenuA(menu, 0, MF_BYPOSITION | MF_STRING | MF_GRAYED, IDM_AUTOMATIC_BACKUP, kNoAutomaticBackup);
        return;
    }
    // Read from the records and the volume: the menu opens without reading a copy.
    HistorySize history;
    MeasureHistory(kAutomaticPrefix, history);
    ULONGLONG freeBytes;
    bool freeKnown = ReadFreeBytes(kAutomaticPrefix, freeBytes);
    char line[TrayTipSize];
    ComposeHistoryLine(history, freeKnown ? &freeBytes : nullptr, line, sizeof line);
    InsertMenuA(menu, 0, MF_BYPOSITION | MF_STRING | MF_GRAYED, IDM_AUTOMATIC_HISTORY, line);
}

// Copied out: the menu may be opened again, and filled anew, while the restore asks.
bool AutomaticBackupFolder(int k, bool chosenInMenu, char folder[PathBufferSize])
{
    if (!chosenInMenu)
        shownCount = ListBackups(kAutomaticFolder, shownBackups, k + 1);
    return k < shownCount && ComposePath(folder, shownBackups[k].folder, "");
}
