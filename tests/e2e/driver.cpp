// Drives a running hollowkeep.exe from outside, the way the shell and a user's clicks reach it:
// one step per run, so that the runner can look at the trace and the disk between steps.
//
//   driver window                  wait for the program's window; print its title and visibility
//   driver icon <id>               say whether the shell holds an icon of that id for the window
//   driver tray <mouse message>    post the tray callback message, as the shell does
//   driver command <id> [<code>]   post WM_COMMAND with a notification code in the high word
//   driver close                   post WM_CLOSE
//   driver taskbar-created         post "TaskbarCreated", as a restarted shell does
//   driver end-session             post WM_QUERYENDSESSION, as Windows sends it before a logoff
//   driver boxes <count>           wait until the program has that many message boxes open; print them
//   driver press <OK|Yes|No>       click that button in the program's box that accepts input
//   driver show-icons <ico>...     own tray icon showing each file in turn, the next one after each
//                                  line read from stdin: reference pictures of the notification area
//   driver hold <path>...          open each file with share mode 0, print "held <count>", and keep
//                                  them open until stdin closes: files another program has locked
//   driver lock <name>             take the named mutex without waiting, print "locked" (or "busy"
//                                  and fail), and hold it until stdin closes: another copy operating
//   driver boxes <count> elsewhere  the same as boxes, and press, for the boxes captioned as the
//   driver press <button> elsewhere program's in any process but the one of its window: a second start
//   driver chooser                 wait for the program's folder chooser; print its line of text,
//                                  whether OK is enabled, the selected item, whether "Make New
//                                  Folder" shows, and how many are open
//   driver select <item>...        in the chooser's tree, open each item in turn from the top and
//                                  select the last one ("Desktop" "My Computer" "(Z:)" ...)
//   driver chooser-press <OK|Cancel>  click that button of the chooser
//   driver chooser-closed          wait until no chooser of the program is open
//   driver startup-folder          print the user's Startup folder, as the shell names it
//   driver make-shortcut <lnk> <target> <folder>  make a shortcut as Explorer does, by the shell's
//                                  link object: one that starts target in folder
#include <windows.h>
#include <commctrl.h>
#include <ole2.h>
#include <shellapi.h>
#include <shlobj.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char kProgramClass[] = "Hollowkeep 0.2";
const char kBoxClass[] = "#32770";
const char kBoxCaption[] = "Hollowkeep 0.2";
const char kTrayMessageName[] = "Hollowkeep";
const char kTaskbarCreatedName[] = "TaskbarCreated";
const char kReferenceClass[] = "Hollowkeep e2e reference icons";
const UINT kProgramIconId = 16838;
const UINT kReferenceIconId = 1;
const int kBoxTextId = 0xFFFF;  // the static control that holds a message box's text
const DWORD kTimeoutMs = 10000;
const DWORD kPollMs = 20;
const int kTextSize = 1024;
const int kMaxBoxes = 8;
const int kIconSize = 32;
const int kMaxHeld = 8;

enum ExitCode { kDone = 0, kNotFound = 2, kTimedOut = 3, kUsage = 64 };

struct Button {
    int id;
    const char* name;
};
const Button kButtons[] = {{IDOK, "OK"},         {IDCANCEL, "Cancel"}, {IDABORT, "Abort"}, {IDRETRY, "Retry"},
                           {IDIGNORE, "Ignore"}, {IDYES, "Yes"},       {IDNO, "No"}};

int Fail(ExitCode code, const char* what)
{
    std::fprintf(stderr, "driver: %s\n", what);
    return code;
}

HWND FindProgramWindow()
{
    return FindWindowExA(nullptr, nullptr, kProgramClass, nullptr);
}

int CountProgramWindows()
{
    int count = 0;
    for (HWND w = FindProgramWindow(); w; w = FindWindowExA(nullptr, w, kProgramClass, nullptr))
        ++count;
    return count;
}

// The program's window once it exists and the program has finished starting (the shell's first
// notifications may arrive inside NIM_ADD, so nothing is posted before it waits for input).
HWND AwaitProgramWindow()
{
    HWND window = nullptr;
    for (DWORD waited = 0; !(window = FindProgramWindow()) && waited < kTimeoutMs; waited += kPollMs)
        Sleep(kPollMs);
    if (!window)
        return nullptr;
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | SYNCHRONIZE, FALSE, pid);
    if (process) {
        WaitForInputIdle(process, kTimeoutMs);
        CloseHandle(process);
    }
    return window;
}

