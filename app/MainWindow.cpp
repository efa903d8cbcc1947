#include "MainWindow.h"

#include "AutomaticBackups.h"
#include "FolderChooser.h"
#include "Resource.h"
#include "TrayIcon.h"
#include "backup/Backup.h"
#include "backup/ChosenFolder.h"
#include "fileops/PathBuffer.h"
#include "host/HostSettings.h"
#include "operation/Feedback.h"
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

static HMENU popupMenu = nullptr;       // the first submenu of the menu resource
static HMENU automaticMenu = nullptr;   // its submenu of the newest automatic backups
static int commandRunning = 0;          // a command may have its box or chooser open
static bool menuChoicePending = false;  // the menu has returned, and its choice may be on its way

// Every modal loop of the thread dispatches the timer too (a box, the chooser, the menu): a backup
// starts only when no operation runs and no command has its box or chooser open.
static void OnTimer(TrayIcon& trayIcon)
{
    WatchForSaves(trayIcon, commandRunning || backupInProgress || restoreInProgress || FolderChooserOpen());
}

static void OnCreate(HWND window, TrayIcon& trayIcon)
{
    popupMenu = GetSubMenu(LoadMenuA(appInstance, IDR_MENU), 0);
    automaticMenu = GetSubMenu(popupMenu, kAutomaticMenuPosition);
    ReadHostSettings();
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
        BackupToFolder(folder);
}

static void RestoreFrom(const char* title, const char* rootFolder)
{
    char folder[PathBufferSize];
    if (!restoreInProgress && ChooseUsableFolder(title, rootFolder, kRestoreFrom, folder))
        RestoreFromFolder(folder);
}

// Chosen in the menu, the backup its entry named; sent from elsewhere, the k-th newest now.
static void RestoreAutomaticBackup(int k)
{
    char folder[PathBufferSize];
    bool chosenInMenu = menuChoicePending;
    menuChoicePending = false;
    if (!restoreInProgress && AutomaticBackupFolder(k, chosenInMenu, folder))
        RestoreFromFolder(folder);
}

static void RunCommand(HWND window, TrayIcon& trayIcon, WORD id)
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
        RestoreFrom(kEarlierAutomaticTitle, EarlierAutomaticFolder);
        break;
    case IDM_BACK_UP_EACH_SAVE:
        ToggleAutomaticBackups(window, popupMenu, trayIcon);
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
        RunCommand(window, trayIcon, id);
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
        if (wParam == WatchTimerId)
            OnTimer(trayIcon);
        return 0;
    case WM_INITMENUPOPUP:
        if (reinterpret_cast<HMENU>(wParam) == automaticMenu)
            FillAutomaticMenu(automaticMenu);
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
