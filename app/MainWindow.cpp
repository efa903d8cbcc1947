#include "MainWindow.h"

#include "AutomaticBackups.h"
#include "AutomaticFolder.h"
#include "AutomaticMenu.h"
#include "CheckBackups.h"
#include "FolderChooser.h"
#include "ProtectionTip.h"
#include "Resource.h"
#include "SecondPlace.h"
#include "StartupShortcut.h"
#include "TrayIcon.h"
#include "Work.h"
#include "backup/Backup.h"
#include "backup/ChosenFolder.h"
#include "fileops/PathBuffer.h"
#include "host/HostSettings.h"
#include "operation/Feedback.h"
#include "restore/Restore.h"


// What "Check Backups" reads, each with its earlier backups.
static const char* checkedFolders[] = {QuickBackupFolder, AutomaticFolder, nullptr};  // and the second place's
static const char kBackupAsTitle[] = "Choose the folder to back up Quorvane's saved data into.";
static const char kRestoreFromTitle[] = "Choose the backup folder to restore Quorvane's saved data from.";
static const char kEarlierAutomaticTitle[] =
    "Choose the automatic backup to restore Quorvane's saved data from: each folder is named for when it was taken.";

static const char kTrayMessageName[] = "Hollowkeep";
static const char kTaskbarCreatedName[] = "TaskbarCreated";

static const int kAutomaticMenuPosition = 7;  // of its submenu in the popup menu
// What would start another operation: grayed, and refused, while one copies.
static const UINT kStartCommands[] = {IDM_QUICK_BACKUP, IDM_QUICK_RESTORE, IDM_BACKUP_AS, IDM_RESTORE_FROM,
                                      IDM_CHECK_BACKUPS};

static HMENU popupMenu = nullptr;       // the first submenu of the menu resource
static HMENU automaticMenu = nullptr;   // its submenu of the newest automatic backups
static bool quitPosted = false;         // the program ends: a modal loop may have taken the quit
static bool menuChoicePending = false;  // the menu has returned, and its choice may be on its way

static bool IsStartCommand(WORD id)
{
    for (UINT start : kStartCommands) {
        if (id == start)
            return true;
    }
    return id >= IDM_AUTOMATIC_BACKUP && id <= IDM_EARLIER_AUTOMATIC;
}

// A question or chooser about restoring an automatic backup has closed: once none is open, the
// tip no longer says that a save waits for it.
static void NoteQuestionClosed()
{
    if (work.askingAboutAutomatic == 0)
        TellWaitingForAnswer(false);
}

static void EndUserBackup(Job& job)
{
    EndBackup(job.backup);
    FreeJob(&job);
}

// Asked here; copied on the worker; told when WorkDoneMessage arrives. An automatic backup that
// began while a chooser was open ends first: the lock is then ours to take.
static void RunBackup(const char* folder)
{
    Job* job = NewJob(kUserBackup, EndUserBackup);
    if (!job)
        return;
    AwaitWork();
    if (BeginBackup(job->backup, folder))
        StartWork(job);
    else
        FreeJob(job);
}

static void EndUserRestore(Job& job)
{
    EndRestore(job.restore);
    FreeJob(&job);
}

// The question comes once the decision is made; its Yes is the copying's start, once what began
// while it was open has ended. A quit asked meanwhile is a No.
static void AskAboutRestore(Job& job)
{
    bool yes = false;
    if (work.quitting)
        DropRestore(job.restore);
    else
        yes = AskToRestore(job.restore);
    if (job.aboutAutomatic)
        --work.askingAboutAutomatic;
    NoteQuestionClosed();
    if (yes && work.quitting) {
        DropRestore(job.restore);
        yes = false;
    }
    if (yes)
        AwaitWork();
    if (yes && BeginRestore(job.restore)) {
        job.kind = kRestoring;
        job.end = EndUserRestore;
        StartWork(&job);
        return;
    }
    FreeJob(&job);
}

// Decided on the worker, so that the tray answers while a large folder is read. While a restore
// of an automatic backup is decided and asked, automatic backups wait: its answer must restore
// what was shown.
static void RunRestore(const char* folder)
{
    Job* job = NewJob(kRestoreDecision, AskAboutRestore);
    if (!job || !StartRestore(job->restore, folder)) {
        FreeJob(job);
        return;
    }
    job->aboutAutomatic = InAutomaticFolder(folder);
    if (job->aboutAutomatic)
        ++work.askingAboutAutomatic;
    StartWork(job);
}