DWORD ProcessOf(HWND window)
{
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    return pid;
}

// A box's text with its line breaks written as \n, so that it prints on one line.
void PrintEscaped(const char* text)
{
    for (const char* c = text; *c; ++c) {
        if (*c == '\n')
            std::fputs("\\n", stdout);
        else if (*c != '\r')
            std::fputc(*c, stdout);
    }
}

bool ButtonShown(HWND box, int id)
{
    HWND button = GetDlgItem(box, id);
    return button && IsWindowVisible(button);
}

struct BoxSearch {
    DWORD pid;
    bool elsewhere;  // the boxes of every other process instead of pid's
    HWND found[kMaxBoxes];
    int count;
};

BOOL CALLBACK CollectBox(HWND window, LPARAM param)
{
    BoxSearch& search = *reinterpret_cast<BoxSearch*>(param);
    char className[kTextSize];
    char caption[kTextSize];
    if ((ProcessOf(window) == search.pid) == search.elsewhere || !GetClassNameA(window, className, kTextSize) ||
        std::strcmp(className, kBoxClass) != 0)
        return TRUE;
    GetWindowTextA(window, caption, kTextSize);
    if (std::strcmp(caption, kBoxCaption) == 0 && IsWindowVisible(window) && search.count < kMaxBoxes)
        search.found[search.count++] = window;
    return TRUE;
}

BoxSearch FindBoxes(HWND program, bool elsewhere)
{
    BoxSearch search = {ProcessOf(program), elsewhere, {}, 0};
    EnumWindows(CollectBox, reinterpret_cast<LPARAM>(&search));
    return search;
}

// One line per box: box "<text>" <buttons>
void PrintBox(HWND box)
{
    char text[kTextSize] = "";
    GetWindowTextA(GetDlgItem(box, kBoxTextId), text, kTextSize);
    std::fputs("box \"", stdout);
    PrintEscaped(text);
    std::fputs("\"", stdout);
    for (const Button& button : kButtons) {
        if (ButtonShown(box, button.id))
            std::printf(" %s", button.name);
    }
    std::fputs("\n", stdout);
}

int AwaitBoxes(HWND program, int wanted, bool elsewhere)
{
    BoxSearch search = FindBoxes(program, elsewhere);
    for (DWORD waited = 0; search.count != wanted && waited < kTimeoutMs; waited += kPollMs) {
        Sleep(kPollMs);
        search = FindBoxes(program, elsewhere);
    }
    for (int i = 0; i < search.count; ++i)
        PrintBox(search.found[i]);
    return search.count == wanted ? kDone : Fail(kTimedOut, "the program's boxes did not come to that count");
}

const Button* ButtonNamed(const char* name)
{
    for (const Button& button : kButtons) {
        if (std::strcmp(button.name, name) == 0)
            return &button;
    }
    return nullptr;
}

// A box under another one is disabled; the one that takes input is where the user would click.
int PressButton(HWND program, const char* name, bool elsewhere)
{
    const Button* button = ButtonNamed(name);
    if (!button)
        return Fail(kUsage, "no such button name");
    BoxSearch search = FindBoxes(program, elsewhere);
    for (int i = 0; i < search.count; ++i) {
        HWND box = search.found[i];
        if (IsWindowEnabled(box) && ButtonShown(box, button->id)) {
            PostMessageA(GetDlgItem(box, button->id), BM_CLICK, 0, 0);
            return kDone;
        }
    }
    return Fail(kNotFound, "no box of the program offers that button");
}

// The shell accepts a change of nothing only for an icon it holds: this asks about the icon
// without changing it.
int PrintIconHeld(HWND program, UINT id)
{
    NOTIFYICONDATAA record = {};
    record.cbSize = NOTIFYICONDATAA_V1_SIZE;
    record.hWnd = program;
    record.uID = id;
    std::printf("icon %u %s\n", id, Shell_NotifyIconA(NIM_MODIFY, &record) ? "held" : "not held");
    return kDone;
}

