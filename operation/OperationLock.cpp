#include "OperationLock.h"

#include "Feedback.h"

#include <cstring>

// Mutexes, unlike file mappings, need no privilege to be made in the global namespace.
const char kOperationLockName[] = "Global\\Hollowkeep backing up or restoring";

static const char kLockHeldText[] =
    "Another Hollowkeep is backing up or restoring. Nothing was changed; try again when it has finished.";

static const DWORD kWindows9x = 0x80000000;  // GetVersion's high bit
static const BYTE kFirstVersionWithNamespaces = 5;  // Windows 2000

// Told by the version, not by CreateMutexA's error: NT 4.0 fails a name with a backslash (it has
// no such folder of names), but Windows 9x would take the prefix as part of a name of its one
// namespace, and a failure would have to be told apart from another user's refused access.
const char* KernelObjectName(const char* name)
{
    DWORD version = GetVersion();
    bool namespaces = !(version & kWindows9x) && LOBYTE(LOWORD(version)) >= kFirstVersionWithNamespaces;
    const char* prefixEnd = std::strchr(name, '\\');
    return namespaces || !prefixEnd ? name : prefixEnd + 1;
}

// The mutex is made for each operation and closed after it, so it exists only while some copy
// operates. Another user's copy makes it with a default security that refuses us access
// (ERROR_ACCESS_DENIED): that too means it is held. Any other failure counts as held as well,
// since working unguarded beside another copy is what the lock is for.
// A mutex is its owner thread's again at each wait: this keeps a second operation of this process
// out as well, whichever of its threads asks.
static HANDLE heldHere = nullptr;

HANDLE TryTakeOperationLock()
{
    if (heldHere)
        return nullptr;
    HANDLE lock = CreateMutexA(nullptr, FALSE, KernelObjectName(kOperationLockName));
    if (!lock)
        return nullptr;
    // Abandoned: its holder was killed. The lock is ours, and the recovery of what that holder
    // left half placed runs as after any interruption.
    DWORD waited = WaitForSingleObject(lock, 0);
    if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED)
        return heldHere = lock;
    CloseHandle(lock);
    return nullptr;
}

HANDLE TakeOperationLock()
{
    HANDLE lock = TryTakeOperationLock();
    if (!lock) {
        // The caller's in-progress flag covers whatever this box's message loop dispatches.
        ShowStop(kLockHeldText);
    }
    return lock;
}

void ReleaseOperationLock(HANDLE lock)
{
    heldHere = nullptr;
    ReleaseMutex(lock);
    CloseHandle(lock);
}
