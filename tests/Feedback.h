// Fixture for the quick operations: host folders in the registry, a current directory of its own,
// and the operations' sounds and boxes recorded in order instead of played and shown.
#pragma once
#include "TestFolder.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using Events = std::vector<std::string>;

class OperationTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // "beep 100", or "box 16 <caption>|<text>" for a message box with its style.
    static Events events;
    // The last question's whole text; events hold only its first two sentences, which never change.
    static std::string questionText;
    // Answers each box; by default OK for an error box and Yes for a question.
    static std::function<int(const std::string& text, UINT style)> onBox;
    // When set, each event ends in " [held]" or " [free]": whether another copy could take the
    // operation lock at that moment.
    static bool probeLock;

    TestFolder home, portraits, lineage, cwd;
    std::string Backup(const std::string& name) const { return cwd / ("AUTOSAVE\\" + name); }

private:
    static void Record(const std::string& event);
    static BOOL WINAPI RecordBeep(UINT type);
    static int WINAPI RecordBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
    char previousDirectory[MAX_PATH] = {};
};

std::string ErrorBox(const char* name);
// Takes the lock on a thread of its own, which then ends without releasing it, as a killed copy
// would; returns what the wait gave.
DWORD TakeOnAnotherThread(HANDLE lock);
// How the name of every folder in which a restore keeps what it replaces begins.
extern const char kKeptFolderStart[];
extern const char kRestoreQuestionBox[];
