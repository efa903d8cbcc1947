// Where a backup folder keeps its copies' checksums (fileops/Checksum.h): the newest backup's in a
// record of the folder (kChecksumsName, in a generation record's format), each generation's kept
// copies in that generation's record, each with the size and times of the copy it was read from.
// A checksum counts only for a copy that still has them; a copy without one (made before checksums
// were kept, or whose record is lost or damaged) is unchecked, never damaged.
#pragma once
#include "GenerationRecord.h"
#include "fileops/Checksum.h"
#include "fileops/PathBuffer.h"

#include <windows.h>

// After a backup that counts: the checksums of the copies it staged and placed in the folder's
// areas, over those the folder held before; the copies it left as they are keep theirs. False when
// the record cannot be written: the copies are then unchecked.
bool RecordChecksums(const char* prefix, const StagedSums& staged);
// A backup made from another backup folder's newest copies (source, a prefix) staged them into
// prefix: false, with the first damaged source copy's path, when the bytes staged from a copy are
// not those its source's record holds for it as it is now. A copy without a checksum counts as sound.
bool StagedFromSoundCopies(const char* source, const char* prefix, const StagedSums& staged,
                           char damaged[PathBufferSize]);
// The folder's record of its newest copies' checksums; an empty record when it has none.
void ReadFolderChecksums(const char* prefix, GenerationRecord& sums);
// A kept copy takes the checksum that the folder's record (read as a block) held for it, when it is
// that copy, with its mark of damage.
void CarryChecksum(RecordEntry& kept, const RecordBlock& folderSums);
// A check marks in the folder's record each copy of its newest backup that it found damaged, until
// a backup makes that copy again. MarksDamagedCopy: any is marked; ReadDamagedCopies: their entries
// into a heap array that the caller frees with std::free (null when none).
bool MarksDamagedCopy(const char* prefix);
size_t ReadDamagedCopies(const char* prefix, RecordEntry** copies);

enum CopyCheck : unsigned char {
    kCopyUnchecked,  // no checksum known for this copy
    kCopySound,
    kCopyDamaged,    // its bytes are not those it was backed up with
};
// The records of one backup folder, read as the copies of each are checked.
struct ChecksumBook;
ChecksumBook* OpenChecksumBook(const char* prefix);
// holder is the backup folder's prefix or a generation's; copy as the composition found it.
CopyCheck CheckCopy(ChecksumBook* book, const char* holder, LayoutArea area, const WIN32_FIND_DATAA& copy);
void CloseChecksumBook(ChecksumBook* book);

// What a check of backup folders has found so far: every copy read once against its checksum.
const int kNamedDamagedCopies = 3;
struct CheckCount {
    int sound;
    int damaged;
    int newlyRecorded;  // copies that had no checksum: one is recorded for each now
    char firstDamaged[kNamedDamagedCopies][PathBufferSize];  // their full paths
};
// Every copy of the folder's newest backup and of each of its whole generations, read against its
// checksum; a copy without one gets one in its record, and a damaged one is marked there. Changes no
// copy; stops between two copies when asked (Progress.h), and counts each copy as done.
void CheckBackupFolder(const char* prefix, CheckCount& count);
