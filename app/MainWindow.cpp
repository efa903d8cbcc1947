#include "MainWindow.h"

#include "Resource.h"
#include "TrayIcon.h"
#include "backup/Backup.h"
#include "backup/BackupSet.h"
#include "backup/Restore.h"
#include "host/HostSettings.h"

HINSTANCE appInstance = nullptr;
HICON IdleIcon = nullptr;
HICON BusyIcon = nullptr;

static const char kBackupFolder[] = "AUTOSAVE";

static const char kTrayMessageName[] = "Hollowkeep";
static const char kTaskbarCreatedName[] = "TaskbarCreated";

static HMENU popupMenu = nullptr;  // the first submenu of the menu resource

static void OnCreate(TrayIcon& trayIcon)
{
    popupMenu = GetSubMenu(LoadMenuA(appInstance, IDR_MENU), 0);
    ReadHostSettings();
    trayIcon.AddOrModify();
}

static void OnDestroy(TrayIcon& trayIcon)
{
    trayIcon.Remove();
    DestroyMenu(popupMenu);
    PostQuitMessage(0);
}

static void OnCommand(TrayIcon& trayIcon, WORD id)
{
    trayIcon.SetIcon(BusyIcon);
    switch (id) {
    case IDM_QUICK_BACKUP:
        BackupToFolder(kBackupFolder);
        break;
    case IDM_QUICK_RESTORE:
        RestoreFromFolder(kBackupFolder);
        break;
    case IDM_EXIT:
        // The icon goes with the process, when the TrayIcon is destroyed at exit.
        PostQuitMessage(0);
        break;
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
    // Makes the switch back complete, so that the next click on the icon opens the menu again.
    PostMessageA(window, WM_NULL, 0, 0);
}

static void OnTrayNotify(HWND window, TrayIcon& trayIcon, LPARAM mouseMessage)
{
    trayIcon.SetIcon(BusyIcon);
    switch (mouseMessage) {
    case WM_LBUTTONDOWN:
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