static void OnCreate(HWND window)
{
    popupMenu = GetSubMenu(LoadMenuA(appInstance, IDR_MENU), 0);
    automaticMenu = GetSubMenu(popupMenu, kAutomaticMenuPosition);
    ReadHostSettings();
    mainWindow = window;
    // Before the icon is added, so that its first tip already tells whether backups are on.
    StartAutomaticBackups(popupMenu);
    StartSecondPlace(popupMenu);
    trayIcon->AddOrModify();
}

// An open chooser is cancelled first, so that no operation follows the quit, and an open menu is
// closed: Wine's menu loop takes a quit posted inside it for itself, so the quit is posted again
// once the menu has returned (ShowPopupMenu).
static void Quit()
{
    quitPosted = true;
    CancelFolderChooser();
    SendMessageA(mainWindow, WM_CANCELMODE, 0, 0);
    PostQuitMessage(0);
}

// A running backup is stopped and undone, a restore finishes: never a mix on disk. A second Exit
// while the first waits for the work leaves the quit to the first; after it, it quits again.
static void QuitAfterWork()
{
    if (work.quitting && WorkBusy())
        return;
    work.quitting = true;
    StopAndAwaitWork();
    Quit();
}

static void OnDestroy()
{
    trayIcon->Remove();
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

static void RestoreFrom(const char* title, const char* rootFolder, bool aboutAutomatic)
{
    char folder[PathBufferSize];
    work.askingAboutAutomatic += aboutAutomatic ? 1 : 0;
    bool chosen = !restoreInProgress && ChooseUsableFolder(title, rootFolder, kRestoreFrom, folder);
    work.askingAboutAutomatic -= aboutAutomatic ? 1 : 0;
    NoteQuestionClosed();
    if (chosen)
        RunRestore(folder);
}

// Chosen in the menu, the backup its entry named; sent from elsewhere, the k-th newest now.
static void RestoreAutomaticBackup(int k)
{
    char folder[PathBufferSize];
    bool chosenInMenu = menuChoicePending;
    menuChoicePending = false;
    if (!restoreInProgress && AutomaticBackupFolder(k, chosenInMenu, folder))
        RunRestore(folder);
}

// Rooted at the earlier backups of the folder the submenu lists.
static void RestoreEarlierAutomatic()
{
    char root[PathBufferSize];
    ListedAutomaticFolder(root);
    if (AppendText(root, sizeof root, EarlierBackupsSubfolder))
        RestoreFrom(kEarlierAutomaticTitle, root, true);
}

static void CheckBackups()
{
    static char second[PathBufferSize];
    int count = sizeof checkedFolders / sizeof checkedFolders[0];
    checkedFolders[count - 1] = SecondAutomaticFolder(second) ? second : nullptr;
    RunCheckBackups(checkedFolders, checkedFolders[count - 1] ? count : count - 1);
}

static void RunCommand(WORD id)
{
    if (id >= IDM_AUTOMATIC_BACKUP && id <= IDM_AUTOMATIC_BACKUP_LAST) {
        RestoreAutomaticBackup(id - IDM_AUTOMATIC_BACKUP);
        return;
    }
    switch (id) {
    case IDM_QUICK_BACKUP:
        RunBackup(QuickBackupFolder);
        break;
    case IDM_QUICK_RESTORE:
        RunRestore(QuickBackupFolder);
        break;
    case IDM_BACKUP_AS:
        BackupAs();
        break;
    case IDM_RESTORE_FROM:
        RestoreFrom(kRestoreFromTitle, nullptr, false);
        break;
    case IDM_EARLIER_AUTOMATIC:
        RestoreEarlierAutomatic();
        break;
    case IDM_SECOND_PLACE:
        ChooseSecondPlace(popupMenu);
        break;
    case IDM_BACK_UP_EACH_SAVE:
        ToggleAutomaticBackups(popupMenu);
        break;
    case IDM_START_WITH_WINDOWS:
        ToggleStartWithWindows();
        break;
    case IDM_CHECK_BACKUPS:
        CheckBackups();
        break;
    }
}

// While an operation copies the icon shows the busy picture until the copying's end is told;
// otherwise each command and notification swaps it for as long as it is handled.
static bool ShowBusy()
{
    bool swap = WorkRunning() == kNoWork;
    if (swap)
        trayIcon->SetIcon(BusyIcon);
    return swap;
}

static void ShowIdle(bool swapped)
{
    if (swapped && WorkRunning() == kNoWork)
        trayIcon->SetIcon(IdleIcon);
}

// A start command that arrives while an operation copies is refused at once, never kept for later.
static void OnCommand(WORD id)
{
    bool swapped = ShowBusy();
    // Exit acts even with a chooser open. The icon goes with the process, when the TrayIcon is
    // destroyed at exit.
    if (id == IDM_EXIT)
        QuitAfterWork();
    else if (id == IDM_STOP_BACKING_UP)
        StopBackingUp();
    else if (!FolderChooserOpen() && !(WorkBusy() && IsStartCommand(id)))
        RunCommand(id);
    ShowIdle(swapped);
}

// While an operation copies, the first entry says what runs (and stops a backup), and the
// entries that would start another one are grayed.
static void ShowWorkInMenu()
{
    WorkMenu shown = MenuOfWork(WorkRunning());
    if (!shown.firstEntry)
        return;
    UINT stopFlags = MF_BYPOSITION | MF_STRING | (shown.firstEnabled ? 0 : MF_GRAYED);
    InsertMenuA(popupMenu, 0, stopFlags, IDM_STOP_BACKING_UP, shown.firstEntry);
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
    if (menu == automaticMenu)
        FillAutomaticMenu(automaticMenu, WorkRunning() != kNoWork);
}

static void ShowPopupMenu(HWND window)
{
    POINT cursor;
    GetCursorPos(&cursor);
    bool workShown = MenuOfWork(WorkRunning()).firstEntry != nullptr;
    ShowWorkInMenu();
    // Without being the foreground window the menu would stay open when the user clicks elsewhere.
    SetForegroundWindow(window);
    TrackPopupMenu(popupMenu, 0, cursor.x, cursor.y, 0, window, nullptr);
    if (quitPosted)
        PostQuitMessage(0);
    TakeWorkFromMenu(workShown);
    // The menu has posted its choice, if any, before it returned: that command comes before this
    // WM_NULL, which ends the pending choice.
    menuChoicePending = true;
    // Makes the switch back complete, so that the next click on the icon opens the menu again.
    PostMessageA(window, WM_NULL, 0, 0);
}

static void OnTrayNotify(HWND window, LPARAM mouseMessage)
{
    bool swapped = ShowBusy();
    switch (mouseMessage) {
    case WM_LBUTTONDOWN:
        if (!FolderChooserOpen() && !WorkBusy())
            RunBackup(QuickBackupFolder);
        break;
    case WM_RBUTTONDOWN:
        ShowPopupMenu(window);
        break;
    }
    ShowIdle(swapped);
}

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    static const UINT TrayCallbackMessage = RegisterWindowMessageA(kTrayMessageName);
    static const UINT TaskbarCreatedMessage = RegisterWindowMessageA(kTaskbarCreatedName);
    static TrayIcon icon(window, appInstance, TrayCallbackMessage, IdleIcon, AppTitle);
    trayIcon = &icon;

    switch (message) {
    case WM_CREATE:
        OnCreate(window);
        return 0;
    case WM_DESTROY:
        OnDestroy();
        return 0;
    case WM_COMMAND:
        OnCommand(LOWORD(wParam));
        return 0;
    // Every modal loop of the thread dispatches the timer too (a box, the chooser, the menu).
    case WM_TIMER:
        if (wParam == WatchTimerId)
            WatchForSaves();
        else if (wParam == SecondPlaceTimerId)
            BringSecondPlaceUpToDate();
        else if (wParam == ProgressTimerId)
            OnProgressTimer();
        return 0;
    case WM_INITMENUPOPUP:
        OnInitMenuPopup(reinterpret_cast<HMENU>(wParam));
        return 0;
    case WorkDoneMessage:
        OnWorkDone(lParam);
        return 0;
    // Closed, or the session ending: a backup is undone first, a restore finishes.
    case WM_CLOSE:
        work.quitting = true;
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
        OnTrayNotify(window, lParam);
        return 0;
    }
    // A restarted shell has lost every icon; without ours again the program could not be reached.
    if (message == TaskbarCreatedMessage && TaskbarCreatedMessage) {
        icon.AddAgain();
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
