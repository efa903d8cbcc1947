// How a backup folder is laid out: the newest backup's copies in three areas, the earlier backups
// in a folder of their own, and the history's own files, which are no copies.
#pragma once

// Where a file lies in the layout of a backup folder, and of a generation.
enum LayoutArea : unsigned char {
    kTopArea,      // the core files and the albums
    kPictureArea,  // Portraits\ .
    kLineageArea,  // Lineage\ .
};
const int LayoutAreaCount = 3;
extern const char* const LayoutAreaFolders[LayoutAreaCount];  // "", "Portraits\", "Lineage\"

extern const char kPictureSubfolder[];  // in the backup folder
extern const char kLineageSubfolder[];
extern const char kPictureRestorePattern[];
extern const char kLineageRestorePattern[];

extern const char kEarlierBackupsFolder[];  // "Earlier backups\": one generation a folder
extern const char kBackupTimeName[];        // in the backup folder: when its newest backup was taken
extern const char kRecordName[];            // a generation's record (GenerationRecord.h)
extern const char kNewRecordName[];         // a record being written, until it is renamed into place
extern const char kJournalName[];           // in a generation that is being made
extern const char kRemovalMarkerName[];     // in a generation that is being removed
extern const char kChecksumsName[];         // in the backup folder: its newest copies' checksums
extern const char kNewChecksumsName[];      // those being written, until renamed into place

// The history's own files at a generation's top.
const int HistoryFileCount = 4;
extern const char* const HistoryFiles[HistoryFileCount];
bool IsHistoryFile(const char* name);
