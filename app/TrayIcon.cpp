#include "TrayIcon.h"

#include <cstring>

// The record's first form, which every shell understands; the shell reads no more than cbSize says.
static const DWORD kRecordSize = NOTIFYICONDATAA_V1_SIZE;
static const int kTipSize = 64;
static_assert(kRecordSize == 88, "first form of NOTIFYICONDATAA");

BOOL(WINAPI* shellNotifyIcon)(DWORD operation, PNOTIFYICONDATAA data) = Shell_NotifyIconA;

TrayIcon::TrayIcon(HWND window, HINSTANCE instance, UINT callbackMessage, HICON icon, const char* tip)
    : added(FALSE), instance(instance), iconData()
{
    iconData.cbSize = kRecordSize;
    iconData.hWnd = window;
    iconData.uID = TrayIconId;
    iconData.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    iconData.uCallbackMessage = callbackMessage;
    iconData.hIcon = icon;
    if (tip)
        lstrcpynA(iconData.szTip, tip, kTipSize);
}

TrayIcon::~TrayIcon()
{
    Remove();
    std::memset(&iconData, 0, kRecordSize);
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
