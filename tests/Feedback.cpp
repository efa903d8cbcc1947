/*
 * Puts recorders in place of the beep and message box pointers, so that a test can compare sounds
 * and boxes as one ordered list of strings. The record is static because the recorders are plain
 * callbacks with no fixture object. SetUp empties it before each test, and TearDown restores the
 * real functions and the directory.
 */
#include "Feedback.h"

#include "HostRegistry.h"
#include "backup/BackupSet.h"
#include "backup/OperationLock.h"
#include "host/HostSettings.h"

Events OperationTest::events;
std::string OperationTest::questionText;
std::function<int(const std::string&, UINT)> OperationTest::onBox;
bool OperationTest::probeLock = false;

// 36 is MB_YESNO (4) plus MB_ICONQUESTION (32).
const char kRestoreQuestionBox[] =
    "box 36 Hollowkeep 0.2|It is not recommended that you restore while Quorvane is running.\n"
    "Are you sure that you want to restore?";

const char kKeptFolderStart[] = "Before restore ";

std::string ErrorBox(const char* name)
{
    return std::string("box 16 Hollowkeep 0.2|Error copying file ") + name;
}

static DWORD WINAPI TakeAndEnd(LPVOID lock)
{
    // A zero timeout only probes: a mutex held elsewhere gives WAIT_TIMEOUT at once.
    return WaitForSingleObject(lock, 0);
}

DWORD TakeOnAnotherThread(HANDLE lock)
{
    HANDLE thread = CreateThread(nullptr, 0, TakeAndEnd, lock, 0, nullptr);
    WaitForSingleObject(thread, INFINITE);
    DWORD waited = WAIT_FAILED;
    GetExitCodeThread(thread, &waited);
    CloseHandle(thread);
    return waited;
}

static std::string LockSeenByAnotherCopy()
{
    // A mutex's owner can take it again, so the probe needs another thread to see it as held.
    HANDLE lock = CreateMutexA(nullptr, FALSE, KernelObjectName(kOperationLockName));
    DWORD waited = TakeOnAnotherThread(lock);
    CloseHandle(lock);
    return waited == WAIT_TIMEOUT ? " [held]" : " [free]";
}

void OperationTest::Record(const std::string& event)
{
    events.push_back(probeLock ? event + LockSeenByAnotherCopy() : event);
}

BOOL WINAPI OperationTest::RecordBeep(UINT type)
{
    Record("beep " + std::to_string(type));
    return TRUE;
}

int WINAPI OperationTest::RecordBox(HWND, LPCSTR text, LPCSTR caption, UINT type)
{
    std::string shown = text;
    if (type & MB_YESNO) {
        questionText = shown;
        // Without a blank line, find gives npos and the whole text stays.
        shown = shown.substr(0, shown.find("\n\n"));
    }
    Record("box " + std::to_string(type) + " " + caption + "|" + shown);
    // The event is already recorded when the callback runs.
    if (onBox)
        return onBox(text, type);
    return (type & MB_YESNO) ? IDYES : IDOK;
}

void OperationTest::SetUp()
{
    events.clear();
    questionText.clear();
    onBox = nullptr;
    probeLock = false;
    messageBeep = RecordBeep;
    messageBox = RecordBox;
    SetHostFolders(home.Path(), portraits.Path(), lineage.Path());
    ReadHostSettings();
    GetCurrentDirectoryA(MAX_PATH, previousDirectory);
    SetCurrentDirectoryA(cwd.Path().c_str());
}

void OperationTest::TearDown()
{
    // Windows does not remove a process's current directory, so it is left before the fixture's
    // folders are destroyed.
    SetCurrentDirectoryA(previousDirectory);
    DeleteHostKey();
    messageBeep = MessageBeep;
    messageBox = MessageBoxA;
}
