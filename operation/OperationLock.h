// One backup or restore at a time on the computer, whichever copy of the program and whichever
// user starts it: a named mutex that exists only while an operation holds it.
#pragma once
#include <windows.h>

extern const char kOperationLockName[];  // every copy takes this one, in every session

// Never waits: null, once the user has been told, when another copy holds the lock, or this one
// does (the caller waits for its own copying first).
HANDLE TakeOperationLock();
// The same without a word: null when another copy holds the lock.
HANDLE TryTakeOperationLock();
void ReleaseOperationLock(HANDLE lock);

// The name to give CreateMutexA: without its "Global\" or "Local\" where the system has no
// namespaces of names (Windows 9x, NT 4.0).
const char* KernelObjectName(const char* name);
