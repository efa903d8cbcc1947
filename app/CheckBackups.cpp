/*
 * Runs a check of the backup folders as a worker job and turns its counts into one box.
 * StartCheckJob hands the job to the worker; EndCheckBackups closes it, tells the result and, on
 * Yes, starts a second job over the same folders that copies the damaged files again. That second
 * pass reports its failures and asks nothing, so one request leads to at most two jobs.
 */
#include "CheckBackups.h"

#include "Format.h"
#include "ProtectionTip.h"
#include "Work.h"
#include "operation/Feedback.h"

static const char kAllText[] = "All ";
static const char kAllSoundText[] = " copies are sound.";
static const char kOneSoundText[] = "The one copy is sound.";
static const char kNoCopiesText[] = "There are no copies to check yet.";
static const char kOfText[] = " of ";
static const char kDamagedText[] = " copies are damaged: their bytes are not those that were backed up.";
static const char kOneDamagedText[] = " copies is damaged: its bytes are not those that were backed up.";
static const char kMoreText[] = "\nand ";
static const char kMoreEnd[] = " more.";
static const char kUncheckedText[] = "\n\n";
static const char kUncheckedEnd[] = " of them had no checksum yet: one is recorded for each now.";
static const char kCopyOneAgainText[] =
    "\n\nQuorvane still has the file that one of them was copied from, unchanged. Copy it again over the "
    "damaged copy?";
static const char kCopyAgainText[] = "\n\nQuorvane still has the files that ";
static const char kCopyAgainEnd[] =
    " of them were copied from, unchanged. Copy them again over the damaged copies?";

// One ComposeText call begins the text, and the AppendText calls extend it in reading order. The
// number buffer is shared by the parts, so each part must be appended before the next count is
// formatted.
bool ComposeCheckReport(const CheckCount& count, int toCopyAgain, char* text, size_t size)
{
    char all[GroupedCountSize], number[GroupedCountSize];
    FormatGroupedCount(static_cast<int>(count.sound + count.damaged), all);
    if (count.damaged == 0 && count.sound == 0)
        ComposeText(text, size, kNoCopiesText, "");
    else if (count.damaged == 0 && count.sound == 1)
        ComposeText(text, size, kOneSoundText, "");
    else if (count.damaged == 0)
        ComposeText(text, size, kAllText, all, kAllSoundText);
    // The verb follows the damaged count, not the total: 1 damaged and 56 sound give "1 of 57
    // copies is damaged".
    if (count.damaged > 0) {
        FormatGroupedCount(static_cast<int>(count.damaged), number);
        ComposeText(text, size, number, kOfText, all);
        AppendText(text, size, count.damaged == 1 ? kOneDamagedText : kDamagedText);
        for (int i = 0; i < count.damaged && i < kNamedDamagedCopies; ++i)
            AppendText(text, size, "\n", count.firstDamaged[i]);
        // Two more damaged copies than kNamedDamagedCopies end the list with "and 2 more."
        if (count.damaged > kNamedDamagedCopies) {
            FormatGroupedCount(static_cast<int>(count.damaged - kNamedDamagedCopies), number);
            AppendText(text, size, kMoreText, number, kMoreEnd);
        }
    }
    if (count.newlyRecorded > 0) {
        FormatGroupedCount(static_cast<int>(count.newlyRecorded), number);
        AppendText(text, size, kUncheckedText, number, kUncheckedEnd);
    }
    FormatGroupedCount(toCopyAgain, number);
    if (toCopyAgain == 1)
        AppendText(text, size, kCopyOneAgainText);
    else if (toCopyAgain > 1)
        AppendText(text, size, kCopyAgainText, number, kCopyAgainEnd);
    return count.damaged > 0;
}

// The box, or the question whether to copy the damaged copies again: true for Yes.
static bool TellWhatWasFound(const CheckJob& check)
{
    // Room for the named copies' paths, and 512 bytes for the sentences around them.
    char text[kNamedDamagedCopies * PathBufferSize + 512];
    if (!ComposeCheckReport(check.count, check.toCopyAgain, text, sizeof text)) {
        messageBox(GetActiveWindow(), text, AppTitle, MB_ICONINFORMATION);
        return false;
    }
    // Damage that no unchanged host file can mend leaves nothing to ask, so the box only tells.
    if (check.toCopyAgain == 0) {
        ShowStop(text);
        return false;
    }
    messageBeep(MB_ICONHAND);
    return messageBox(GetActiveWindow(), text, AppTitle, MB_ICONHAND | MB_YESNO) == IDYES;
}

// Declared ahead because the end of one job may start the next, whose end is again
// EndCheckBackups.
static void StartCheckJob(const char* const folders[], int folderCount, bool copyAgain);

// A check stopped (Exit, the end of the session) tells nothing; copying again tells only what failed.
static void EndCheckBackups(Job& job)
{
    EndCheck(job.check);
    TellChecked();
    // Stays false after a pass that copied again, so that pass cannot start another.
    bool copyAgain = false;
    if (job.check.copyAgain)
        ReportCopyFailures(job.check.tally, nullptr);
    else if (!job.check.stopped && !work.quitting)
        copyAgain = TellWhatWasFound(job.check);
    // Taken out before FreeJob, as the job is gone when the second pass starts; the array itself
    // belongs to the caller.
    const char* const* folders = job.check.folders;
    int folderCount = job.check.folderCount;
    FreeJob(&job);
    // The box's own loop may have let other work start, which ends first.
    if (copyAgain && !work.quitting)
        StartCheckJob(folders, folderCount, true);
}

// As a backup: an automatic backup that began while a chooser was open ends first.
static void StartCheckJob(const char* const folders[], int folderCount, bool copyAgain)
{
    Job* job = NewJob(kChecking, EndCheckBackups);
    if (!job)
        return;
    AwaitWork();
    // A started job is freed by EndCheckBackups; one that did not begin never gets there and is
    // freed here.
    if (BeginCheck(job->check, folders, folderCount, copyAgain))
        StartWork(job);
    else
        FreeJob(job);
}

void RunCheckBackups(const char* const folders[], int folderCount)
{
    StartCheckJob(folders, folderCount, false);
}
