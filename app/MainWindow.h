// The hidden main window: owner of the tray icon and the popup menu, and the program's one dispatcher.
#pragma once
#include <windows.h>

class TrayIcon;

extern HINSTANCE appInstance;
extern HICON IdleIcon;  // tray picture while nothing runs; also the class icon
extern HICON BusyIcon;  // tray picture while a command or notification is handled
extern HWND mainWindow;     // set as it is created: where the worker posts its end, whose timers watch
extern TrayIcon* trayIcon;  // the window procedure's one icon, from its first message on

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
