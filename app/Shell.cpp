/*
 * Defines the shared handles, each null until startup.
 */
#include "Shell.h"

HINSTANCE appInstance = nullptr;
HICON IdleIcon = nullptr;
HICON BusyIcon = nullptr;
HWND mainWindow = nullptr;
// Must be set before ShowProtection calls through it.
TrayIcon* trayIcon = nullptr;
