#include "MainWindow.h"

#include "FolderChooser.h"
#include "Resource.h"
#include "TrayIcon.h"
#include "backup/Backup.h"
#include "backup/BackupSet.h"
#include "backup/ChosenFolder.h"
#include "backup/EachSaveSetting.h"
#include "backup/History.h"
#include "backup/Restore.h"
#include "backup/SaveWatch.h"
#include "fileops/CopyFailures.h"
#include "fileops/PathBuffer.h"
#include "host/HostSettings.h"

HINSTANCE appInstance = nullptr;
HICON IdleIcon = nullptr;
HICON BusyIcon = nullptr;

static const char kBackupFolder[] = "AUTOSAVE";
static const char kBackupAsTitle[] = "Choose the folder to back up Quorvane's saved data into.";
static const char kRestoreFromTitle[] = "Choose the backup folder to restore Quorvane's saved data from.";

static const char kTrayMessageName[] = "Hollowkeep";
static const char kTaskbarCreatedName[] = "TaskbarCreated";

// Automatic backups go beside AUTOSAVE, never into it: that one is the user's own.
static const char kAutomaticFolder[] = "Automatic backups";
static const char kAutomaticPrefix[] = "Automatic backups\\";
static const char kEarlierAutomaticFolder[] = "Automatic backups\\Earlier backups";
static const char kEarlierAutomaticTitle[] =
    "Choose the automatic backup to restore Quorvane's saved data from: each folder is named for when it was taken.";

static const UINT_PTR kWatchTimer = 1;
static const UINT kWatchMilliseconds = 5000;  // four attribute reads each time
static const int kShownBackupCount = IDM_AUTOMATIC_BACKUP_LAST - IDM_AUTOMATIC_BACKUP + 1;
static const int kAutomaticMenuPosition = 7;  // of its submenu in the popup menu
static const char* const kEntryStarts[kShownBackupCount] = {"&1  ", "&2  ", "&3  ", "&4  ", "&5  ",
                                                           "&6  ", "&7  ", "&8  ", "&9  ", "1&0  "};
static const char kNoAutomaticBackup[] = "No automatic backup yet";
static const size_t kTipSize = 128;
static const size_t kWhenSize = 64;
static const size_t kReasonSize = 24;
static const char kLastBackupTip[] = " - last automatic backup ";
static const char kFailingTip[] = "Automatic backups failing since ";
static const char kFailingTitle[] = "Automatic backups are failing";
static const char kFailingBalloon[] = "Hollowkeep could not back up Quorvane's last save into \"Automatic backups\": ";
static const char kFailingBalloonEnd[] = ". It tries again at the next save.";

static HMENU popupMenu = nullptr;      // the first submenu of the menu resource
static HMENU automaticMenu = nullptr;  // its submenu of the newest automatic backups
static bool backUpEachSave = true;     // the user's setting, as the registry holds it
static SaveWatch watch;                // the host's core set since the last tick
static int commandRunning = 0;         // a command may have its box or chooser open
static bool failing = false;           // the last automatic backup failed
static char failingSince[kWhenSize];   // when the run of failures began, as the tip shows it
// What the submenu showed, so that its entry restores the backup it named even if another one
// has been made since; valid while the menu's choice is on its way (menuChoicePending).
static ListedBackup shownBackups[kShownBackupCount];
static int shownCount = 0;
static bool listShown = false;
static bool menuChoicePending = false;

// In the user's format, as Explorer shows a time.
static void ComposeClock(const SYSTEMTIME& time, DWORD flags, char clock[kWhenSize])
{
    if (!GetTimeFormatA(LOCALE_USER_DEFAULT, flags, &time, nullptr, clock, kWhenSize))
        clock[0] = '\0';
}

static void ComposeLocalWhen(const FILETIME& time, char when[kWhenSize])
{
    FILETIME local;
    SYSTEMTIME parts;
    char date[kWhenSize / 2] = "";
    char clock[kWhenSize / 2] = "";
    if (FileTimeToLocalFileTime(&time, &local) && FileTimeToSystemTime(&local, &parts)) {
        GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &parts, nullptr, date, sizeof date);
        GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &parts, nullptr, clock, sizeof clock);
    }
    ComposeText(when, kWhenSize, date, " ", clock);
}

static void ComposeNow(char clock[kWhenSize])
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    ComposeClock(now, TIME_NOSECONDS, clock);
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

static void TellBackedUp(TrayIcon& trayIcon)
{
    char clock[kWhenSize], tip[kTipSize];
    ComposeNow(clock);
    ComposeText(tip, sizeof tip, AppTitle, kLastBackupTip, clock);
    trayIcon.SetTip(tip);
    failing = false;
}

