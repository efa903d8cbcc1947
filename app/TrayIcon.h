// The program's one notification-area icon and the record the shell knows it by.
#pragma once
#include <windows.h>
#include <shellapi.h>

// Earlier releases drew this id as the C library's first rand() value; the shell knows the icon by it.
const UINT TrayIconId = 16838;

class TrayIcon {
public:
    TrayIcon(HWND window, HINSTANCE instance, UINT callbackMessage, HICON icon, const char* tip);
    ~TrayIcon();
    void AddOrModify();
    void SetIcon(HICON icon);
    void Remove();
    void AddAgain();  // the taskbar was re-created and has forgotten the icon

private:
    BOOL added;
    HINSTANCE instance;
    NOTIFYICONDATAA iconData;
};

// The shell call, replaceable by tests.
extern BOOL(WINAPI* shellNotifyIcon)(DWORD operation, PNOTIFYICONDATAA data);
