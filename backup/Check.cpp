#include "Check.h"

#include "Backup.h"
#include "fileops/PathBuffer.h"
#include "fileops/Progress.h"
#include "operation/Feedback.h"
#include "operation/OperationLock.h"

#include <cstring>

// The lock keeps a backup or restore of another copy from changing a copy while it is read, and
// from rewriting a record that the check rewrites.
bool BeginCheck(CheckJob& job, const char* const folders[], int folderCount, bool copyAgain)
{
    job.folders = folders;
    job.folderCount = folderCount;
    job.copyAgain = copyAgain;
    job.lock = TakeOperationLock();
    if (!job.lock)
        return false;
    ResetTally(job.tally);
    std::memset(&job.count, 0, sizeof job.count);
    job.toCopyAgain = job.copiedAgain = 0;
    job.stopped = false;
    messageBeep(OperationSound);
    return true;
}

void RunCheck(CheckJob& job)
{
    BindTally(&job.tally);
    char folder[PathBufferSize], prefix[PathBufferSize];
    // By its full path, as the box names what it found.
    for (int i = 0; i < job.folderCount && !StopAsked(); ++i) {
        DWORD length = GetFullPathNameA(job.folders[i], sizeof folder, folder, nullptr);
        if (length == 0 || length >= sizeof folder || !ComposePath(prefix, folder, "\\"))
            continue;
        if (job.copyAgain) {
            job.copiedAgain += CopyDamagedAgain(prefix);
        } else {
            CheckBackupFolder(prefix, job.count);
            job.toCopyAgain += CountDamagedToCopyAgain(prefix);
        }
    }
    job.stopped = StopAsked();
    BindTally(nullptr);
}

void EndCheck(CheckJob& job)
{
    ReleaseOperationLock(job.lock);
    job.lock = nullptr;
    messageBeep(OperationSound);
}
