// What runs now, and the one worker that copies off the window's thread, so that the window's
// thread keeps answering the tray and the menu. The window's thread owns every window, box, menu
// and the tray icon; the worker touches none of them, nor anything of this file but the job it was
// handed, and tells the window only by PostMessage.
#pragma once
#include "backup/Backup.h"
#include "backup/Check.h"
#include "restore/Restore.h"

#include <windows.h>

// Posted by the worker, with its job in lParam, when it has done that job's part.
const UINT WorkDoneMessage = WM_APP + 1;
const UINT_PTR ProgressTimerId = 2;

enum WorkKind { kNoWork, kUserBackup, kAutomaticBackup, kRestoreDecision, kRestoring, kChecking };

// An operation's whole state, handed to the worker and back. end runs on the window's thread once
// the worker is done: it tells, and frees the job or hands it to the worker again.
struct Job {
    WorkKind kind;
    void (*end)(Job& job);
    bool aboutAutomatic;  // a restore of an automatic backup: automatic backups wait while it is asked
    BackupJob backup;
    RestoreJob restore;
    CheckJob check;
};

// The one value that the menu, the tooltip, the watch and Exit read; the window's thread alone
// reads and writes it.
struct WorkState {
    Job* job;                  // on the worker, from its start until its end is handled
    int waiting;               // calls that wait for the worker to end: nothing new starts meanwhile
    int askingAboutAutomatic;  // a restore of an automatic backup is chosen, decided or asked
    bool quitting;             // Exit, WM_CLOSE or the end of the session waits for the work
};
extern WorkState work;

// Null when no memory can be had.
Job* NewJob(WorkKind kind, void (*end)(Job& job));
void FreeJob(Job* job);
// The job is the worker's until its end is handled; the caller has shown the busy picture. A
// worker that cannot be started leaves the job to this thread.
void StartWork(Job* job);
WorkKind WorkRunning();  // kNoWork from the moment the worker's end is handled
// True while the worker copies, or while this thread waits for it: no other operation may start.
bool WorkBusy();
void StopBackingUp();  // a running backup or check is asked to stop; a restore always finishes
void OnWorkDone(LPARAM job);
// The tooltip's progress, a few times a second at most, once an operation has copied for a while.
void OnProgressTimer();
// Waits until the worker's job has ended and its end has been handled, dispatching the thread's
// messages meanwhile; StopAndAwaitWork asks a backup to stop first.
void AwaitWork();
void StopAndAwaitWork();

// What the menu and the tooltip show of the work, from its kind alone.
struct WorkMenu {
    const char* firstEntry;  // put first while the work runs, or null
    bool firstEnabled;       // it stops a backup; a restore's only says what runs
};
WorkMenu MenuOfWork(WorkKind kind);
// The progress: "Hollowkeep 0.2 - backing up: 1,204 of 20,004 files". False when the work shows
// none (nothing runs, a restore is being decided, nothing counted yet).
bool ComposeWorkTip(WorkKind kind, LONG done, LONG total, char* tip, size_t size);
