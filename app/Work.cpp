#include "Work.h"

#include "Format.h"
#include "Shell.h"
#include "TrayIcon.h"
#include "operation/Feedback.h"

#include <cstdlib>

WorkState work = {};

static const UINT kFirstProgressMilliseconds = 1000;  // a short operation shows no progress
static const UINT kProgressMilliseconds = 250;
static const char kStopBackingUpText[] = "Stop Backing Up";
static const char kRestoringText[] = "Restoring...";
static const char kCheckingText[] = "Checking...";
static const char kBackingUpTip[] = " - backing up: ";
static const char kRestoringTip[] = " - restoring: ";
static const char kCheckingTip[] = " - checking: ";
static const char kOfTip[] = " of ";
static const char kFilesTip[] = " files";

// The window's thread's own notes of the job on the worker.
static HANDLE workerThread = nullptr;    // while it runs, until its end is handled
static char tipBefore[TrayTipSize];      // what the tooltip said as the work began
static char tipShown[TrayTipSize];       // the progress shown, "" while none is
static LONG shownDone = -1;

Job* NewJob(WorkKind kind, void (*end)(Job& job))
{
    Job* job = static_cast<Job*>(std::calloc(1, sizeof(Job)));
    if (job) {
        job->kind = kind;
        job->end = end;
    }
    return job;
}

void FreeJob(Job* job)
{
    std::free(job);
}

static bool IsBackup(WorkKind kind)
{
    return kind == kUserBackup || kind == kAutomaticBackup;
}

static Tally& TallyOf(Job& job)
{
    if (job.kind == kChecking)
        return job.check.tally;
    return IsBackup(job.kind) ? job.backup.tally : job.restore.tally;
}

// What Stop and Exit end at once; a restore always finishes.
static bool Stoppable(WorkKind kind)
{
    return IsBackup(kind) || kind == kChecking;
}

// Each part binds its job's tally on the thread it runs on.
static void DoJob(Job& job)
{
    switch (job.kind) {
    case kUserBackup:
        CopyBackup(job.backup);
        break;
    case kAutomaticBackup:
        CopyQuietBackup(job.backup);
        break;
    case kRestoreDecision:
        DecideRestoreJob(job.restore);
        break;
    case kRestoring:
        CopyRestore(job.restore);
        break;
    case kChecking:
        RunCheck(job.check);
        break;
    case kNoWork:
        break;
    }
}

static DWORD WINAPI Worker(LPVOID param)
{
    Job* job = static_cast<Job*>(param);
    DoJob(*job);
    PostMessageA(mainWindow, WorkDoneMessage, 0, reinterpret_cast<LPARAM>(job));
    return 0;
}

void StartWork(Job* job)
{
    work.job = job;
    lstrcpynA(tipBefore, trayIcon->Tip(), sizeof tipBefore);
    tipShown[0] = '\0';
    shownDone = -1;
    SetTimer(mainWindow, ProgressTimerId, kFirstProgressMilliseconds, nullptr);
    DWORD id;
    workerThread = CreateThread(nullptr, 0, Worker, job, 0, &id);
    if (!workerThread)
        Worker(job);
}

WorkKind WorkRunning()
{
    return work.job ? work.job->kind : kNoWork;
}

bool WorkBusy()
{
    return work.job || work.waiting > 0;
}

void StopBackingUp()
{
    if (work.job && Stoppable(work.job->kind))
        AskToStop(TallyOf(*work.job));
}

// The worker has posted this as its last act: the wait for its return is a moment's. A message
// that names no job of ours (posted from elsewhere) is passed over.
void OnWorkDone(LPARAM param)
{
    Job* job = reinterpret_cast<Job*>(param);
    if (!job || job != work.job)
        return;
    if (workerThread) {
        WaitForSingleObject(workerThread, INFINITE);
        CloseHandle(workerThread);
        workerThread = nullptr;
    }
    work.job = nullptr;
    KillTimer(mainWindow, ProgressTimerId);
    if (tipShown[0])
        trayIcon->SetTip(tipBefore);
    job->end(*job);
    // The end's box may have let other work start, which now shows the busy picture.
    if (!work.job)
        trayIcon->SetIcon(IdleIcon);
}

WorkMenu MenuOfWork(WorkKind kind)
{
    WorkMenu menu = {nullptr, false};
    if (IsBackup(kind))
        menu = {kStopBackingUpText, true};
    else if (kind == kChecking)
        menu = {kCheckingText, false};
    else if (kind != kNoWork)
        menu = {kRestoringText, false};
    return menu;
}

bool ComposeWorkTip(WorkKind kind, LONG done, LONG total, char* tip, size_t size)
{
    if (total <= 0 || !(IsBackup(kind) || kind == kRestoring || kind == kChecking))
        return false;
    char doneText[GroupedCountSize], totalText[GroupedCountSize];
    FormatGroupedCount(static_cast<int>(done < total ? done : total), doneText);
    FormatGroupedCount(static_cast<int>(total), totalText);
    const char* doing = kind == kChecking ? kCheckingTip : IsBackup(kind) ? kBackingUpTip : kRestoringTip;
    ComposeText(tip, size, AppTitle, doing, doneText);
    AppendText(tip, size, kOfTip, totalText, kFilesTip);
    return true;
}

void OnProgressTimer()
{
    if (!work.job)
        return;
    SetTimer(mainWindow, ProgressTimerId, kProgressMilliseconds, nullptr);
    const Tally& tally = TallyOf(*work.job);
    LONG done = tally.done;
    char tip[TrayTipSize];
    if (done == shownDone || !ComposeWorkTip(work.job->kind, done, tally.total, tip, sizeof tip))
        return;
    shownDone = done;
    lstrcpynA(tipShown, tip, sizeof tipShown);
    trayIcon->SetTip(tipShown);
}

// A quit that arrives meanwhile waits for the work too, and is posted again after it.
void AwaitWork()
{
    ++work.waiting;
    bool quit = false;
    int quitCode = 0;
    while (work.job) {
        MsgWaitForMultipleObjects(workerThread ? 1 : 0, &workerThread, FALSE, INFINITE, QS_ALLINPUT);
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
    --work.waiting;
    if (quit)
        PostQuitMessage(quitCode);
}

void StopAndAwaitWork()
{
    StopBackingUp();
    AwaitWork();
}