int PrintWindow(HWND window)
{
    char title[kTextSize] = "";
    GetWindowTextA(window, title, kTextSize);
    std::printf("window \"%s\" visible %d count %d\n", title, IsWindowVisible(window) ? 1 : 0, CountProgramWindows());
    return kDone;
}

UINT ParseNumber(const char* text)
{
    return static_cast<UINT>(std::strtoul(text, nullptr, 0));
}

int Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return PostMessageA(window, message, wParam, lParam) ? kDone : Fail(kNotFound, "the post failed");
}

NOTIFYICONDATAA ReferenceIconRecord(HWND window)
{
    NOTIFYICONDATAA record = {};
    record.cbSize = NOTIFYICONDATAA_V1_SIZE;
    record.hWnd = window;
    record.uID = kReferenceIconId;
    record.uFlags = NIF_ICON;
    return record;
}

// The shell draws these exactly as it draws the program's own pictures, so a crop of each is a
// reference that needs no guess about how the shell scales an icon down.
int ShowIcons(int count, char** files)
{
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = kReferenceClass;
    RegisterClassA(&windowClass);
    HWND window = CreateWindowExA(0, kReferenceClass, kReferenceClass, 0, 0, 0, 0, 0, nullptr, nullptr,
                                  windowClass.hInstance, nullptr);
    if (!window)
        return Fail(kNotFound, "no window for the reference icons");

    NOTIFYICONDATAA record = ReferenceIconRecord(window);
    DWORD operation = NIM_ADD;
    char line[kTextSize];
    for (int i = 0; i < count; ++i) {
        record.hIcon = static_cast<HICON>(LoadImageA(nullptr, files[i], IMAGE_ICON, kIconSize, kIconSize, LR_LOADFROMFILE));
        if (!record.hIcon)
            return Fail(kNotFound, "an icon file could not be loaded");
        Shell_NotifyIconA(operation, &record);
        operation = NIM_MODIFY;
        std::printf("shown %s\n", files[i]);
        std::fflush(stdout);
        if (!std::fgets(line, sizeof line, stdin))
            break;
    }
    Shell_NotifyIconA(NIM_DELETE, &record);
    DestroyWindow(window);
    return kDone;
}

// Share mode 0 is the strongest lock a Windows program meets: no other open, copy, rename over or
// delete of the file succeeds while it is held.
int HoldFiles(int count, char** paths)
{
    if (count < 1 || count > kMaxHeld)
        return Fail(kUsage, "hold takes 1 to 8 paths");
    HANDLE held[kMaxHeld];
    for (int i = 0; i < count; ++i) {
        held[i] = CreateFileA(paths[i], GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (held[i] == INVALID_HANDLE_VALUE) {
            while (i-- > 0)
                CloseHandle(held[i]);
            return Fail(kNotFound, "a file to hold could not be opened");
        }
    }
    std::printf("held %d\n", count);
    std::fflush(stdout);
    char line[kTextSize];
    while (std::fgets(line, sizeof line, stdin)) {
    }
    for (int i = 0; i < count; ++i)
        CloseHandle(held[i]);
    return kDone;
}

// Taken as the program takes its lock, so that the program meets it as it would meet another copy.
int HoldLock(const char* name)
{
    HANDLE lock = CreateMutexA(nullptr, FALSE, name);
    DWORD waited = lock ? WaitForSingleObject(lock, 0) : WAIT_FAILED;
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
        std::printf("busy\n");
        return Fail(kNotFound, "the lock could not be taken");
    }
    std::printf("locked\n");
    std::fflush(stdout);
    char line[kTextSize];
    while (std::fgets(line, sizeof line, stdin)) {
    }
    ReleaseMutex(lock);
    CloseHandle(lock);
    return kDone;
}

bool Elsewhere(int argc, char** argv)
{
    return argc == 4 && std::strcmp(argv[3], "elsewhere") == 0;
}

// The folder chooser: its dialog, its line of text and its tree, read and walked from outside.
const char kChooserCaption[] = "Browse for Folder";
const char kTreeClass[] = "SysTreeView32";
const char kStaticClass[] = "Static";

struct WindowSearch {
    DWORD pid;
    const char* className;
    const char* caption;  // null: any caption
    HWND found;           // the first one
    int count;
};

