// Entry point: a hidden window that owns the tray icon, and the message loop that serves it.
#include "MainWindow.h"
#include "Resource.h"
#include "operation/Feedback.h"
#include "operation/OperationLock.h"

static const char kWindowName[] = "Hollowkeep";
static const char kInstanceMutexName[] = "Local\\Hollowkeep running";
static const char kAlreadyRunningText[] =
    "Hollowkeep is already running. Its icon is in the notification area, by the clock "
    "(perhaps behind the arrow there).";

static HANDLE instanceMutex = nullptr;  // held until the process ends: while it exists, a second start ends

// Another copy in this session made the mutex; one started there by another user made it with a
// security that refuses us access.
static bool AlreadyRunning()
{
    instanceMutex = CreateMutexA(nullptr, FALSE, KernelObjectName(kInstanceMutexName));
    DWORD error = GetLastError();
    return instanceMutex ? error == ERROR_ALREADY_EXISTS : error == ERROR_ACCESS_DENIED;
}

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
    // One icon per session: a second one, alike but of another copy, would only confuse.
    if (AlreadyRunning()) {
        MessageBoxA(nullptr, kAlreadyRunningText, AppTitle, MB_ICONINFORMATION);
        return 0;
    }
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
