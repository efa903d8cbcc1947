#include "MainWindow.h"

#include "AutomaticBackups.h"
#include "FolderChooser.h"
#include "Resource.h"
#include "StartupShortcut.h"
#include "TrayIcon.h"
#include "Worker.h"
#include "backup/Backup.h"
#include "backup/ChosenFolder.h"
#include "fileops/PathBuffer.h"
#include "fileops/Progress.h"
#include "host/HostSettings.h"
#include "operation/Feedback.h"
#include "operation/OperationLock.h"
#include "restore/Restore.h"

HINSTANCE appInstance = nullptr;
HICON IdleIcon = nullptr;
HICON BusyIcon = nullptr;

static const char kBackupFolder[] = "AUTOSAVE";
static const char kBackupAsTitle[] = "Choose the folder to back up Quorvane's saved data into.";
static const char kRestoreFromTitle[] = "Choose the backup folder to restore Quorvane's saved data from.";
static const char kEarlierAutomaticTitle[] =
    "Choose the automatic backup to restore Quorvane's saved data from: each folder is named for when it was taken.";

static const char kTrayMessageName[] = "Hollowkeep";
static const char kTaskbarCreatedName[] = "TaskbarCreated";

static const int kAutomaticMenuPosition = 7;  // of its submenu in the popup menu
static const char kStopBackingUpText[] = "Stop Backing Up";
static const char kRestoringText[] = "Restoring...";
// What would start another operation: grayed, and refused, while one copies.
static const UINT kStartCommands[] = {IDM_QUICK_BACKUP, IDM_QUICK_RESTORE, IDM_BACKUP_AS, IDM_RESTORE_FROM};

static HWND mainWindow = nullptr;       // the workers post their end here
static TrayIcon* mainIcon = nullptr;    // the window procedure's one icon
static HMENU popupMenu = nullptr;       // the first submenu of the menu resource
static HMENU automaticMenu = nullptr;   // its submenu of the newest automatic backups
static bool menuChoicePending = false;  // the menu has returned, and its choice may be on its way
static bool askingAboutAutomatic = false;  // the user is asked about restoring an automatic backup
static bool quitting = false;              // Exit waits for the copying to end

// Every modal loop of the thread dispatches the timer too (a box, the chooser, the menu): an
// automatic backup waits only while another operation copies, or while the user is asked about
// restoring from the automatic backups, whose answer must restore what was shown.
static void OnTimer(TrayIcon& trayIcon)
{
    WatchForSaves(trayIcon, WorkBusy() || quitting, askingAboutAutomatic);
}

static bool IsStartCommand(WORD id)
{
    for (UINT start : kStartCommands) {
        if (id == start)
            return true;
    }
    return id >= IDM_AUTOMATIC_BACKUP && id <= IDM_EARLIER_AUTOMATIC;
}

// Asked here; copied on the worker; told when WorkDoneMessage arrives.
static void RunBackup(const char* folder)
{
    if (BeginBackup(folder))
        StartWork(mainWindow, *mainIcon, kBackingUp, CopyBackup, EndBackup);
}

static void RunRestore(const char* folder)
{
    bool begun = BeginRestore(folder);
    NoteQuestionClosed(*mainIcon);
    if (begun)
        StartWork(mainWindow, *mainIcon, kRestoring, CopyRestore, EndRestore);
}

static void RunRestoreOfAutomatic(const char* folder)
{
    bool wasAsking = askingAboutAutomatic;
    askingAboutAutomatic = true;
    RunRestore(folder);
    askingAboutAutomatic = wasAsking;
}

static void OnCreate(HWND window, TrayIcon& trayIcon)
{
    popupMenu = GetSubMenu(LoadMenuA(appInstance, IDR_MENU), 0);
    automaticMenu = GetSubMenu(popupMenu, kAutomaticMenuPosition);
    ReadHostSettings();
    mainWindow = window;
    mainIcon = &trayIcon;
    awaitOwnCopying = AwaitWork;
    // Before the icon is added, so that its first tip already tells whether backups are on.
    StartAutomaticBackups(window, popupMenu, trayIcon);
    trayIcon.AddOrModify();
}