bool IsSought(HWND window, const WindowSearch& search)
{
    char className[kTextSize];
    char caption[kTextSize];
    if (!GetClassNameA(window, className, kTextSize) || std::strcmp(className, search.className) != 0)
        return false;
    GetWindowTextA(window, caption, kTextSize);
    return !search.caption || std::strcmp(caption, search.caption) == 0;
}

BOOL CALLBACK SeekWindow(HWND window, LPARAM param)
{
    WindowSearch& search = *reinterpret_cast<WindowSearch*>(param);
    if ((search.pid && ProcessOf(window) != search.pid) || !IsWindowVisible(window) || !IsSought(window, search))
        return TRUE;
    if (!search.count++)
        search.found = window;
    return TRUE;
}

WindowSearch FindChoosers(HWND program)
{
    WindowSearch search = {ProcessOf(program), kBoxClass, kChooserCaption, nullptr, 0};
    EnumWindows(SeekWindow, reinterpret_cast<LPARAM>(&search));
    return search;
}

HWND FindChooser(HWND program)
{
    return FindChoosers(program).found;
}

HWND FindChild(HWND dialog, const char* className)
{
    WindowSearch search = {0, className, nullptr, nullptr, 0};
    EnumChildWindows(dialog, SeekWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND AwaitChooser(HWND program)
{
    HWND chooser = FindChooser(program);
    for (DWORD waited = 0; !chooser && waited < kTimeoutMs; waited += kPollMs) {
        Sleep(kPollMs);
        chooser = FindChooser(program);
    }
    return chooser;
}


int AwaitChooserClosed(HWND program)
{
    for (DWORD waited = 0; FindChooser(program); waited += kPollMs) {
        if (waited >= kTimeoutMs)
            return Fail(kTimedOut, "the folder chooser stayed open");
        Sleep(kPollMs);
    }
    return kDone;
}

// Item texts live in the program's process: the record and its text go through a buffer there.
struct RemoteTree {
    HWND tree;
    HANDLE process;
    char* buffer;
};

// The buffer is null when the chooser, its tree or room in the program's process is missing.
RemoteTree OpenTree(HWND chooser)
{
    RemoteTree remote = {chooser ? FindChild(chooser, kTreeClass) : nullptr, nullptr, nullptr};
    const DWORD access = PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE;
    if (remote.tree)
        remote.process = OpenProcess(access, FALSE, ProcessOf(remote.tree));
    if (remote.process)
        remote.buffer = static_cast<char*>(
            VirtualAllocEx(remote.process, nullptr, sizeof(TVITEMA) + kTextSize, MEM_COMMIT, PAGE_READWRITE));
    return remote;
}

void CloseTree(RemoteTree& remote)
{
    if (remote.buffer)
        VirtualFreeEx(remote.process, remote.buffer, 0, MEM_RELEASE);
    if (remote.process)
        CloseHandle(remote.process);
}

bool ReadItemText(const RemoteTree& remote, HTREEITEM item, char* text)
{
    TVITEMA record = {};
    record.mask = TVIF_TEXT;
    record.hItem = item;
    record.pszText = remote.buffer + sizeof record;
    record.cchTextMax = kTextSize;
    SIZE_T moved = 0;
    text[0] = '\0';
    return WriteProcessMemory(remote.process, remote.buffer, &record, sizeof record, &moved) &&
           SendMessageA(remote.tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(remote.buffer)) &&
           ReadProcessMemory(remote.process, record.pszText, text, kTextSize, &moved);
}

HTREEITEM NextItem(HWND tree, HTREEITEM item, UINT relation)
{
    return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, relation, reinterpret_cast<LPARAM>(item)));
}

// The newer style's "Make New Folder", when the chooser shows it.
BOOL CALLBACK SeekNewFolderButton(HWND window, LPARAM found)
{
    char className[kTextSize] = "";
    char text[kTextSize] = "";
    GetClassNameA(window, className, kTextSize);
    GetWindowTextA(window, text, kTextSize);
    if (lstrcmpiA(className, "Button") == 0 && IsWindowVisible(window) && std::strstr(text, "New Folder"))
        *reinterpret_cast<bool*>(found) = true;
    return TRUE;
}

bool ShowsNewFolderButton(HWND chooser)
{
    bool found = false;
    EnumChildWindows(chooser, SeekNewFolderButton, reinterpret_cast<LPARAM>(&found));
    return found;
}

