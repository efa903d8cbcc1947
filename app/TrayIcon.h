// The program's one notification-area icon and the record the shell knows it by.
#pragma once
#include <windows.h>
#include <shellapi.h>

// Earlier releases drew this id as the C library's first rand() value; the shell knows the icon by it.
const UINT TrayIconId = 16838;
// A tip as the larger record holds it, 127 characters and the NUL; SetTip cuts it for the smaller.
const size_t TrayTipSize = sizeof NOTIFYICONDATAA().szTip;

class TrayIcon {
public:
    TrayIcon(HWND window, HINSTANCE instance, UINT callbackMessage, HICON icon, const char* tip);
    ~TrayIcon();
    void AddOrModify();
    void SetIcon(HICON icon);
    void SetTip(const char* tip);  // cut to what the shell's record holds: 63 or 127 characters
    const char* Tip() const { return iconData.szTip; }
    // A balloon that takes no focus, where the shell has them (5.0 and later); elsewhere nothing.
    void ShowBalloon(const char* title, const char* text);
    void Remove();
    void AddAgain();  // the taskbar was re-created and has forgotten the icon

private:
    BOOL added;
    HINSTANCE instance;
    DWORD recordSize;  // what this shell reads of iconData
    NOTIFYICONDATAA iconData;
};

// The shell calls, replaceable by tests: the request, and the shell's major version (0 unknown).
extern BOOL(WINAPI* shellNotifyIcon)(DWORD operation, PNOTIFYICONDATAA data);
extern DWORD (*shellMajorVersion)();
