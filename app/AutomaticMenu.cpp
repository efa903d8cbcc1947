#include "AutomaticMenu.h"

#include "AutomaticFolder.h"
#include "Format.h"
#include "Resource.h"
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
static void InsertHistoryLine(HMENU menu)
{
    HistorySize history;
    MeasureHistory(AutomaticPrefix, history);
    ULONGLONG freeBytes;
    bool freeKnown = ReadFreeBytes(AutomaticPrefix, freeBytes);
    char line[TrayTipSize];
    ComposeHistoryLine(history, freeKnown ? &freeBytes : nullptr, line, sizeof line);
    InsertMenuA(menu, 0, MF_BYPOSITION | MF_STRING | MF_GRAYED, IDM_AUTOMATIC_HISTORY, line);
}

void FillAutomaticMenu(HMENU menu, bool workRuns)
{
    DeleteMenu(menu, IDM_AUTOMATIC_HISTORY, MF_BYCOMMAND);
    for (UINT id = IDM_AUTOMATIC_BACKUP; id <= IDM_AUTOMATIC_BACKUP_LAST; ++id)
        DeleteMenu(menu, id, MF_BYCOMMAND);
    UINT restoring = workRuns ? MF_GRAYED : MF_ENABLED;
    shownCount = ListBackups(AutomaticFolder, shownBackups, kShownBackupCount);
    for (int k = 0; k < shownCount; ++k) {
        char when[WhenSize], label[WhenSize + 8];
        ComposeWhen(shownBackups[k].saved, 0, when);
        ComposeText(label, sizeof label, kEntryStarts[k], when);
        InsertMenuA(menu, k, MF_BYPOSITION | MF_STRING | restoring, IDM_AUTOMATIC_BACKUP + k, label);
    }
    if (shownCount == 0)
        InsertMenuA(menu, 0, MF_BYPOSITION | MF_STRING | MF_GRAYED, IDM_AUTOMATIC_BACKUP, kNoAutomaticBackup);
    else
        InsertHistoryLine(menu);
    EnableMenuItem(menu, IDM_EARLIER_AUTOMATIC, MF_BYCOMMAND | restoring);
}

// Copied out: the menu may be opened again, and filled anew, while the restore asks.
bool AutomaticBackupFolder(int k, bool chosenInMenu, char folder[PathBufferSize])
{
    if (!chosenInMenu)
        shownCount = ListBackups(AutomaticFolder, shownBackups, k + 1);
    return k < shownCount && ComposePath(folder, shownBackups[k].folder, "");
}
