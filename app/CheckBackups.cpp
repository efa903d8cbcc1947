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

bool ComposeCheckReport(const CheckCount& count, char* text, size_t size)
{
    char all[GroupedCountSize], number[GroupedCountSize];
    FormatGroupedCount(static_cast<int>(count.sound + count.damaged), all);
    if (count.damaged == 0 && count.sound == 0)
        ComposeText(text, size, kNoCopiesText, "");
    else if (count.damaged == 0 && count.sound == 1)
        ComposeText(text, size, kOneSoundText, "");
    else if (count.damaged == 0)
        ComposeText(text, size, kAllText, all, kAllSoundText);
    if (count.damaged > 0) {
        FormatGroupedCount(static_cast<int>(count.damaged), number);
        ComposeText(text, size, number, kOfText, all);
        AppendText(text, size, count.damaged == 1 ? kOneDamagedText : kDamagedText);
        for (int i = 0; i < count.damaged && i < kNamedDamagedCopies; ++i)
            AppendText(text, size, "\n", count.firstDamaged[i]);
        if (count.damaged > kNamedDamagedCopies) {
            FormatGroupedCount(static_cast<int>(count.damaged - kNamedDamagedCopies), number);
            AppendText(text, size, kMoreText, number, kMoreEnd);
        }
    }
    if (count.newlyRecorded > 0) {
        FormatGroupedCount(static_cast<int>(count.newlyRecorded), number);
        AppendText(text, size, kUncheckedText, number, kUncheckedEnd);
    }
    return count.damaged > 0;
}

// A check stopped (Exit, the end of the session) tells nothing.
static void EndCheckBackups(Job& job)
{
    EndCheck(job.check);
    TellChecked();
    if (!job.check.stopped && !work.quitting) {
        char text[kNamedDamagedCopies * PathBufferSize + 512];
        if (ComposeCheckReport(job.check.count, text, sizeof text))
            ShowStop(text);
        else
            messageBox(GetActiveWindow(), text, AppTitle, MB_ICONINFORMATION);
    }
    FreeJob(&job);
}

// As a backup: an automatic backup that began while a chooser was open ends first.
void RunCheckBackups(const char* const folders[], int folderCount)
{
    Job* job = NewJob(kChecking, EndCheckBackups);
    if (!job)
        return;
    AwaitWork();
    if (BeginCheck(job->check, folders, folderCount))
        StartWork(job);
    else
        FreeJob(job);
}
