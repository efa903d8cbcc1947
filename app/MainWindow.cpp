#include "MainWindow.h"

#include "FolderChooser.h"
#include "Resource.h"
#include "TrayIcon.h"
#include "backup/Backup.h"
#include "backup/BackupSet.h"
#include "backup/ChosenFolder.h"
#include "backup/Restore.h"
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

static HMENU popupMenu = nullptr;  // the first submenu of the menu resource

static void OnCreate(TrayIcon& trayIcon)
{
    popupMenu = GetSubMenu(LoadMenuA(appInstance, IDR_MENU), 0);
    ReadHostSettings();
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
static bool ChooseUsableFolder(const char* title, FolderUse use, char* folder)
{
    if (!ChooseFolder(title, folder))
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
    if (!backupInProgress && ChooseUsableFolder(kBackupAsTitle, kBackUpInto, folder))
        BackupToFolder(folder);
}

static void RestoreFrom()
{
    char folder[PathBufferSize];
    if (!restoreInProgress && ChooseUsableFolder(kRestoreFromTitle, kRestoreFrom, folder))
        RestoreFromFolder(folder);
}

static void RunCommand(WORD id)
{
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
        RestoreFrom();
        break;
    }
}

static void OnCommand(TrayIcon& trayIcon, WORD id)
{
    trayIcon.SetIcon(BusyIcon);
    // Exit acts even with a chooser open. The icon goes with the process, when the TrayIcon is
    // destroyed at exit.
    if (id == IDM_EXIT)
        Quit();
    else if (!FolderChooserOpen())
        RunCommand(id);
    trayIcon.SetIcon(IdleIcon);
}

static void ShowPopupMenu(HWND window)
{
    POINT cursor;
    GetCursorPos(&cursor);
    // Without being the foreground window the menu would stay open when the user clicks elsewhere.
    SetForegroundWindow(window);
    TrackPopupMenu(popupMenu, 0, cursor.x, cursor.y, 0, window, nullptr);
    // Makes the switch back complete, so that the next click on the icon opens the menu again.
    PostMessageA(window, WM_NULL, 0, 0);
}

static void OnTrayNotify(HWND window, TrayIcon& trayIcon, LPARAM mouseMessage)
{
    trayIcon.SetIcon(BusyIcon);
    switch (mouseMessage) {
    case WM_LBUTTONDOWN:
        if (!FolderChooserOpen())
            BackupToFolder(kBackupFolder);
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
        OnCreate(trayIcon);
        return 0;
    case WM_DESTROY:
        OnDestroy(trayIcon);
        return 0;
    case WM_COMMAND:
        OnCommand(trayIcon, LOWORD(wParam));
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
