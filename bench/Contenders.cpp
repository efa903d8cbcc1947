// The contenders of the phases: BackupToFolder, BackupQuietly and RestoreFromFolder, and the
// yardsticks, which must each leave every file of the set in place.
#include "Contenders.h"
#include "SaveSet.h"
#include "Yardsticks.h"

#include "backup/Backup.h"
#include "backup/Check.h"
#include "history/Chain.h"
#include "operation/Feedback.h"
#include "restore/Restore.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

int errorBoxes = 0;
Path generationFolder = "";

namespace {

BOOL WINAPI Silent(UINT)
{
    return TRUE;
}

// The restore's question is answered Yes; every other box tells a failure.
int WINAPI AnswerBox(HWND, LPCSTR text, LPCSTR, UINT type)
{
    if ((type & MB_TYPEMASK) == MB_YESNO)
        return IDYES;
    ++errorBoxes;
    std::fprintf(stderr, "error box: %s\n", text);
    return IDOK;
}

typedef void (*Operation)(const char* folder);

bool RunQuietly(Operation operation, const char* folder)
{
    int before = errorBoxes;
    operation(folder);
    return errorBoxes == before;
}

bool QuietBackupDone(QuietBackupOutcome outcome, DWORD error)
{
    if (outcome != kQuietBackupDone)
        std::fprintf(stderr, "the quiet backup ended with outcome %d, error %lu\n", static_cast<int>(outcome),
                     static_cast<unsigned long>(error));
    return outcome == kQuietBackupDone;
}

// Every yardstick must leave every file of the set in place, and the same number as the others.
bool CountedAll(int files)
{
    bool same = files > 0 && (setFiles == 0 || files == setFiles);
    setFiles = files;
    return same;
}

bool RunDirect()
{
    return CountedAll(DirectBackup(kBackupFolder));
}

bool RunWalk()
{
    return CountedAll(MetadataWalk(kBackupFolder));
}

bool RunFullRestore()
{
    return CountedAll(FullRestore(kBackupFolder));
}

// Its count differs from the others': every copy, the generations' too.
bool RunReadCopies()
{
    return ReadEveryCopy(kBackupFolder) > 0;
}

bool RunDirectAndNewNames()
{
    if (!RunDirect())
        return false;
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    int names = NewNames(kNewNamesFolder);
    QueryPerformanceCounter(&end);
    newNamesSeconds.push_back(static_cast<double>(end.QuadPart - start.QuadPart) /
                              static_cast<double>(frequency.QuadPart));
    return names == setFiles;
}

}  // namespace

const Contender kContenders[] = {{"BackupToFolder", RunBackup},
                                 {"BackupQuietly", RunAutomaticBackup},
                                 {"full copy", RunFull},
                                 {"direct copies", RunDirect},
                                 {"metadata walk", RunWalk},
                                 {"RestoreFromFolder", RunRestore},
                                 {"RestoreFromFolder of the generation", RunGenerationRestore},
                                 {"full restore", RunFullRestore},
                                 {"direct copies and new names", RunDirectAndNewNames},
                                 {"Check Backups", RunCheckBackups},
                                 {"read of every copy", RunReadCopies},
                                 {"BackupQuietlyFrom", RunSecondCopy}};

const char kNewNamesFolder[] = "new names";
std::vector<double> newNamesSeconds;

void AnswerBoxes()
{
    messageBeep = Silent;
    messageBox = AnswerBox;
}

// The automatic backup's call: no sound, no box, and a core set that changed while it was copied
// would not count.
bool RunAutomaticBackup()
{
    DWORD error = 0;
    QuietBackupOutcome outcome = BackupQuietly(kBackupFolder, &error);
    return QuietBackupDone(outcome, error);
}

bool RunSecondCopy()
{
    BackupJob job = {};
    QuietBackupOutcome outcome;
    if (BeginQuietBackupFrom(job, kBackupPrefix, kSecondCopyFolder, outcome)) {
        CopyQuietBackup(job);
        outcome = EndQuietBackup(job);
    }
    return QuietBackupDone(outcome, job.tally.firstFailureError);
}

bool RunBackup()
{
    return RunQuietly(BackupToFolder, kBackupFolder);
}

bool RunRestore()
{
    return RunQuietly(RestoreFromFolder, kBackupFolder);
}

bool RunGenerationRestore()
{
    return generationFolder[0] && RunQuietly(RestoreFromFolder, generationFolder);
}

bool RunCheckBackups()
{
    static const char* const folders[] = {kBackupFolder};
    CheckJob job = {};
    if (!BeginCheck(job, folders, 1))
        return false;
    RunCheck(job);
    EndCheck(job);
    if (job.count.damaged > 0)
        std::fprintf(stderr, "the check found %d damaged copies, the first %s\n", job.count.damaged,
                     job.count.firstDamaged[0]);
    return job.count.damaged == 0 && job.count.sound > 0;
}

bool RunFull()
{
    return CountedAll(FullCopy(kBackupFolder));
}

// The newest generation of the backup folder, the one that the last churn made, as a folder name.
bool FindNewestGeneration()
{
    Path prefix;
    ChainLink* links = nullptr;
    size_t count = 0;
    generationFolder[0] = '\0';
    if (!ComposePath(prefix, kBackupFolder, "\\") || !ReadGenerationChain(prefix, &links, &count) || !count) {
        std::free(links);
        return false;
    }
    size_t length = std::strlen(links[0].prefix);
    bool found = length > 1 && ComposePath(generationFolder, links[0].prefix, "");
    if (found)
        generationFolder[length - 1] = '\0';
    std::free(links);
    return found;
}