// The line of text above the tree is the chooser's first static control.
int PrintChooser(HWND program)
{
    HWND chooser = AwaitChooser(program);
    RemoteTree remote = OpenTree(chooser);
    if (!remote.buffer)
        return Fail(kTimedOut, "no folder chooser with a tree opened");
    char title[kTextSize] = "";
    char selected[kTextSize] = "";
    GetWindowTextA(FindChild(chooser, kStaticClass), title, kTextSize);
    ReadItemText(remote, NextItem(remote.tree, nullptr, TVGN_CARET), selected);
    CloseTree(remote);
    std::printf("chooser \"%s\" OK %s, selected \"%s\", new folder %s, count %d\n", title,
                IsWindowEnabled(GetDlgItem(chooser, IDOK)) ? "enabled" : "disabled", selected,
                ShowsNewFolderButton(chooser) ? "yes" : "no", FindChoosers(program).count);
    return kDone;
}

// A drive is shown with its letter in brackets after its label: "(Z:)" matches "Z:".
bool ItemMatches(const char* text, const char* step)
{
    char bracketed[kTextSize];
    std::snprintf(bracketed, sizeof bracketed, "(%s)", step);
    return lstrcmpiA(text, step) == 0 || std::strstr(text, bracketed);
}

HTREEITEM FindAmong(const RemoteTree& remote, HTREEITEM first, const char* step)
{
    char text[kTextSize];
    for (HTREEITEM item = first; item; item = NextItem(remote.tree, item, TVGN_NEXT)) {
        if (ReadItemText(remote, item, text) && ItemMatches(text, step))
            return item;
    }
    std::fprintf(stderr, "driver: no item \"%s\" among:", step);
    for (HTREEITEM item = first; item; item = NextItem(remote.tree, item, TVGN_NEXT)) {
        ReadItemText(remote, item, text);
        std::fprintf(stderr, " \"%s\"", text);
    }
    std::fputs("\n", stderr);
    return nullptr;
}

// From the tree's top, each step names an item among the children of the one before, which is
// expanded to show them, as a user opens folder after folder; the last one is selected.
HTREEITEM WalkTree(const RemoteTree& remote, int count, char** steps)
{
    HTREEITEM item = nullptr;
    HTREEITEM level = NextItem(remote.tree, nullptr, TVGN_ROOT);
    for (int i = 0; i < count; ++i) {
        if (!(item = FindAmong(remote, level, steps[i]))) {
            std::printf("\n");
            return nullptr;
        }
        std::printf("%s%s%s", i ? "\\" : "selected ", steps[i], i + 1 < count ? "" : "\n");
        if (i + 1 < count) {
            SendMessageA(remote.tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
            level = NextItem(remote.tree, item, TVGN_CHILD);
        }
    }
    return item;
}

int SelectFolder(HWND program, int count, char** steps)
{
    RemoteTree remote = OpenTree(AwaitChooser(program));
    if (!remote.buffer)
        return Fail(kNotFound, "no folder chooser with a tree");
    HTREEITEM item = WalkTree(remote, count, steps);
    if (item)
        SendMessageA(remote.tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
    CloseTree(remote);
    return item ? kDone : Fail(kNotFound, "the folder is not in the chooser's tree");
}

int PressChooserButton(HWND program, const char* name)
{
    const Button* button = ButtonNamed(name);
    HWND chooser = AwaitChooser(program);
    if (!button || !chooser)
        return Fail(kNotFound, "no folder chooser, or no such button");
    return Post(chooser, WM_COMMAND, MAKEWPARAM(button->id, BN_CLICKED), 0);
}

int PrintStartupFolder()
{
    char path[MAX_PATH];
    LPITEMIDLIST startup = nullptr;
    if (FAILED(SHGetSpecialFolderLocation(nullptr, CSIDL_STARTUP, &startup)) || !SHGetPathFromIDListA(startup, path))
        return Fail(kNotFound, "the shell names no Startup folder");
    CoTaskMemFree(startup);
    std::printf("%s\n", path);
    return kDone;
}

int MakeShortcut(const char* shortcut, const char* target, const char* folder)
{
    WCHAR widePath[MAX_PATH];
    IShellLinkA* link = nullptr;
    IPersistFile* file = nullptr;
    HRESULT result = CoInitialize(nullptr);
    if (SUCCEEDED(result))
        result = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                  reinterpret_cast<void**>(&link));
    if (SUCCEEDED(result))
        result = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
    if (SUCCEEDED(result))
        result = link->SetPath(target);
    if (SUCCEEDED(result))
        result = link->SetWorkingDirectory(folder);
    if (SUCCEEDED(result))
        result = MultiByteToWideChar(CP_ACP, 0, shortcut, -1, widePath, MAX_PATH) ? S_OK : E_INVALIDARG;
    if (SUCCEEDED(result))
        result = file->Save(widePath, TRUE);
    if (file)
        file->Release();
    if (link)
        link->Release();
    CoUninitialize();
    return SUCCEEDED(result) ? kDone : Fail(kNotFound, "the shortcut could not be made");
}

int Usage()
{
    return Fail(kUsage, "usage: driver window | icon <id> | tray <message> | command <id> [<code>] | close | taskbar-created"
                        " | end-session"
                        " | boxes <count> [elsewhere] | press <button> [elsewhere] | show-icons <ico>... | hold <path>..."
                        " | lock <name> | chooser | select <item>... | chooser-press <OK|Cancel> | chooser-closed"
                        " | startup-folder | make-shortcut <lnk> <target> <folder>");
}

}  // namespace

