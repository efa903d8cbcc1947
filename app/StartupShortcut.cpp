#include "StartupShortcut.h"

#include "fileops/FolderName.h"
#include "fileops/PathBuffer.h"
#include "operation/Feedback.h"

#include <windows.h>
#include <ole2.h>
#include <shlobj.h>
#include <cstring>

static const char kShortcutName[] = "Hollowkeep.lnk";
static const char kMakeFailedText[] = "Hollowkeep could not put its shortcut into your Startup folder: ";
static const char kRemoveFailedText[] = "Hollowkeep could not remove its shortcut from your Startup folder: ";
static const char kNoStartupFolderText[] = "Windows names no Startup folder for you";
static const char kNoShellLinkText[] = "this Windows cannot make shortcuts";
static const char kFolderDeniedText[] = "the folder cannot be written to";
static const char kShortcutDeniedText[] = "the shortcut cannot be deleted";
static const char kErrorText[] = "error ";
static const char kNoFolderText[] = "no folder";
static const char kQuestionStart[] = "Your Startup folder already holds a shortcut Hollowkeep.lnk, which starts\n";
static const char kQuestionUnreadable[] =
    "Your Startup folder already holds a shortcut Hollowkeep.lnk, which cannot be read.";
static const char kQuestionIn[] = "\nin ";
static const char kQuestionReplace[] = ".\n\nReplace it with one that starts this Hollowkeep,\n";
static const char kQuestionEnd[] = "?";
static const size_t kReasonSize = 64;

