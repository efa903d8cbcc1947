#include "TrayIcon.h"

#include <shlwapi.h>

#include <cstring>

// The record's first form, which every shell understands; the shell reads no more than cbSize says.
// Shell 5.0 reads the larger one, with a longer tip and the balloon.
static const DWORD kFirstRecordSize = NOTIFYICONDATAA_V1_SIZE;
static const DWORD kBalloonRecordSize = NOTIFYICONDATAA_V2_SIZE;
static const DWORD kBalloonShellVersion = 5;
static const int kFirstTipSize = 64;
static const int kBalloonTipSize = 128;
static const UINT kBalloonMilliseconds = 10000;
static_assert(kFirstRecordSize == 88, "first form of NOTIFYICONDATAA");
static_assert(sizeof(NOTIFYICONDATAA().szTip) == kBalloonTipSize, "the larger record's tip");

// Asked at run time: Windows 95 and NT 4.0 without a newer shell have no DllGetVersion, and an
// import of it would keep the program from loading there.
static DWORD AskShellMajorVersion()
{
    HMODULE shell = GetModuleHandleA("shell32.dll");
    DLLGETVERSIONPROC getVersion =
        shell ? reinterpret_cast<DLLGETVERSIONPROC>(reinterpret_cast<void*>(GetProcAddress(shell, "DllGetVersion")))
              : nullptr;
    DLLVERSIONINFO version = {};
    version.cbSize = sizeof version;
    return getVersion && SUCCEEDED(getVersion(&version)) ? version.dwMajorVersion : 0;
}

BOOL(WINAPI* shellNotifyIcon)(DWORD operation, PNOTIFYICONDATAA data) = Shell_NotifyIconA;
DWORD (*shellMajorVersion)() = AskShellMajorVersion;

TrayIcon::TrayIcon(HWND window, HINSTANCE instance, UINT callbackMessage, HICON icon, const char* tip)
    : added(FALSE), instance(instance), recordSize(kFirstRecordSize), iconData()
{
    if (shellMajorVersion() >= kBalloonShellVersion)
        recordSize = kBalloonRecordSize;
    iconData.cbSize = recordSize;
    iconData.hWnd = window;
    iconData.uID = TrayIconId;
    iconData.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    iconData.uCallbackMessage = callbackMessage;
    iconData.hIcon = icon;
    if (tip)
        SetTip(tip);
}

TrayIcon::~TrayIcon()
{
    Remove();
    std::memset(&iconData, 0, sizeof iconData);
}

void TrayIcon::AddOrModify()
{
    DWORD operation = added ? NIM_MODIFY : NIM_ADD;
    added = TRUE;
    shellNotifyIcon(operation, &iconData);
}

void TrayIcon::SetIcon(HICON icon)
{
    iconData.hIcon = icon;
    if (added)
        AddOrModify();
}

void TrayIcon::SetTip(const char* tip)
{
    lstrcpynA(iconData.szTip, tip, recordSize == kBalloonRecordSize ? kBalloonTipSize : kFirstTipSize);
    if (added)
        AddOrModify();
}

// Only this one request carries the balloon: a later one with NIF_INFO would show it again.
void TrayIcon::ShowBalloon(const char* title, const char* text)
{
    if (recordSize != kBalloonRecordSize || !added)
        return;
    lstrcpynA(iconData.szInfoTitle, title, sizeof iconData.szInfoTitle);
    lstrcpynA(iconData.szInfo, text, sizeof iconData.szInfo);
    iconData.uTimeout = kBalloonMilliseconds;
    iconData.dwInfoFlags = NIIF_WARNING;
    iconData.uFlags |= NIF_INFO;
    AddOrModify();
    iconData.uFlags &= ~NIF_INFO;
}

void TrayIcon::Remove()
{
    if (!added)
        return;
    added = FALSE;
    shellNotifyIcon(NIM_DELETE, &iconData);
}

void TrayIcon::AddAgain()
{
    if (added)
        shellNotifyIcon(NIM_ADD, &iconData);
}
