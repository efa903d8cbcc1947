// The question before a restore: its two sentences, and how old the backup's data is beside the
// host's, so that a Yes to an old backup is a Yes with open eyes. A folder with no backup, or one
// whose chain is broken, is told before anything is asked.
#pragma once
#include <cstddef>

const size_t RestoreQuestionSize = 1024;

// folder as RestoreFromFolder takes it. The backup is decided on as a Yes would decide (the copying
// decides again, since the folder may change meanwhile). False when there is no backup or its chain
// is broken: the box has told it, and nothing is to be asked. Otherwise true, with the question.
bool PrepareRestoreQuestion(const char* folder, char text[RestoreQuestionSize]);
