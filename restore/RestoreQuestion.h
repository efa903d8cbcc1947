// The question before a restore: its two sentences, and how old the backup's data is beside the
// host's, so that a Yes to an old backup is a Yes with open eyes.
#pragma once
#include <cstddef>

const size_t RestoreQuestionSize = 1024;

void ComposeRestoreQuestion(const char* folder, char text[RestoreQuestionSize]);
