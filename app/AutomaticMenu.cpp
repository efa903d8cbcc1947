#include "AutomaticMenu.h"

#include "AutomaticFolder.h"
#include "Format.h"
#include "ProtectionTip.h"
#include "Resource.h"
#include "SecondPlace.h"
#include "TrayIcon.h"
#include "history/Catalogue.h"

static const int kShownBackupCount = IDM_AUTOMATIC_BACKUP_LAST - IDM_AUTOMATIC_BACKUP + 1;
static const char* const kEntryStarts[kShownBackupCount] = {"&1  ", "&2  ", "&3  ", "&4  ", "&5  ",
                                                           "&6  ", "&7  ", "&8  ", "&9  ", "1&0  "};
static const char kNoAutomaticBackup[] = "No automatic backup yet";
static const char kHistoryBackups[] = " automatic backups, ";
static const char kHistoryOneBackup[] = " automatic backup, ";
static const char kHistoryFree[] = " free";

// What the submenu showed, so that its entry restores the backup it named even if another one has
// been made since.
static ListedBackup shownBackups[kShownBackupCount];
static int shownCount = 0;

void ComposeHistoryLine(const HistorySize& history, const ULONGLONG* freeBytes, char* line, size_t size)
{
    char count[GroupedCountSize], bytes[SizeTextSize];
    FormatGroupedCount(static_cast<int>(history.backups), count);
    FormatBytes(history.bytes, bytes);
    ComposeText(line, size, count, history.backups == 1 ? kHistoryOneBackup : kHistoryBackups, bytes);
    if (freeBytes) {
        FormatBytes(*freeBytes, bytes);
        AppendText(line, size, ", ", bytes, kHistoryFree);
    }
}

// Read from the records and the volume: the menu opens without reading a copy.
static void InsertHistoryLine(HMENU menu, const char* folder)
{
    char prefix[PathBufferSize];
    if (!ComposePath(prefix, folder, "\\"))
        return;
    HistorySize history;
    MeasureHistory(prefix, history);
    ULONGLONG freeBytes;
    bool freeKnown = ReadFreeBytes(prefix, freeBytes);
    char line[TrayTipSize];
    ComposeHistoryLine(history, freeKnown ? &freeBytes : nullptr, line, sizeof line);
    InsertMenuA(menu, 0, MF_BYPOSITION | MF_STRING | MF_GRAYED, IDM_AUTOMATIC_HISTORY, line);
}

// Below the history's line (or the line that says there is none), while a second place is chosen.
static void InsertSecondCopyLine(HMENU menu, int position)
{
    char line[TrayTipSize];
    if (ComposeSecondCopyLine(line, sizeof line))
        InsertMenuA(menu, position, MF_BYPOSITION | MF_STRING | MF_GRAYED, IDM_SECOND_COPY_LINE, line);
}

// Up to max of the newest backups of the listed folder, into listed; returns how many.
static int ListAutomaticBackups(char folder[PathBufferSize], ListedBackup listed[], int max)
{
    int count = ListBackups(AutomaticFolder, listed, max);
    if (count == 0 && SecondAutomaticFolder(folder)) {
        count = ListBackups(folder, listed, max);
        if (count > 0)
            return count;
    }
    ComposePath(folder, AutomaticFolder, "");
    return count;
}

void ListedAutomaticFolder(char folder[PathBufferSize])
{
    ListedBackup newest;
    ListAutomaticBackups(folder, &newest, 1);
}

void FillAutomaticMenu(HMENU menu, bool workRuns)
{
    DeleteMenu(menu, IDM_AUTOMATIC_HISTORY, MF_BYCOMMAND);
    DeleteMenu(menu, IDM_SECOND_COPY_LINE, MF_BYCOMMAND);
    for (UINT id = IDM_AUTOMATIC_BACKUP; id <= IDM_AUTOMATIC_BACKUP_LAST; ++id)
        DeleteMenu(menu, id, MF_BYCOMMAND);
    UINT restoring = workRuns ? MF_GRAYED : MF_ENABLED;
    char folder[PathBufferSize];
    shownCount = ListAutomaticBackups(folder, shownBackups, kShownBackupCount);
    for (int k = 0; k < shownCount; ++k) {
        char when[WhenSize], label[WhenSize + 8];
        ComposeWhen(shownBackups[k].saved, 0, when);
        ComposeText(label, sizeof label, kEntryStarts[k], when);
        InsertMenuA(menu, k, MF_BYPOSITION | MF_STRING | restoring, IDM_AUTOMATIC_BACKUP + k, label);
    }
    if (shownCount == 0)
        InsertMenuA(menu, 0, MF_BYPOSITION | MF_STRING | MF_GRAYED, IDM_AUTOMATIC_BACKUP, kNoAutomaticBackup);
    else
        InsertHistoryLine(menu, folder);
    InsertSecondCopyLine(menu, 1);
    EnableMenuItem(menu, IDM_EARLIER_AUTOMATIC, MF_BYCOMMAND | restoring);
}

// Copied out: the menu may be opened again, and filled anew, while the restore asks.
bool AutomaticBackupFolder(int k, bool chosenInMenu, char folder[PathBufferSize])
{
    char listed[PathBufferSize];
    if (!chosenInMenu)
        shownCount = ListAutomaticBackups(listed, shownBackups, k + 1);
    return k < shownCount && ComposePath(folder, shownBackups[k].folder, "");
}
