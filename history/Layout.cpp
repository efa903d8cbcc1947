/*
 * Holds the names from which paths in a backup folder are composed, and tells a generation's own
 * files from copies by name.
 */
#include "Layout.h"

#include <cstring>

const char kPictureSubfolder[] = "Portraits\\";
const char kLineageSubfolder[] = "Lineage\\";
const char kPictureRestorePattern[] = "Portraits\\*.*";
const char kLineageRestorePattern[] = "Lineage\\*.*";

// Indexed by LayoutArea, so the order must follow that enum; the empty first string lets one
// ComposePath call serve every area.
const char* const LayoutAreaFolders[LayoutAreaCount] = {"", kPictureSubfolder, kLineageSubfolder};

const char kEarlierBackupsFolder[] = "Earlier backups\\";
const char kBackupTimeName[] = "Hollowkeep backup time";
const char kRecordName[] = "Hollowkeep record";
const char kNewRecordName[] = "Hollowkeep record, new";
const char kJournalName[] = "Hollowkeep backup unfinished";
const char kRemovalMarkerName[] = "Hollowkeep generation being removed";
const char kChecksumsName[] = "Hollowkeep checksums";
const char kNewChecksumsName[] = "Hollowkeep checksums, new";

// DeleteLeftovers deletes in this order. The marker stays last: a removal ended after the record
// went is still found by it and finished.
const char* const HistoryFiles[HistoryFileCount] = {kRecordName, kNewRecordName, kJournalName, kRemovalMarkerName};

// Compares the bare name, case included; "Hollowkeep checksums" gives false, as it is not in the
// list.
bool IsHistoryFile(const char* name)
{
    for (const char* own : HistoryFiles) {
        if (std::strcmp(name, own) == 0)
            return true;
    }
    return false;
}