int main(int argc, char** argv)
{
    // Lines for a Unix shell: no carriage returns.
    _setmode(_fileno(stdout), _O_BINARY);
    if (argc < 2)
        return Usage();
    const char* step = argv[1];
    if (std::strcmp(step, "show-icons") == 0)
        return ShowIcons(argc - 2, argv + 2);
    if (std::strcmp(step, "hold") == 0)
        return HoldFiles(argc - 2, argv + 2);
    if (std::strcmp(step, "lock") == 0 && argc == 3)
        return HoldLock(argv[2]);
    if (std::strcmp(step, "startup-folder") == 0)
        return PrintStartupFolder();
    if (std::strcmp(step, "make-shortcut") == 0 && argc == 5)
        return MakeShortcut(argv[2], argv[3], argv[4]);

    HWND program = AwaitProgramWindow();
    if (!program)
        return Fail(kNotFound, "the program's window did not appear");

    if (std::strcmp(step, "window") == 0)
        return PrintWindow(program);
    if (std::strcmp(step, "icon") == 0 && argc == 3)
        return PrintIconHeld(program, ParseNumber(argv[2]));
    if (std::strcmp(step, "tray") == 0 && argc == 3)
        return Post(program, RegisterWindowMessageA(kTrayMessageName), kProgramIconId, ParseNumber(argv[2]));
    if (std::strcmp(step, "command") == 0 && (argc == 3 || argc == 4)) {
        WORD code = argc == 4 ? static_cast<WORD>(ParseNumber(argv[3])) : 0;
        return Post(program, WM_COMMAND, MAKEWPARAM(ParseNumber(argv[2]), code), 0);
    }
    if (std::strcmp(step, "close") == 0)
        return Post(program, WM_CLOSE, 0, 0);
    if (std::strcmp(step, "taskbar-created") == 0)
        return Post(program, RegisterWindowMessageA(kTaskbarCreatedName), 0, 0);
    if (std::strcmp(step, "end-session") == 0)
        return Post(program, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF);
    if (std::strcmp(step, "boxes") == 0 && (argc == 3 || Elsewhere(argc, argv)))
        return AwaitBoxes(program, static_cast<int>(ParseNumber(argv[2])), Elsewhere(argc, argv));
    if (std::strcmp(step, "press") == 0 && (argc == 3 || Elsewhere(argc, argv)))
        return PressButton(program, argv[2], Elsewhere(argc, argv));
    if (std::strcmp(step, "chooser") == 0)
        return PrintChooser(program);
    if (std::strcmp(step, "select") == 0 && argc >= 3)
        return SelectFolder(program, argc - 2, argv + 2);
    if (std::strcmp(step, "chooser-press") == 0 && argc == 3)
        return PressChooserButton(program, argv[2]);
    if (std::strcmp(step, "chooser-closed") == 0)
        return AwaitChooserClosed(program);
    return Usage();
}
