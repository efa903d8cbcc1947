// The one worker: an operation's copying on a thread of its own, so that the window's thread keeps
// answering the tray and the menu. The window's thread owns every window, box, menu and the tray
// icon; the worker touches none of them and tells the window only by PostMessage. What both
// threads see while it copies is in fileops/Progress.h.
#pragma once
#include "TrayIcon.h"

#include <windows.h>

// Posted by the worker when its copying has ended; its handler's return is the operation's end.
const UINT WorkDoneMessage = WM_APP + 1;
const UINT_PTR ProgressTimerId = 2;

enum WorkKind { kNoWork, kBackingUp, kRestoring };

// After the operation has asked (on the window's thread), copy runs on the worker; once it has
// returned, the window's WorkDoneMessage handler (OnWorkDone) runs end, which tells, and puts the
// icon and the tooltip back. A worker that cannot be started leaves the copy to this thread.
void StartWork(HWND window, TrayIcon& trayIcon, WorkKind kind, void (*copy)(), void (*end)());
// What copies now: kNoWork from the moment the copying's end is handled.
WorkKind WorkRunning();
// True while an operation copies, or while the window's thread waits for one to end: no other
// operation may start then.
bool WorkBusy();
void OnWorkDone();
// The tooltip's progress, a few times a second at most, once an operation has copied for a while.
void OnProgressTimer();
// Waits until the running copying has ended and its end has been handled, dispatching the
// thread's messages meanwhile; a backup is asked to stop first, a restore finishes.
void StopAndAwaitWork();
void AwaitWork();
