// Scratch folders and small file helpers for tests that work on real files.
#pragma once
#include <string>
#include <vector>

// A fresh folder under the temporary directory, removed with everything in it on destruction.
class TestFolder {
public:
    TestFolder();
    ~TestFolder();
    const std::string& Path() const { return path; }  // ends with a backslash
    std::string operator/(const std::string& name) const { return path + name; }

private:
    std::string path;
};

void WriteFile(const std::string& path, const std::string& content);
std::string ReadFile(const std::string& path);  // "<missing>" when it cannot be read
bool Exists(const std::string& path);
void MakeFolder(const std::string& path);
std::vector<std::string> ListFolder(const std::string& folder);  // sorted names, no "." or ".."
// Gives the file to the last-write and creation times of the file from.
void GiveTimesOf(const std::string& from, const std::string& to);
// Moves the file's last-write time by seconds, as a rewrite within the same second might not.
void MoveLastWrite(const std::string& path, int seconds);
// A copy with its source's size and times but bytes of its own, which only a copy made since
// would have replaced.
void PutLookalikeCopy(const std::string& source, const std::string& copy);
bool IsLookalikeCopy(const std::string& copy);

// Holds a file open without sharing, as a running program may; closed on destruction.
class HeldFile {
public:
    explicit HeldFile(const std::string& path);
    ~HeldFile();
    bool Held() const;

private:
    void* handle;
};

// folder's whole tree made again as snapshot's (a copy of it, taken earlier by CopyTree).
void CopyTree(const std::string& from, const std::string& to);
void ReplaceTree(const std::string& folder, const std::string& snapshot);
// The contents of every file under folder, at any depth, sorted.
std::vector<std::string> ContentsUnder(const std::string& folder);

// Every folder under folder, at any depth, whose name is the staging folder's.
std::vector<std::string> StagingFoldersUnder(const std::string& folder);