// An open chooser is cancelled first, so that no operation follows the quit.
static void Quit()
{
    CancelFolderChooser();
    PostQuitMessage(0);
}

// A running backup is stopped and undone, a restore finishes: never a mix on disk.
static void QuitAfterWork()
{
    if (quitting)
        return;
    quitting = true;
    StopAndAwaitWork();
    Quit();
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
static bool ChooseUsableFolder(const char* title, const char* rootFolder, FolderUse use, char* folder)
{
    if (!ChooseFolder(title, rootFolder, use, folder))
        return false;
    const char* refusal = RefusalOfFolder(folder, use);
    if (refusal)
        ReportRefusedFolder(folder, refusal);
    return !refusal;
}

// While its operation runs (its box is open) the choice would only be dropped: no chooser then.
static void BackupAs()
{
    char folder[PathBufferSize];
    if (!backupInProgress && ChooseUsableFolder(kBackupAsTitle, nullptr, kBackUpInto, folder))
        RunBackup(folder);
}

static void RestoreFrom(const char* title, const char* rootFolder)
{
    char folder[PathBufferSize];
    bool wasAsking = askingAboutAutomatic;
    askingAboutAutomatic = wasAsking || rootFolder == EarlierAutomaticFolder;
    bool chosen = !restoreInProgress && ChooseUsableFolder(title, rootFolder, kRestoreFrom, folder);
    askingAboutAutomatic = wasAsking;
    NoteQuestionClosed(*mainIcon);
    if (chosen && InAutomaticFolder(folder))
        RunRestoreOfAutomatic(folder);
    else if (chosen)
        RunRestore(folder);
}

// Chosen in the menu, the backup its entry named; sent from elsewhere, the k-th newest now.
static void RestoreAutomaticBackup(int k)
{
    char folder[PathBufferSize];
    bool chosenInMenu = menuChoicePending;
    menuChoicePending = false;
    if (!restoreInProgress && AutomaticBackupFolder(k, chosenInMenu, folder))
        RunRestoreOfAutomatic(folder);
}

static void RunCommand(HWND window, TrayIcon& trayIcon, WORD id)
{
    if (id >= IDM_AUTOMATIC_BACKUP && id <= IDM_AUTOMATIC_BACKUP_LAST) {
        RestoreAutomaticBackup(id - IDM_AUTOMATIC_BACKUP);
        return;
    }
    switch (id) {
    case IDM_QUICK_BACKUP:
        RunBackup(kBackupFolder);
        break;
    case IDM_QUICK_RESTORE:
        RunRestore(kBackupFolder);
        break;
    case IDM_BACKUP_AS:
        BackupAs();
        break;
    case IDM_RESTORE_FROM:
        RestoreFrom(kRestoreFromTitle, nullptr);
        break;
    case IDM_EARLIER_AUTOMATIC:
        RestoreFrom(kEarlierAutomaticTitle, EarlierAutomaticFolder);
        break;
    case IDM_BACK_UP_EACH_SAVE:
        ToggleAutomaticBackups(window, popupMenu, trayIcon);
        break;
    case IDM_START_WITH_WINDOWS:
        ToggleStartWithWindows();
        break;
    }
}

// While an operation copies the icon shows the busy picture until the copying's end is told;
// otherwise each command and notification swaps it for as long as it is handled.
static bool ShowBusy(TrayIcon& trayIcon)
{
    bool swap = WorkRunning() == kNoWork;
    if (swap)
        trayIcon.SetIcon(BusyIcon);
    return swap;
}

static void ShowIdle(TrayIcon& trayIcon, bool swapped)
{
    if (swapped && WorkRunning() == kNoWork)
        trayIcon.SetIcon(IdleIcon);
}

static void StopBackingUp()
{
    if (WorkRunning() == kBackingUp)
        AskToStop();
}

// A start command that arrives while an operation copies is refused at once, never kept for later.
static void OnCommand(HWND window, TrayIcon& trayIcon, WORD id)
{
    bool swapped = ShowBusy(trayIcon);
    // Exit acts even with a chooser open. The icon goes with the process, when the TrayIcon is
    // destroyed at exit.
    if (id == IDM_EXIT)
        QuitAfterWork();
    else if (id == IDM_STOP_BACKING_UP)
        StopBackingUp();
    else if (!FolderChooserOpen() && !(WorkBusy() && IsStartCommand(id)))
        RunCommand(window, trayIcon, id);
    ShowIdle(trayIcon, swapped);
}

// While an operation copies, the first entry says what runs (and stops a backup), and the
// entries that would start another one are grayed.
static void ShowWorkInMenu()
{
    WorkKind work = WorkRunning();
    if (work == kNoWork)
        return;
    UINT stopFlags = MF_BYPOSITION | MF_STRING | (work == kBackingUp ? 0 : MF_GRAYED);
    InsertMenuA(popupMenu, 0, stopFlags, IDM_STOP_BACKING_UP, work == kBackingUp ? kStopBackingUpText : kRestoringText);
    InsertMenuA(popupMenu, 1, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
    for (UINT id : kStartCommands)
        EnableMenuItem(popupMenu, id, MF_BYCOMMAND | MF_GRAYED);
}

static void TakeWorkFromMenu(bool shown)
{
    if (!shown)
        return;
    DeleteMenu(popupMenu, IDM_STOP_BACKING_UP, MF_BYCOMMAND);
    DeleteMenu(popupMenu, 0, MF_BYPOSITION);
    for (UINT id : kStartCommands)
        EnableMenuItem(popupMenu, id, MF_BYCOMMAND | MF_ENABLED);
}

// Read from the disk each time the menu opens: the user may have deleted the shortcut by hand.
static void CheckStartWithWindows()
{
    UINT check = StartsWithWindows() ? MF_CHECKED : MF_UNCHECKED;
    CheckMenuItem(popupMenu, IDM_START_WITH_WINDOWS, MF_BYCOMMAND | check);
}

// The submenu is filled as it opens; while an operation copies its entries are grayed too.
static void OnInitMenuPopup(HMENU menu)
{
    if (menu == popupMenu)
        CheckStartWithWindows();
    if (menu != automaticMenu)
        return;
    FillAutomaticMenu(automaticMenu);
    if (WorkRunning() == kNoWork)
        return;
    for (UINT id = IDM_AUTOMATIC_BACKUP; id <= IDM_EARLIER_AUTOMATIC; ++id)
        EnableMenuItem(automaticMenu, id, MF_BYCOMMAND | MF_GRAYED);
}

static void ShowPopupMenu(HWND window)
{
    POINT cursor;
    GetCursorPos(&cursor);
    bool workShown = WorkRunning() != kNoWork;
    ShowWorkInMenu();
    // Without being the foreground window the menu would stay open when the user clicks elsewhere.
    SetForegroundWindow(window);
    TrackPopupMenu(popupMenu, 0, cursor.x, cursor.y, 0, window, nullptr);
    TakeWorkFromMenu(workShown);
    // The menu has posted its choice, if any, before it returned: that command comes before this
    // WM_NULL, which ends the pending choice.
    menuChoicePending = true;
    // Makes the switch back complete, so that the next click on the icon opens the menu again.
    PostMessageA(window, WM_NULL, 0, 0);
}

static void OnTrayNotify(HWND window, TrayIcon& trayIcon, LPARAM mouseMessage)
{
    bool swapped = ShowBusy(trayIcon);
    switch (mouseMessage) {
    case WM_LBUTTONDOWN:
        if (!FolderChooserOpen() && !WorkBusy())
            RunBackup(kBackupFolder);
        break;
    case WM_RBUTTONDOWN:
        ShowPopupMenu(window);
        break;
    }
    ShowIdle(trayIcon, swapped);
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
        if (wParam == WatchTimerId)
            OnTimer(trayIcon);
        else if (wParam == ProgressTimerId)
            OnProgressTimer();
        return 0;
    case WM_INITMENUPOPUP:
        OnInitMenuPopup(reinterpret_cast<HMENU>(wParam));
        return 0;
    case WorkDoneMessage:
        OnWorkDone();
        return 0;
    // Closed, or the session ending: a backup is undone first, a restore finishes.
    case WM_CLOSE:
        StopAndAwaitWork();
        break;
    case WM_QUERYENDSESSION:
        StopAndAwaitWork();
        return TRUE;
    case WM_ENDSESSION:
        if (wParam)
            StopAndAwaitWork();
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
