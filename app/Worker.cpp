#include "Worker.h"

#include "MainWindow.h"
#include "fileops/PathBuffer.h"
#include "fileops/Progress.h"
#include "operation/Feedback.h"

#include <cstring>

static const UINT kFirstProgressMilliseconds = 1000;  // a short operation shows no progress
static const UINT kProgressMilliseconds = 250;
static const char kBackingUpTip[] = " - backing up: ";
static const char kRestoringTip[] = " - restoring: ";
static const char kOfTip[] = " of ";
static const char kFilesTip[] = " files";
static const size_t kGroupedSize = 16;  // an int's digits with their separators

// All set by the window's thread; the worker reads copyStep and doneWindow, set before it starts.
static HANDLE worker = nullptr;       // the thread while it runs, until its end is handled
static WorkKind running = kNoWork;    // what copies
static HWND doneWindow = nullptr;     // where the worker posts WorkDoneMessage
static void (*copyStep)() = nullptr;  // the operation's copying
static void (*endStep)() = nullptr;   // its telling, on the window's thread
static TrayIcon* icon = nullptr;
static char tipBefore[TrayTipSize];      // what the tooltip said as the operation began
static char tipShown[TrayTipSize];       // the progress shown, "" while none is
static LONG shownDone = -1;
static int awaiting = 0;              // AwaitWork runs: nothing new may start meanwhile

static DWORD WINAPI Work(LPVOID)
{
    copyStep();
    PostMessageA(doneWindow, WorkDoneMessage, 0, 0);
    return 0;
}

void StartWork(HWND window, TrayIcon& trayIcon, WorkKind kind, void (*copy)(), void (*end)())
{
    running = kind;
    doneWindow = window;
    copyStep = copy;
    endStep = end;
    icon = &trayIcon;
    lstrcpynA(tipBefore, trayIcon.Tip(), sizeof tipBefore);
    tipShown[0] = '\0';
    shownDone = -1;
    SetTimer(window, ProgressTimerId, kFirstProgressMilliseconds, nullptr);
    DWORD id;
    worker = CreateThread(nullptr, 0, Work, nullptr, 0, &id);
    if (!worker)
        Work(nullptr);
}

WorkKind WorkRunning()
{
    return running;
}

bool WorkBusy()
{
    return running != kNoWork || awaiting > 0;
}

// The worker has posted this as its last act: the wait for its return is a moment's.
void OnWorkDone()
{
    if (running == kNoWork)
        return;
    if (worker) {
        WaitForSingleObject(worker, INFINITE);
        CloseHandle(worker);
        worker = nullptr;
    }
    running = kNoWork;
    KillTimer(doneWindow, ProgressTimerId);
    if (tipShown[0])
        icon->SetTip(tipBefore);
    endStep();
    // The end's box may have let another operation start, which now shows the busy picture.
    if (running == kNoWork)
        icon->SetIcon(IdleIcon);
}

// 20004 as "20,004".
static void FormatGrouped(LONG count, char text[kGroupedSize])
{
    char digits[CountTextSize];
    FormatCount(static_cast<int>(count), digits);
    int length = static_cast<int>(std::strlen(digits));
    int at = 0;
    for (int i = 0; i < length; ++i) {
        if (i > 0 && (length - i) % 3 == 0)
            text[at++] = ',';
        text[at++] = digits[i];
    }
    text[at] = '\0';
}

void OnProgressTimer()
{
    if (running == kNoWork)
        return;
    SetTimer(doneWindow, ProgressTimerId, kProgressMilliseconds, nullptr);
    LONG done = FilesDone();
    LONG total = FilesToGo();
    if (done == shownDone || total == 0)
        return;
    shownDone = done;
    char doneText[kGroupedSize], totalText[kGroupedSize];
    FormatGrouped(done < total ? done : total, doneText);
    FormatGrouped(total, totalText);
    ComposeText(tipShown, sizeof tipShown, AppTitle, running == kBackingUp ? kBackingUpTip : kRestoringTip, doneText);
    AppendText(tipShown, sizeof tipShown, kOfTip, totalText, kFilesTip);
    icon->SetTip(tipShown);
}

// A quit that arrives meanwhile waits for the copying too, and is posted again after it.
void AwaitWork()
{
    ++awaiting;
    bool quit = false;
    int quitCode = 0;
    while (running != kNoWork) {
        MsgWaitForMultipleObjects(worker ? 1 : 0, &worker, FALSE, INFINITE, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                quit = true;
                quitCode = static_cast<int>(msg.wParam);
                continue;
            }
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    --awaiting;
    if (quit)
        PostQuitMessage(quitCode);
}

void StopAndAwaitWork()
{
    if (running == kBackingUp)
        AskToStop();
    AwaitWork();
}
