// Quick restore: a backup folder's copies back into the host's folders, after the user agrees.
#pragma once
#include "RestorePlan.h"
#include "RestoreQuestion.h"
#include "fileops/PathBuffer.h"
#include "fileops/Tally.h"
#include "host/HostFiles.h"

#include <windows.h>

extern int restoreInProgress;  // from the start of a restore until its last box has closed

// What the decision read, so that the copying can tell whether it still holds: the times of the
// folders it walked (a name added, removed or renamed in one changes it) and the host's core set,
// which every save of the host writes.
struct RestoreWitness {
    FILETIME folderTimes[8];
    CoreSetStamp hostCoreSet;
};

// What became of the copying after a Yes.
struct RestoreOutcome {
    const char* failedCoreFile;  // or null
    bool nothingRestored;        // the keeping failed, so nothing changed
    bool refused;                // the chain is broken: nothing changed
    ChainBreak broken;
    int damagedCount;            // copies it would bring back whose checksums fail: nothing changed
    char damagedName[PathBufferSize];    // the first of them
    char damagedFolder[PathBufferSize];  // where it lies
};

// One restore's state from the choice of its folder to its end: what the window's thread hands to
// the worker, once to decide and once to copy, and gets back each time.
struct RestoreJob {
    char folder[PathBufferSize];
    Tally tally;
    // The decision, made before the question and used after the Yes while its witness holds.
    RestorePlan plan;
    const char* decisionStop;  // the core file that stops the restore, or null
    bool decisionKept;         // plan holds a decision that the copying may use
    RestoreWitness witness;
    BackupFinding finding;
    char question[RestoreQuestionSize];
    // The copying.
    char* buffers[WorkBufferCount];
    bool buffersTaken;
    HANDLE lock;
    RestoreOutcome outcome;
    bool decidedAgain;  // the copying found the folders changed since the question
};

void RestoreFromFolder(const char* folder);
// The same in parts, for a caller that decides and copies on a thread of its own. On the window's
// thread, StartRestore: false while another restore runs. On any thread, DecideRestoreJob: what the
// restore would change, and the question, without a box. On the window's thread, AskToRestore:
// tells a folder without a whole backup, or asks; true on Yes. Then, once this program's own
// copying has ended, BeginRestore: the lock (its box when held) and the start sound. On any thread,
// CopyRestore: no box, sound or window; a restore is never stopped. On the window's thread,
// EndRestore: the lock released, the one box, the end sound. AskToRestore and BeginRestore end the
// restore themselves when they return false.
bool StartRestore(RestoreJob& job, const char* folder);
void DecideRestoreJob(RestoreJob& job);
bool AskToRestore(RestoreJob& job);
bool BeginRestore(RestoreJob& job);
void CopyRestore(RestoreJob& job);
void EndRestore(RestoreJob& job);
// A restore that was asked but will not be begun (the program quits): its end sound, and it is over.
void DropRestore(RestoreJob& job);