static bool asking = false;  // the question is open, and the menu still works meanwhile
// The shell's published ids, named here: the uuid library would bring some 40 KiB of others along.
static const GUID kShellLinkClass = {0x00021401, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
static const GUID kShellLinkAInterface = {0x000214EE, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
static const GUID kPersistFileInterface = {0x0000010B, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// Where a shortcut points: the program it starts and the folder it starts it in.
struct Place {
    char target[PathBufferSize];
    char folder[PathBufferSize];
};

enum Found { kNoShortcut, kOurShortcut, kOtherShortcut };

// The shell's objects need COM; the chooser initialises it the same way, so calls nest.
struct ComSession {
    bool started = SUCCEEDED(OleInitialize(nullptr));
    ~ComSession()
    {
        if (started)
            OleUninitialize();
    }
};

// The shell's own link object and its file side, or both null.
struct ShellLink {
    IShellLinkA* link = nullptr;
    IPersistFile* file = nullptr;
    ShellLink()
    {
        if (SUCCEEDED(CoCreateInstance(kShellLinkClass, nullptr, CLSCTX_INPROC_SERVER, kShellLinkAInterface,
                                       reinterpret_cast<void**>(&link))) &&
            FAILED(link->QueryInterface(kPersistFileInterface, reinterpret_cast<void**>(&file))))
            file = nullptr;
    }
    ~ShellLink()
    {
        if (file)
            file->Release();
        if (link)
            link->Release();
    }
};

// SHGetSpecialFolderPathA needs a later shell than Windows 95's and NT 4.0's; the id list does not.
static bool ComposeShortcutPath(char path[PathBufferSize])
{
    LPITEMIDLIST startup = nullptr;
    char folder[PathBufferSize];
    bool named = SUCCEEDED(SHGetSpecialFolderLocation(nullptr, CSIDL_STARTUP, &startup)) &&
                 SHGetPathFromIDListA(startup, folder);
    if (startup)
        CoTaskMemFree(startup);
    return named && ComposePath(path, folder, "\\", kShortcutName);
}

static bool FindThisPlace(Place& place)
{
    DWORD length = GetModuleFileNameA(nullptr, place.target, PathBufferSize);
    DWORD folderLength = GetCurrentDirectoryA(PathBufferSize, place.folder);
    return length > 0 && length < PathBufferSize && folderLength > 0 && folderLength < PathBufferSize;
}

static bool WidenPath(const char* path, WCHAR wide[PathBufferSize])
{
    return MultiByteToWideChar(CP_ACP, 0, path, -1, wide, PathBufferSize) > 0;
}

// A file's path is compared as its folder, the way the file system names folders, and its name.
static bool SameFile(const char* a, const char* b)
{
    const char* nameA = std::strrchr(a, '\\');
    const char* nameB = std::strrchr(b, '\\');
    char folderA[PathBufferSize];
    char folderB[PathBufferSize];
    if (!nameA || !nameB || !ComposePath(folderA, a, "") || !ComposePath(folderB, b, ""))
        return false;
    folderA[nameA - a + 1] = '\0';
    folderB[nameB - b + 1] = '\0';
    return lstrcmpiA(nameA, nameB) == 0 && FolderIsWithin(folderA, folderB) && FolderIsWithin(folderB, folderA);
}

static bool SamePlace(const Place& a, const Place& b)
{
    return SameFile(a.target, b.target) && FolderIsWithin(a.folder, b.folder) && FolderIsWithin(b.folder, a.folder);
}

// A shortcut that cannot be read counts as pointing elsewhere, with an empty place.
static Found ReadShortcut(const char* path, Place& place)
{
    place.target[0] = place.folder[0] = '\0';
    if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES)
        return kNoShortcut;
    ComSession com;
    ShellLink shortcut;
    WCHAR widePath[PathBufferSize];
    if (!shortcut.file || !WidenPath(path, widePath) || FAILED(shortcut.file->Load(widePath, STGM_READ)) ||
        shortcut.link->GetPath(place.target, PathBufferSize, nullptr, 0) != S_OK ||
        FAILED(shortcut.link->GetWorkingDirectory(place.folder, PathBufferSize)))
        place.target[0] = place.folder[0] = '\0';
    Place here;
    return place.target[0] && FindThisPlace(here) && SamePlace(place, here) ? kOurShortcut : kOtherShortcut;
}

// The shell's errors of a file carry the system's code in their low word.
static DWORD ErrorOf(HRESULT result)
{
    return static_cast<DWORD>(HRESULT_CODE(result));
}

static DWORD WriteShortcut(const char* path)
{
    Place here;
    if (!FindThisPlace(here))
        return ERROR_FILENAME_EXCED_RANGE;
    ComSession com;
    ShellLink shortcut;
    WCHAR widePath[PathBufferSize];
    if (!shortcut.file)
        return ERROR_CALL_NOT_IMPLEMENTED;
    HRESULT result = shortcut.link->SetPath(here.target);
    if (SUCCEEDED(result))
        result = shortcut.link->SetWorkingDirectory(here.folder);
    if (SUCCEEDED(result))
        result = WidenPath(path, widePath) ? shortcut.file->Save(widePath, TRUE) : E_INVALIDARG;
    return SUCCEEDED(result) ? ERROR_SUCCESS : ErrorOf(result);
}

// Wine reports success for a delete that the file system refused, and the file stays: what counts
// is that it is gone, whoever removed it.
static DWORD RemoveShortcut(const char* path)
{
    if (!DeleteFileA(path) && GetLastError() != ERROR_FILE_NOT_FOUND)
        return GetLastError();
    return GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

static void ComposeReason(DWORD error, const char* deniedText, char reason[kReasonSize])
{
    const char* text = nullptr;
    switch (error) {
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
        text = deniedText;
        break;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        text = "the folder is not there";
        break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        text = "the disk is full";
        break;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        text = "the shortcut is in use";
        break;
    case ERROR_CALL_NOT_IMPLEMENTED:
        text = kNoShellLinkText;
        break;
    }
    char code[CountTextSize];
    FormatCount(static_cast<int>(error), code);
    ComposeText(reason, kReasonSize, text ? text : kErrorText, text ? "" : code);
}

// The stop sound and one box: what failed, why, and the shortcut's path when there is one.
static void ReportFailure(const char* what, const char* reason, const char* path)
{
    char text[sizeof kRemoveFailedText + kReasonSize + PathBufferSize + 2];
    ComposeText(text, sizeof text, what, reason, path[0] ? ".\n" : ".");
    AppendText(text, sizeof text, path);
    ShowStop(text);
}

static void ReportError(bool removing, DWORD error, const char* path)
{
    char reason[kReasonSize];
    ComposeReason(error, removing ? kShortcutDeniedText : kFolderDeniedText, reason);
    ReportFailure(removing ? kRemoveFailedText : kMakeFailedText, reason, path);
}

static bool ReplaceAllowed(const Place& found)
{
    Place here;
    if (!FindThisPlace(here))
        return false;
    char question[sizeof kQuestionStart + sizeof kQuestionReplace + 4 * PathBufferSize + 64];
    if (found.target[0]) {
        ComposeText(question, sizeof question, kQuestionStart, found.target, kQuestionIn);
        AppendText(question, sizeof question, found.folder[0] ? found.folder : kNoFolderText, kQuestionReplace);
    } else
        ComposeText(question, sizeof question, kQuestionUnreadable, kQuestionReplace + 1);
    AppendText(question, sizeof question, here.target, kQuestionIn, here.folder);
    AppendText(question, sizeof question, kQuestionEnd);
    asking = true;
    bool yes = messageBox(GetActiveWindow(), question, AppTitle, MB_YESNO | MB_ICONQUESTION) == IDYES;
    asking = false;
    return yes;
}

bool StartsWithWindows()
{
    char path[PathBufferSize];
    Place found;
    return ComposeShortcutPath(path) && ReadShortcut(path, found) == kOurShortcut;
}

// The question runs its own message loop, in which the menu can be opened and the entry chosen
// again: that choice does nothing until the question is answered.
void ToggleStartWithWindows()
{
    char path[PathBufferSize];
    if (asking)
        return;
    if (!ComposeShortcutPath(path)) {
        ReportFailure(kMakeFailedText, kNoStartupFolderText, "");
        return;
    }
    Place place;
    Found found = ReadShortcut(path, place);
    if (found == kOtherShortcut && !ReplaceAllowed(place))
        return;
    bool removing = found == kOurShortcut;
    DWORD error = removing ? RemoveShortcut(path) : WriteShortcut(path);
    if (error != ERROR_SUCCESS)
        ReportError(removing, error, path);
}
