// The hidden main window: owner of the tray icon and the popup menu, and the program's one dispatcher.
#pragma once
#include <windows.h>

extern HINSTANCE appInstance;
extern HICON IdleIcon;  // tray picture while nothing runs; also the class icon
extern HICON BusyIcon;  // tray picture while a command or notification is handled

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
