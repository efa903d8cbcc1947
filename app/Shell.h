// The program-wide handles of the tray: set once, by WinMain and as the window is created, and read
// by every part of it.
#pragma once
#include <windows.h>

class TrayIcon;

extern HINSTANCE appInstance;
extern HICON IdleIcon;      // tray picture while nothing runs; also the class icon
extern HICON BusyIcon;      // tray picture while a command or notification is handled
extern HWND mainWindow;     // set as it is created: where the worker posts its end, whose timers watch
extern TrayIcon* trayIcon;  // the window procedure's one icon, from its first message on