// Told without the focus, for a player in a full-screen game: the tip, and a balloon once for a run
// of failures. The reason comes last, so that a tip cut to the shell's record loses only its end.
static void TellFailure(TrayIcon& trayIcon, DWORD error)
{
    char reason[kReasonSize], tip[kTipSize];
    ComposeReason(error, reason);
    bool first = !failing;
    if (first)
        ComposeNow(failingSince);
    failing = true;
    ComposeText(tip, sizeof tip, kFailingTip, failingSince, ": ");
    AppendText(tip, sizeof tip, reason);
    trayIcon.SetTip(tip);
    if (first) {
        char balloon[2 * kTipSize];
        ComposeText(balloon, sizeof balloon, kFailingBalloon, reason, kFailingBalloonEnd);
        trayIcon.ShowBalloon(kFailingTitle, balloon);
    }
}

// The same backup as Quick Backup's, into the automatic folder, without a sound or a box. A torn
// one is tried again once the save settles anew; a failed one at the next save.
static void BackUpTheSave(TrayIcon& trayIcon)
{
    trayIcon.SetIcon(BusyIcon);
    switch (BackupQuietly(kAutomaticFolder)) {
    case kQuietBackupDone:
        StartWatch(watch, kAutomaticPrefix);
        TellBackedUp(trayIcon);
        break;
    case kQuietBackupFailed:
        NoteFailedBackup(watch);
        TellFailure(trayIcon, QuietBackupError());
        break;
    case kQuietBackupTorn:
    case kQuietBackupBusy:
        break;
    }
    trayIcon.SetIcon(IdleIcon);
}

// Every modal loop of the thread dispatches the timer too (a box, the chooser, the menu): a backup
// starts only when no operation runs and no command has its box or chooser open.
static void OnTimer(TrayIcon& trayIcon)
{
    bool busy = commandRunning || backupInProgress || restoreInProgress || FolderChooserOpen();
    if (WatchTick(watch, GetTickCount(), backUpEachSave, busy) == kWatchBackUpNow)
        BackUpTheSave(trayIcon);
}

// Off, nothing is watched: no timer, no reads.
static void ApplyBackUpEachSave(HWND window)
{
    CheckMenuItem(popupMenu, IDM_BACK_UP_EACH_SAVE, MF_BYCOMMAND | (backUpEachSave ? MF_CHECKED : MF_UNCHECKED));
    if (backUpEachSave) {
        StartWatch(watch, kAutomaticPrefix);
        // Read once now: a save that the automatic folder lacks is due one quiet period from here.
        WatchTick(watch, GetTickCount(), true, false);
        SetTimer(window, kWatchTimer, kWatchMilliseconds, nullptr);
    } else {
        KillTimer(window, kWatchTimer);
    }
}

static void ToggleBackUpEachSave(HWND window)
{
    backUpEachSave = !backUpEachSave;
    WriteBackUpEachSave(backUpEachSave);
    ApplyBackUpEachSave(window);
}

static void OnCreate(HWND window, TrayIcon& trayIcon)
{
    popupMenu = GetSubMenu(LoadMenuA(appInstance, IDR_MENU), 0);
    automaticMenu = GetSubMenu(popupMenu, kAutomaticMenuPosition);
    ReadHostSettings();
    trayIcon.AddOrModify();
    backUpEachSave = ReadBackUpEachSave();
    ApplyBackUpEachSave(window);
}

// An open chooser is cancelled first, so that no operation follows the quit.
static void Quit()
{
    CancelFolderChooser();
    PostQuitMessage(0);
}

static void OnDestroy(TrayIcon& trayIcon)
{
    trayIcon.Remove();
    DestroyMenu(popupMenu);
    Quit();
}

// The chooser runs its own message loop, which calls this procedure again from inside the command
// that opened it: while it is open, the tray and the menu start no operation and no second
// chooser (see OnCommand and OnTrayNotify). A folder that cannot take part is refused here,
// before anything is copied.
static bool ChooseUsableFolder(const char* title, const char* startFolder, char* folder)
{
    if (!ChooseFolder(title, startFolder, folder))
        return false;
    const char* refusal = RefusalOfFolder(folder);
    if (refusal)
        ReportRefusedFolder(folder, refusal);
    return !refusal;
}

// While its operation runs (its box is open) the choice would only be dropped: no chooser then.
static void BackupAs()
{
    char folder[PathBufferSize];
    if (!backupInProgress && ChooseUsableFolder(kBackupAsTitle, nullptr, folder))
        BackupToFolder(folder);
}

static void RestoreFrom(const char* title, const char* startFolder)
{
    char folder[PathBufferSize];
    if (!restoreInProgress && ChooseUsableFolder(title, startFolder, folder))
        RestoreFromFolder(folder);
}

// The entries the menu is about to show, newest first; with none, one grayed entry says so.
static void FillAutomaticMenu()
{
    for (UINT id = IDM_AUTOMATIC_BACKUP; id <= IDM_AUTOMATIC_BACKUP_LAST; ++id)
        DeleteMenu(automaticMenu, id, MF_BYCOMMAND);
    shownCount = ListBackups(kAutomaticFolder, shownBackups, kShownBackupCount);
    listShown = true;
    for (int k = 0; k < shownCount; ++k) {
        char when[kWhenSize], label[kWhenSize + 8];
        ComposeLocalWhen(shownBackups[k].saved, when);
        ComposeText(label, sizeof label, kEntryStarts[k], when);
        InsertMenuA(automaticMenu, k, MF_BYPOSITION | MF_STRING, IDM_AUTOMATIC_BACKUP + k, label);
    }
    if (shownCount == 0)
        InsertMenuA(automaticMenu, 0, MF_BYPOSITION | MF_STRING | MF_GRAYED, IDM_AUTOMATIC_BACKUP, kNoAutomaticBackup);
}

