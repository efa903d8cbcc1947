// Entry point: a hidden window that owns the tray icon, and the message loop that serves it.
#include "MainWindow.h"
#include "Resource.h"
#include "backup/BackupSet.h"

static const char kWindowName[] = "Hollowkeep";

static void RegisterMainClass()
{
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = MainWindowProc;
    windowClass.hInstance = appInstance;
    windowClass.hIcon = IdleIcon;
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    windowClass.lpszClassName = AppTitle;
    windowClass.hIconSm = IdleIcon;
    RegisterClassExA(&windowClass);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    appInstance = instance;
    IdleIcon = LoadIconA(instance, IDI_IDLE);
    BusyIcon = LoadIconA(instance, IDI_BUSY);
    RegisterMainClass();

    // The window procedure adds the tray icon while the window is being created.
    HWND window = CreateWindowExA(0, AppTitle, kWindowName, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                                  CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
    ShowWindow(window, SW_HIDE);
    UpdateWindow(window);

    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return static_cast<int>(msg.wParam);
}
