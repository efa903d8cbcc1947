// The hidden main window: owner of the tray icon and the popup menu, and the program's one dispatcher.
#pragma once
#include "Shell.h"

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