// Chosen in the menu, the backup the entry named; sent from elsewhere, the k-th newest now. Copied
// out first: the menu may be opened again, and filled anew, while the restore asks.
static void RestoreAutomaticBackup(int k)
{
    if (restoreInProgress)
        return;
    if (!menuChoicePending || !listShown)
        shownCount = ListBackups(kAutomaticFolder, shownBackups, k + 1);
    menuChoicePending = false;
    char folder[PathBufferSize];
    if (k < shownCount && ComposePath(folder, shownBackups[k].folder, ""))
        RestoreFromFolder(folder);
}

static void RunCommand(HWND window, WORD id)
{
    if (id >= IDM_AUTOMATIC_BACKUP && id <= IDM_AUTOMATIC_BACKUP_LAST) {
        RestoreAutomaticBackup(id - IDM_AUTOMATIC_BACKUP);
        return;
    }
    switch (id) {
    case IDM_QUICK_BACKUP:
        BackupToFolder(kBackupFolder);
        break;
    case IDM_QUICK_RESTORE:
        RestoreFromFolder(kBackupFolder);
        break;
    case IDM_BACKUP_AS:
        BackupAs();
        break;
    case IDM_RESTORE_FROM:
        RestoreFrom(kRestoreFromTitle, nullptr);
        break;
    case IDM_EARLIER_AUTOMATIC:
        RestoreFrom(kEarlierAutomaticTitle, kEarlierAutomaticFolder);
        break;
    case IDM_BACK_UP_EACH_SAVE:
        ToggleBackUpEachSave(window);
        break;
    }
}

static void OnCommand(HWND window, TrayIcon& trayIcon, WORD id)
{
    trayIcon.SetIcon(BusyIcon);
    // Exit acts even with a chooser open. The icon goes with the process, when the TrayIcon is
    // destroyed at exit.
    if (id == IDM_EXIT)
        Quit();
    else if (!FolderChooserOpen()) {
        ++commandRunning;
        RunCommand(window, id);
        --commandRunning;
    }
    trayIcon.SetIcon(IdleIcon);
}

static void ShowPopupMenu(HWND window)
{
    POINT cursor;
    GetCursorPos(&cursor);
    // Without being the foreground window the menu would stay open when the user clicks elsewhere.
    SetForegroundWindow(window);
    listShown = false;
    TrackPopupMenu(popupMenu, 0, cursor.x, cursor.y, 0, window, nullptr);
    // The menu has posted its choice, if any, before it returned: that command comes before this
    // WM_NULL, which ends the pending choice.
    menuChoicePending = true;
    // Makes the switch back complete, so that the next click on the icon opens the menu again.
    PostMessageA(window, WM_NULL, 0, 0);
}

static void OnTrayNotify(HWND window, TrayIcon& trayIcon, LPARAM mouseMessage)
{
    trayIcon.SetIcon(BusyIcon);
    switch (mouseMessage) {
    case WM_LBUTTONDOWN:
        if (!FolderChooserOpen()) {
            ++commandRunning;
            BackupToFolder(kBackupFolder);
            --commandRunning;
        }
        break;
    case WM_RBUTTONDOWN:
        ShowPopupMenu(window);
        break;
    }
    trayIcon.SetIcon(IdleIcon);
}

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    static const UINT TrayCallbackMessage = RegisterWindowMessageA(kTrayMessageName);
    static const UINT TaskbarCreatedMessage = RegisterWindowMessageA(kTaskbarCreatedName);
    static TrayIcon trayIcon(window, appInstance, TrayCallbackMessage, IdleIcon, AppTitle);

    switch (message) {
    case WM_CREATE:
        OnCreate(window, trayIcon);
        return 0;
    case WM_DESTROY:
        OnDestroy(trayIcon);
        return 0;
    case WM_COMMAND:
        OnCommand(window, trayIcon, LOWORD(wParam));
        return 0;
    case WM_TIMER:
        if (wParam == kWatchTimer)
            OnTimer(trayIcon);
        return 0;
    case WM_INITMENUPOPUP:
        if (reinterpret_cast<HMENU>(wParam) == automaticMenu)
            FillAutomaticMenu();
        return 0;
    case WM_NULL:
        menuChoicePending = false;
        return 0;
    }
    if (message == TrayCallbackMessage && TrayCallbackMessage) {
        OnTrayNotify(window, trayIcon, lParam);
        return 0;
    }
    // A restarted shell has lost every icon; without ours again the program could not be reached.
    if (message == TaskbarCreatedMessage && TaskbarCreatedMessage) {
        trayIcon.AddAgain();
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
