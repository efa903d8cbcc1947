// The question before a restore: its two sentences, and how old the backup's data is beside the
// host's, so that a Yes to an old backup is a Yes with open eyes. A folder with no backup, or one
// whose chain is broken, is told before anything is asked.
#pragma once
#include "RestorePlan.h"

#include <cstddef>

const size_t RestoreQuestionSize = 1024;

// What the backup that a folder stands for would do to the host.
enum BackupFinding {
    kNoBackupThere,
    kBrokenChain,    // an earlier backup whose generation, or a copy it needs, is not there as it was
    kChangesNothing, // the host holds every file of it as it is
    kChangesHost,    // or it cannot be decided: the copying then tells why
};

// folder as RestoreFromFolder takes it. Decides as a Yes would (plan, which the caller releases,
// and stop, DecideRestore's result) and, when there is something to ask, composes the question
// into text. No box, so that it may run off the window's thread.
BackupFinding DecideForQuestion(const char* folder, RestorePlan& plan, const char*& stop,
                                char text[RestoreQuestionSize]);
// Whether time, without its seconds, reads as one of others does although it is another time (as
// SameFileTime tells): then the question gives its seconds, so that the two can be told apart.
bool NeedsSeconds(const FILETIME& time, const FILETIME others[], size_t count);
// The box for a finding that asks nothing; false, with no box, when there is a question to ask.
bool TellUnaskedFinding(BackupFinding finding, const char* folder, const ChainBreak& broken);
