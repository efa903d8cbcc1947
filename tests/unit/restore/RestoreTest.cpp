#include "FeedbackRecorder.h"
#include "HostRegistry.h"
#include "backup/Backup.h"
#include "fileops/Staging.h"
#include "host/HostFiles.h"
#include "host/HostSettings.h"
#include "restore/Restore.h"
#include "restore/RestoreQuestion.h"

#include <algorithm>
#include <cstdlib>
#include <functional>

using Names = std::vector<std::string>;

namespace {

// Refuses every rename into a kept folder whose destination ends with refusedEnd.
std::string refusedEnd;

// Takes the place of MoveFileExA through the moveFileEx pointer, so that one keeping fails while
// the other renames of the same restore still work. The last error is set as a real refusal would
// set it.
BOOL WINAPI RefuseKeptRename(LPCSTR from, LPCSTR to, DWORD flags)
{
    std::string destination = to;
    // The prefix must stand at position 0, so this matches destinations given relative to the
    // current folder, not full paths. The size check has to come before the subtraction: for a
    // destination shorter than refusedEnd it would wrap, and compare would throw.
    if (destination.rfind(kKeptFolderStart, 0) == 0 && destination.size() >= refusedEnd.size() &&
        destination.compare(destination.size() - refusedEnd.size(), refusedEnd.size(), refusedEnd) == 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return MoveFileExA(from, to, flags);
}

}  // namespace

class RestoreTest : public OperationTest {
protected:
    void SetUp() override
    {
        OperationTest::SetUp();
        WriteHostFiles("saved");
    }

    void TearDown() override
    {
        // The pointer is global and outlives the test, so the real rename is put back here even
        // when a test stops halfway.
        moveFileEx = MoveFileExA;
        OperationTest::TearDown();
    }

    // A backup folder as the backup leaves it, made without the recorder noticing.
    void BackUpNow()
    {
        BackupToFolder("AUTOSAVE");
        events.clear();
    }

    // The folders of the current directory in which restores kept what they replaced, oldest first.
    std::vector<std::string> KeptFolders() const
    {
        std::vector<std::string> kept;
        for (const std::string& name : ListFolder(cwd.Path()))
            if (name.rfind(kKeptFolderStart, 0) == 0)
                kept.push_back(name);
        return kept;
    }

    // An empty name gives the kept folder with its closing backslash, and "Portraits\\" gives the
    // subfolder, to which callers append a file name.
    std::string Kept(const std::string& folder, const std::string& name) const { return cwd / (folder + "\\" + name); }

    // The contents of every file in the host's folders, sorted.
    std::vector<std::string> HostContents() const
    {
        std::vector<std::string> contents;
        for (const TestFolder* host : {&home, &portraits, &lineage})
            for (const std::string& content : ContentsUnder(host->Path()))
                contents.push_back(content);
        // Sorted so that two snapshots compare equal whatever order the folders list their files
        // in.
        std::sort(contents.begin(), contents.end());
        return contents;
    }

    // A host file rewritten since the backup: new bytes and a later last write.
    static void Rewrite(const std::string& path, const std::string& content)
    {
        WriteFile(path, content);
        // The moved time is what tells a rewrite of equal size from its copy: "rewrote!" has eight
        // characters, just as the backed-up "0002.qpt" has.
        MoveLastWrite(path, 60);
    }
};

// The question gives a backup's seconds only when another backup listed with it (or the host's data)
// reads the same without them: another time of the same minute, not itself, not a copy on FAT.
TEST(NeedsSeconds, OnlyWhenAnotherTimeSharesTheMinute)
{
    const SYSTEMTIME kSaved = {2027, 1, 0, 3, 4, 41, 0, 0};  // 4:41:00 AM
    FILETIME saved;
    SystemTimeToFileTime(&kSaved, &saved);
    auto after = [&](LONGLONG seconds) {
        ULARGE_INTEGER time = {{saved.dwLowDateTime, saved.dwHighDateTime}};
        time.QuadPart += seconds * 10000000;
        return FILETIME{time.LowPart, time.HighPart};
    };
    struct Case {
        std::vector<LONGLONG> others;  // seconds after the backup's
        bool seconds;
    } cases[] = {{{}, false},     {{0}, false},  {{1}, false},  {{44}, true},
                 {{60}, false},   {{-1}, false}, {{-60, 120}, false}, {{-3600, 59, 600}, true}};
    for (const Case& c : cases) {
        std::vector<FILETIME> others;
        for (LONGLONG seconds : c.others)
            others.push_back(after(seconds));
        EXPECT_EQ(c.seconds, NeedsSeconds(saved, others.data(), others.size())) << ::testing::PrintToString(c.others);
    }
}

TEST_F(RestoreTest, NoChangesNothingAndTheNextCallAsksAgain)
{
    BackUpNow();
    WriteHostFiles("played on");
    onBox = [](const std::string&, UINT) { return IDNO; };
    RestoreFromFolder("AUTOSAVE");
    // One beep follows the question instead of the two of a restore that ran: the start sound is
    // missing, since no copying began.
    EXPECT_EQ((Events{kRestoreQuestionBox, "beep 100"}), events);
    EXPECT_EQ("played on", ReadFile(home / "biome.qvs"));
    EXPECT_EQ("played on", ReadFile(portraits / "1234.qpt"));
    // Back at 0, or the call below would be taken for one made inside a running restore and would
    // not ask.
    EXPECT_EQ(0, restoreInProgress);

    events.clear();
    RestoreFromFolder("AUTOSAVE");
    EXPECT_EQ(kRestoreQuestionBox, events.at(0));
}

TEST_F(RestoreTest, QuestionThatCouldNotBeShownIsNoConsent)
{
    BackUpNow();
    WriteHostFiles("played on");
    // MessageBoxA returns 0 when it cannot show the box. Consent has to mean IDYES, not merely
    // anything other than IDNO.
    onBox = [](const std::string&, UINT) { return 0; };
    RestoreFromFolder("AUTOSAVE");
    EXPECT_EQ((Events{kRestoreQuestionBox, "beep 100"}), events);
    EXPECT_EQ("played on", ReadFile(home / "The Roster"));
}

TEST_F(RestoreTest, YesPutsTheWholeBackupBackButNotTheAlbums)
{
    // No onBox is set here: the test counts on the recorder then answering Yes.
    BackUpNow();
    WriteHostFiles("played on");
    DeleteFileA((portraits / "1234.qpt").c_str());
    DeleteFileA((home / "summer.Keepsakes").c_str());
    // Put into the backup by hand, not by a backup run: the restore takes the pictures that are in
    // the folder, whoever put them there.
    WriteFile(Backup("Portraits\\by hand.qpt"), "by hand");
    // The backup has no such picture. A restore adds and replaces but does not delete, so this one
    // stays.
    WriteFile(portraits / "5555.qpt", "host only");

    RestoreFromFolder("AUTOSAVE");

    EXPECT_EQ((Events{kRestoreQuestionBox, "beep 100", "beep 100"}), events);
    for (const char* name : CoreFiles)
        EXPECT_EQ("saved", ReadFile(home / name)) << name;
    EXPECT_EQ("saved", ReadFile(portraits / "1234.qpt"));
    EXPECT_EQ("by hand", ReadFile(portraits / "by hand.qpt"));
    EXPECT_EQ("host only", ReadFile(portraits / "5555.qpt"));
    EXPECT_EQ("saved", ReadFile(lineage / "0001.qln"));
    EXPECT_FALSE(Exists(home / "summer.Keepsakes"));
}

// Nothing is asked: one box names the folder. Pictures alone, or a folder among the earlier backups
// without a record, are no backup either.
TEST_F(RestoreTest, WithoutABackupInTheFolderNothingIsAskedAndTheBoxSaysSo)
{
    // The parent comes before its subfolder, as CreateDirectoryA makes only the last level of a
    // path.
    for (const std::string folder : {"empty", "pictures only", "pictures only\\Portraits"})
        CreateDirectoryA((cwd / folder).c_str(), nullptr);
    WriteFile(cwd / "pictures only\\Portraits\\1234.qpt", "by hand");
    BackUpNow();
    WriteHostFiles("saved again");
    BackUpNow();  // the second keeps the first as a generation: the folder of earlier backups is there
    ASSERT_TRUE(CreateDirectoryA(Backup("Earlier backups\\by hand").c_str(), nullptr));
    WriteHostFiles("played on");
    for (const std::string folder : {"no such folder", "empty", "pictures only", "AUTOSAVE\\Earlier backups\\by hand"}) {
        events.clear();
        RestoreFromFolder(folder.c_str());
        // No question comes first, so the folder is judged before the user is asked. In the text,
        // / binds before +, so the box names the full path of the folder.
        EXPECT_EQ((Events{"beep 16", "box 16 Hollowkeep 0.2|There is no backup in " + cwd / folder + ".\nNothing was restored.",
                          "beep 100"}),
                  events);
        EXPECT_EQ("played on", ReadFile(home / "biome.qvs")) << folder;
        EXPECT_EQ(0, restoreInProgress);
    }
    EXPECT_FALSE(Exists(cwd / "no such folder"));
}

TEST_F(RestoreTest, BackupWithoutACoreFileChangesNothingInTheHost)
{
    BackUpNow();
    WriteHostFiles("played on");
    for (const char* missing : CoreFiles) {
        std::string kept = Backup("kept");
        MoveFileA(Backup(missing).c_str(), kept.c_str());
        events.clear();
        RestoreFromFolder("AUTOSAVE");
        MoveFileA(kept.c_str(), Backup(missing).c_str());

        EXPECT_EQ((Events{kRestoreQuestionBox, "beep 100", "beep 16", ErrorBox(missing, "a file missing"), "beep 100"}), events);
        for (const char* name : CoreFiles)
            EXPECT_EQ("played on", ReadFile(home / name)) << missing;
        EXPECT_EQ("played on", ReadFile(portraits / "1234.qpt")) << missing;
        EXPECT_EQ("played on", ReadFile(lineage / "0001.qln")) << missing;
        EXPECT_TRUE(StagingFoldersUnder(home.Path()).empty()) << missing;
        EXPECT_TRUE(KeptFolders().empty()) << missing;
    }
}

TEST_F(RestoreTest, HostCoreFileHeldOpenChangesNothingInTheHost)
{
    BackUpNow();
    WriteHostFiles("played on");
    {
        HeldFile held(home / "The Barrow");
        ASSERT_TRUE(held.Held());
        RestoreFromFolder("AUTOSAVE");
    }

    EXPECT_EQ((Events{kRestoreQuestionBox, "beep 100", "beep 16", ErrorBox("The Barrow", "a file in use"), "beep 100"}), events);
    for (const char* name : CoreFiles)
        EXPECT_EQ("played on", ReadFile(home / name)) << name;
    EXPECT_EQ("played on", ReadFile(portraits / "1234.qpt"));
    EXPECT_TRUE(StagingFoldersUnder(home.Path()).empty());
    EXPECT_TRUE(KeptFolders().empty());
}

TEST_F(RestoreTest, LeftoversAreClearedByTheNextRestoreAndNeverRestored)
{
    BackUpNow();
    WriteHostFiles("played on");
    // What an interrupted backup left in the backup folder, and an interrupted restore in the host's.
    MakeFolder(Backup(StagingFolder));
    WriteFile(Backup(StagingFolder) + "biome.qvs", "torn");
    MakeFolder(Backup("Portraits\\") + StagingFolder);
    // 4321.qpt exists nowhere but in this leftover, so finding it among the host's pictures would
    // mean that a staged file was taken for a saved one.
    WriteFile(Backup("Portraits\\") + StagingFolder + "4321.qpt", "torn");
    for (const TestFolder* host : {&home, &portraits, &lineage}) {
        MakeFolder(*host / StagingFolder);
        WriteFile(*host / StagingFolder + "0002.qln", "torn");
    }

    RestoreFromFolder("AUTOSAVE");

    EXPECT_EQ((Events{kRestoreQuestionBox, "beep 100", "beep 100"}), events);
    EXPECT_EQ("saved", ReadFile(home / "biome.qvs"));
    EXPECT_FALSE(Exists(portraits / "4321.qpt"));
    for (const TestFolder* host : {&home, &portraits, &lineage})
        EXPECT_TRUE(StagingFoldersUnder(host->Path()).empty());
    EXPECT_TRUE(StagingFoldersUnder(cwd.Path()).empty());  // the backup folder's settled first too
}

TEST_F(RestoreTest, InsideTheQuestionASecondRestoreWaitsAndABackupRunsToItsEnd)
{
    BackUpNow();
    int questions = 0;
    // Called while the outer restore waits for its answer, so the calls made here are nested in
    // that restore.
    onBox = [&](const std::string&, UINT style) {
        if (style & MB_YESNO) {
            ++questions;
            RestoreFromFolder("AUTOSAVE");
            BackupToFolder("AUTOSAVE");
            // Written after the nested backup, so the host differs from AUTOSAVE when Yes is
            // given. Had the backup been put off until the question closed, it would have copied
            // this text, and "saved" could not come back.
            WriteHostFiles("after the backup");
            return IDYES;
        }
        return IDOK;
    };
    RestoreFromFolder("AUTOSAVE");

    EXPECT_EQ(1, questions);
    // Two of the four beeps are the nested backup's start and end, two the outer restore's. The
    // nested restore adds neither a sound nor a second question.
    EXPECT_EQ((Events{kRestoreQuestionBox, "beep 100", "beep 100", "beep 100", "beep 100"}), events);
    EXPECT_EQ("saved", ReadFile(home / "The Barrow"));
    EXPECT_EQ("saved", ReadFile(portraits / "1234.qpt"));
    EXPECT_EQ(0, restoreInProgress);
}

// Another copy finds the lock held from before the first file is touched (the start sound) to
// the end of the copying, and free again while a box of either operation waits for the user.
TEST_F(RestoreTest, AnotherCopyFindsTheLockHeldOnlyWhileFilesAreCopied)
{
    BackUpNow();
    DeleteFileA((home / "cradle.qvs").c_str());
    probeLock = true;
    BackupToFolder("AUTOSAVE");
    EXPECT_EQ((Events{"beep 100 [held]", "beep 16 [free]", ErrorBox("cradle.qvs", "a file missing") + " [free]", "beep 100 [free]"}),
              events);

    events.clear();
    {
        HeldFile held(home / "The Barrow");
        ASSERT_TRUE(held.Held());
        RestoreFromFolder("AUTOSAVE");
    }
    EXPECT_EQ((Events{std::string(kRestoreQuestionBox) + " [free]", "beep 100 [held]", "beep 16 [free]",
                      ErrorBox("The Barrow", "a file in use") + " [free]", "beep 100 [free]"}),
              events);
}

TEST_F(RestoreTest, PicturesWithNowhereToGoAreToldAsFailedAndNoFolderIsCreated)
{
    BackUpNow();
    std::string gone = portraits / "gone\\";
    // A folder that is not there, and a value that is empty and so absent.
    for (const std::string& value : {gone, std::string()}) {
        WriteHostFiles("played on");
        SetHostValue("Portrait Directory", value);
        ReadHostSettings();
        events.clear();

        RestoreFromFolder("AUTOSAVE");

        EXPECT_EQ((Events{kRestoreQuestionBox, "beep 100", "beep 16", ErrorBox("1234.qpt", "a file missing"), "beep 100"}), events);
        EXPECT_FALSE(Exists(gone));
        EXPECT_EQ("saved", ReadFile(home / "biome.qvs"));
        EXPECT_EQ("saved", ReadFile(lineage / "0001.qln"));
    }
}

// One restore over pictures in every state that a host file can be in beside its copy.
TEST_F(RestoreTest, EachFileIsLeftOrKeptAndReplacedByItsState)
{
    using Make = std::function<void(const std::string& host, const std::string& copy)>;
    struct Case {
        const char* name;
        Make make;
        // Each picture is backed up with its own name as its content, so a name expected here
        // means that the backup's copy came back, and other text that the host's file stayed.
        std::string hostAfter;
        const char* keptAs;  // null: not kept
    };
    const Case cases[] = {
        {"0001.qpt", [](const std::string& host, const std::string& copy) { PutLookalikeCopy(copy, host); },
         "########", nullptr},  // equal: left as it is
        {"0002.qpt", [](const std::string& host, const std::string&) { Rewrite(host, "rewrote!"); }, "0002.qpt",
         "rewrote!"},  // rewritten with the same size
        {"0003.qpt", [](const std::string& host, const std::string&) { Rewrite(host, "newer and longer"); },
         "0003.qpt", "newer and longer"},
        {"0004.qpt",
         [](const std::string& host, const std::string&) {
             WriteFile(host, "older");
             // Older than its copy, not newer: a difference in either direction gets the host's
             // file kept and replaced.
             MoveLastWrite(host, -3600);
         },
         "0004.qpt", "older"},
        {"0005.qpt", [](const std::string& host, const std::string&) { DeleteFileA(host.c_str()); }, "0005.qpt",
         nullptr},  // the host lacks it
        {"0006.qpt",
         [](const std::string& host, const std::string& copy) {
             WriteFile(host, "host only");
             DeleteFileA(copy.c_str());
         },
         "host only", nullptr},  // the backup lacks it
        {"7abc.qpt",
         [](const std::string& host, const std::string&) {
             // Deleted first, because a write to 7ABC.qpt while 7abc.qpt exists would reach that
             // file and leave its old spelling. Cutting eight characters, the length of
             // "7abc.qpt", leaves the folder.
             DeleteFileA(host.c_str());
             Rewrite(host.substr(0, host.size() - 8) + "7ABC.qpt", "other case");
         },
         "7abc.qpt", "other case"},  // Windows takes it for the same name
    };
    for (const Case& c : cases)
        WriteFile(portraits / c.name, c.name);
    BackUpNow();
    for (const Case& c : cases)
        c.make(portraits / c.name, Backup("Portraits\\") + c.name);
    Rewrite(home / "The Roster", "played on");

    RestoreFromFolder("AUTOSAVE");

    EXPECT_EQ((Events{kRestoreQuestionBox, "beep 100", "beep 100"}), events);
    std::vector<std::string> kept = KeptFolders();
    // One restore makes one folder, however many files it replaces.
    ASSERT_EQ(1u, kept.size());
    for (const Case& c : cases) {
        EXPECT_EQ(c.hostAfter, ReadFile(portraits / c.name)) << c.name;
        EXPECT_EQ(c.keptAs ? c.keptAs : "<missing>", ReadFile(Kept(kept[0], "Portraits\\") + c.name)) << c.name;
    }
    // The core set goes whole, so every host core file is kept, those that match their copies too.
    EXPECT_EQ("saved", ReadFile(home / "The Roster"));
    EXPECT_EQ("played on", ReadFile(Kept(kept[0], "The Roster")));
    EXPECT_EQ("saved", ReadFile(Kept(kept[0], "biome.qvs")));
    EXPECT_EQ((Names{"Lineage", "Portraits", "The Barrow", "The Roster", "biome.qvs", "cradle.qvs"}),
              ListFolder(Kept(kept[0], "")));
    // The subfolder is made though nothing goes into it: 0001.qln matches its copy and so was not
    // replaced.
    EXPECT_TRUE(ListFolder(Kept(kept[0], "Lineage\\")).empty());
}

TEST_F(RestoreTest, ARestoreThatChangesNothingWritesNothingAndMakesNoFolder)
{
    BackUpNow();
    // Lookalikes: bytes of their own that only a copy would replace.
    for (const char* name : CoreFiles)
        PutLookalikeCopy(Backup(name), home / name);
    PutLookalikeCopy(Backup("Portraits\\1234.qpt"), portraits / "1234.qpt");
    PutLookalikeCopy(Backup("Lineage\\0001.qln"), lineage / "0001.qln");

    RestoreFromFolder("AUTOSAVE");

    EXPECT_EQ((Events{kRestoreQuestionBox, "beep 100", "beep 100"}), events);
    const std::string same = "\nQuorvane's data is the same as this backup's: the restore would change nothing.";
    // min keeps the start from wrapping when the question is shorter than the expected ending:
    // substr then begins at 0 and the comparison fails with a readable text instead of an
    // exception.
    EXPECT_EQ(same, questionText.substr(questionText.size() - std::min(questionText.size(), same.size())));
    EXPECT_EQ(std::string::npos, questionText.find("Quorvane's data: saved")) << questionText;
    for (const char* name : CoreFiles)
        EXPECT_TRUE(IsLookalikeCopy(home / name)) << name;
    EXPECT_TRUE(IsLookalikeCopy(portraits / "1234.qpt"));
    EXPECT_TRUE(IsLookalikeCopy(lineage / "0001.qln"));
    EXPECT_EQ((Names{"AUTOSAVE"}), ListFolder(cwd.Path()));
}

TEST_F(RestoreTest, ARestoreFromTheKeptFolderPutsTheHostBackAndIsItselfKept)
{
    BackUpNow();
    WriteHostFiles("played on");
    for (const std::string& path : {home / "biome.qvs", portraits / "1234.qpt", lineage / "0001.qln"})
        MoveLastWrite(path, 60);
    std::vector<std::string> played = HostContents();

    RestoreFromFolder("AUTOSAVE");
    Names kept = KeptFolders();
    ASSERT_EQ(1u, kept.size());
    EXPECT_EQ("saved", ReadFile(portraits / "1234.qpt"));

    events.clear();
    // A kept folder is laid out like a backup folder, so it can be restored from in the same way.
    RestoreFromFolder(kept[0].c_str());

    EXPECT_EQ((Events{kRestoreQuestionBox, "beep 100", "beep 100"}), events);
    EXPECT_EQ(played, HostContents());
    // Within the same second: a name of its own, sorted after the first.
    Names keptTwice = KeptFolders();
    ASSERT_EQ(2u, keptTwice.size());
    EXPECT_EQ(kept[0], keptTwice[0]);
    // The second folder holds the state that the first restore had made, so undoing the undo is
    // possible as well.
    EXPECT_EQ("saved", ReadFile(Kept(keptTwice[1], "Portraits\\1234.qpt")));
    EXPECT_EQ("saved", ReadFile(Kept(keptTwice[1], "The Roster")));

    // The host files now have the kept copies' sizes and times: the same restore changes nothing.
    RestoreFromFolder(kept[0].c_str());
    EXPECT_EQ(2u, KeptFolders().size());
    EXPECT_EQ(played, HostContents());
}

TEST_F(RestoreTest, AKeepingThatFailsChangesNothingAndLeavesNoFolder)
{
    BackUpNow();
    WriteHostFiles("played on");
    MoveLastWrite(portraits / "1234.qpt", 60);
    std::vector<std::string> played = HostContents();
    // The core set that is kept, and a picture.
    for (const char* refused : {"The Barrow", "1234.qpt"}) {
        refusedEnd = std::string("\\") + refused;
        moveFileEx = RefuseKeptRename;
        events.clear();
        RestoreFromFolder("AUTOSAVE");
        moveFileEx = MoveFileExA;

        EXPECT_EQ((Events{kRestoreQuestionBox, "beep 100", "beep 16",
                          ErrorBox(refused, "folder not writable") + "\nNothing was restored: what the restore would replace could not be kept first.",
                          "beep 100"}),
                  events)
            << refused;
        EXPECT_EQ(played, HostContents()) << refused;
        EXPECT_EQ((Names{"AUTOSAVE"}), ListFolder(cwd.Path())) << refused;
        for (const TestFolder* host : {&home, &portraits, &lineage})
            EXPECT_TRUE(StagingFoldersUnder(host->Path()).empty()) << refused;
    }
}

TEST_F(RestoreTest, TheNextRestoreRemovesWhatAnUnfinishedKeptFolderHoldsAndNothingElse)
{
    const std::string unfinished = cwd / (std::string(kKeptFolderStart) + "2001-01-01 00.00.00\\");
    const std::string withNotes = cwd / (std::string(kKeptFolderStart) + "2001-01-01 00.00.01\\");
    const std::string finished = cwd / (std::string(kKeptFolderStart) + "2001-01-01 00.00.02\\");
    // All three get the same files, so the different outcomes below come from the marker and the
    // user's notes alone.
    for (const std::string& folder : {unfinished, withNotes, finished}) {
        MakeFolder(folder);
        for (const char* subfolder : {"Portraits\\", "Lineage\\", StagingFolder})
            MakeFolder(folder + subfolder);
        WriteFile(folder + "biome.qvs", "kept");
        WriteFile(folder + "Portraits\\1234.qpt", "kept");
        WriteFile(folder + "Lineage\\0001.qln", "kept");
        WriteFile(folder + StagingFolder + "cradle.qvs", "torn");
    }
    WriteFile(unfinished + "Hollowkeep copy unfinished", "");
    WriteFile(withNotes + "Hollowkeep copy unfinished", "");
    MakeFolder(withNotes + "notes\\");
    WriteFile(withNotes + "notes\\mine.txt", "the user's");
    // A restore ended between making its folder and marking it left the folder empty.
    const std::string empty = cwd / (std::string(kKeptFolderStart) + "2001-01-01 00.00.03\\");
    MakeFolder(empty);
    // The host is unchanged since this backup, so the restore has nothing to replace, and the
    // changes checked below come from its clearing up.
    BackUpNow();

    RestoreFromFolder("AUTOSAVE");

    EXPECT_FALSE(Exists(unfinished));
    EXPECT_FALSE(Exists(empty));
    EXPECT_EQ((Names{"notes"}), ListFolder(withNotes));
    EXPECT_EQ("the user's", ReadFile(withNotes + "notes\\mine.txt"));
    // Without the marker the folder counts as finished and is left alone, even the staging folder
    // in it.
    EXPECT_EQ((Names{"Hollowkeep unfinished copies", "Lineage", "Portraits", "biome.qvs"}), ListFolder(finished));
    EXPECT_EQ("kept", ReadFile(finished + "Portraits\\1234.qpt"));
}

namespace {

// Also the whole text of the question when the backup's age cannot be told.
const char kQuestion[] =
    "It is not recommended that you restore while Quorvane is running.\n"
    "Are you sure that you want to restore?";

// The parts are in UTC, as last-write times are; Shown converts them, so the expected texts do not
// depend on the machine's time zone.
FILETIME At(int year, int month, int day, int hour, int minute, int second = 0)
{
    SYSTEMTIME parts = {};
    parts.wYear = static_cast<WORD>(year);
    parts.wMonth = static_cast<WORD>(month);
    parts.wDay = static_cast<WORD>(day);
    parts.wHour = static_cast<WORD>(hour);
    parts.wMinute = static_cast<WORD>(minute);
    parts.wSecond = static_cast<WORD>(second);
    FILETIME time;
    SystemTimeToFileTime(&parts, &time);
    return time;
}

void SetLastWrite(const std::string& path, const FILETIME& time)
{
    HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    // The two nulls leave the creation and last-access times as they are.
    SetFileTime(file, nullptr, nullptr, &time);
    CloseHandle(file);
}

// A time as the user's settings show it, in local time.
std::string Shown(const FILETIME& time, DWORD timeFlags = TIME_NOSECONDS)
{
    FILETIME local;
    SYSTEMTIME parts;
    // This applies the daylight-saving offset in force now, not the one of the date shown. The
    // expected hour therefore matches only while the question converts its times the same way.
    FileTimeToLocalFileTime(&time, &local);
    FileTimeToSystemTime(&local, &parts);
    char date[64], clock[64];
    GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &parts, nullptr, date, sizeof date);
    GetTimeFormatA(LOCALE_USER_DEFAULT, timeFlags, &parts, nullptr, clock, sizeof clock);
    return std::string(date) + " " + clock;
}

}  // namespace

// The backup's data is as old as the newest of its core files, the host's likewise.
TEST_F(RestoreTest, TheQuestionSaysWhenTheBackupsDataAndTheHostsWereSaved)
{
    BackUpNow();
    const FILETIME older = At(2024, 3, 4, 5, 6), newer = At(2025, 7, 8, 9, 10), newest = At(2026, 11, 12, 13, 14, 40);
    const FILETIME sameMinute = At(2026, 11, 12, 13, 14, 10);
    // Path ends with a backslash, but the question names the current folder without one.
    std::string current = cwd.Path().substr(0, cwd.Path().size() - 1);
    std::string backupLine = "\n\nBackup: " + cwd.Path() + "AUTOSAVE, saved ";
    // Expected only where the backup's data is older than the host's; the case with the newer
    // backup goes without it.
    std::string olderLine = "\nThis goes back to older data. What the restore replaces will be kept in a new "
                            "\"Before restore ...\" folder in " + current + ".";
    struct Case {
        const char* what;
        FILETIME backup, host;
        std::string expected;
    };
    const Case cases[] = {
        {"the host's newer", newer, newest,
         kQuestion + backupLine + Shown(newer) + "\nQuorvane's data: saved " + Shown(newest) + olderLine},
        {"the backup's newer", newest, newer,
         kQuestion + backupLine + Shown(newest) + "\nQuorvane's data: saved " + Shown(newer)},
        // Two times that would read the same though one is called older are shown to the second.
        {"both in one minute", sameMinute, newest,
         kQuestion + backupLine + Shown(sameMinute, 0) + "\nQuorvane's data: saved " + Shown(newest, 0) + olderLine},
    };
    for (const Case& c : cases) {
        for (const char* name : CoreFiles) {
            SetLastWrite(Backup(name), older);
            SetLastWrite(home / name, older);
        }
        // One file on each side is raised above the others, and a different one on each, so a rule
        // that read the time of one fixed file would fail.
        SetLastWrite(Backup("The Roster"), c.backup);
        SetLastWrite(home / "cradle.qvs", c.host);
        // No leaves both sides untouched, so every case sets its times on the same files.
        onBox = [](const std::string&, UINT) { return IDNO; };
        RestoreFromFolder("AUTOSAVE");
        EXPECT_EQ(c.expected, questionText) << c.what;
    }

    // Without its core files Quorvane's line goes; without all four of the backup's, every line.
    for (const char* name : CoreFiles)
        DeleteFileA((home / name).c_str());
    RestoreFromFolder("AUTOSAVE");
    // The last case left the copy of The Roster at 13:14:10, which without seconds reads the same
    // as newest, 13:14:40. With no host time to compare, the line about older data goes too.
    EXPECT_EQ(kQuestion + backupLine + Shown(newest), questionText);
    DeleteFileA(Backup("biome.qvs").c_str());
    RestoreFromFolder("AUTOSAVE");
    EXPECT_EQ(kQuestion, questionText);
}

// The decision made for the question is the one the copying carries out, unless a folder it read
// or the host's core set changed while the question was open: then it decides anew, and the
// restore is as exact as ever.
TEST_F(RestoreTest, TheDecisionForTheQuestionIsUsedAfterYesUnlessWhatItReadChangedMeanwhile)
{
    struct Case {
        const char* what;
        std::function<void()> meanwhile;
        bool decidedAgain;
        bool keepsCoreSet;  // The Roster differs from its copy: the whole core set is kept first
    } cases[] = {
        {"nothing changed", [] {}, false, true},
        {"a picture removed", [this] { DeleteFileA((portraits / "1234.qpt").c_str()); }, true, true},
        {"a picture added", [this] { WriteFile(portraits / "7777.qpt", "new"); }, true, true},
        {"the host saved", [this] { Rewrite(home / "biome.qvs", "saved later"); }, true, true},
        {"a backup made", [] { BackupToFolder("AUTOSAVE"); }, true, false},
    };
    BackUpNow();
    for (const Case& c : cases) {
        Rewrite(home / "The Roster", "played on");
        onBox = [&](const std::string& text, UINT) {
            if (text.find("Are you sure") != std::string::npos)
                c.meanwhile();
            return IDYES;
        };
        RestoreJob* job = static_cast<RestoreJob*>(calloc(1, sizeof(RestoreJob)));
        ASSERT_TRUE(StartRestore(*job, "AUTOSAVE")) << c.what;
        DecideRestoreJob(*job);
        ASSERT_TRUE(AskToRestore(*job)) << c.what;
        ASSERT_TRUE(BeginRestore(*job)) << c.what;
        CopyRestore(*job);
        EXPECT_EQ(c.decidedAgain, job->decidedAgain) << c.what;
        // The progress counts what is kept first too.
        EXPECT_EQ(job->tally.total, job->tally.done) << c.what;
        if (c.keepsCoreSet) {
            EXPECT_EQ(2 + 2 * CoreFileCount, job->tally.total) << c.what;
        }
        EndRestore(*job);
        free(job);
        EXPECT_EQ(ReadFile(cwd / "AUTOSAVE\\The Roster"), ReadFile(home / "The Roster")) << c.what;
        EXPECT_EQ(ReadFile(cwd / "AUTOSAVE\\biome.qvs"), ReadFile(home / "biome.qvs")) << c.what;
        EXPECT_EQ(ReadFile(cwd / "AUTOSAVE\\Portraits\\1234.qpt"), ReadFile(portraits / "1234.qpt")) << c.what;
        EXPECT_EQ(0, restoreInProgress) << c.what;
    }
}

namespace {

// The only generation of the quick backup's folder, as a folder to restore from.
std::string OnlyGeneration(const std::string& earlier)
{
    Names generations = ListFolder(earlier);
    return generations.size() == 1 ? earlier + generations[0] : "<none>";
}

}  // namespace

// A copy damaged in place is named and nothing of the host changes: in the newest backup's
// pictures, among its core files, and in the copy that a generation keeps of a replaced picture.
TEST_F(RestoreTest, ADamagedCopyIsNamedAndNothingIsRestored)
{
    struct Case {
        const char* copy;    // under the backup folder
        const char* folder;  // what the box names, under the backup folder
        bool fromGeneration;
    };
    const Case cases[] = {
        {"Portraits\\1234.qpt", "Portraits", false},
        {"biome.qvs", "", false},
        {"Portraits\\1234.qpt", "Portraits", true},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.copy);
        std::string from = cwd / ("case " + std::to_string(++number));
        WriteHostFiles("saved");
        BackupToFolder(from.c_str());
        WriteHostFiles("played on");
        if (c.fromGeneration) {
            BackupToFolder(from.c_str());  // the picture's first copy is kept in a generation
            WriteHostFiles("played on and on");
            from = OnlyGeneration(from + "\\Earlier backups\\");
        }
        ChangeOneByteInPlace(from + "\\" + c.copy);
        std::vector<std::string> before = HostContents();
        events.clear();

        RestoreFromFolder(from.c_str());

        std::string name = std::string(c.copy).substr(std::string(c.copy).rfind('\\') + 1);
        std::string folder = c.folder[0] ? from + "\\" + c.folder : from;
        EXPECT_EQ((Events{kRestoreQuestionBox, "beep 100", "beep 16",
                          "box 16 Hollowkeep 0.2|The backup's copy of " + name + " in " + folder +
                              " is damaged: its bytes are not those that were backed up.\nNothing was restored.",
                          "beep 100"}),
                  events);
        EXPECT_EQ(before, HostContents());
        EXPECT_TRUE(KeptFolders().empty());
    }
}

// A backup leaves the copies it does not copy again with the checksums they had, and a restore of
// sound copies goes on as ever; copies whose record was cut short are unchecked, not damaged.
TEST_F(RestoreTest, ACutShortRecordOfChecksumsLeavesTheCopiesUnchecked)
{
    BackUpNow();
    BackUpNow();
    WriteHostFiles("played on");
    RestoreFromFolder("AUTOSAVE");
    EXPECT_EQ((Events{kRestoreQuestionBox, "beep 100", "beep 100"}), events);
    EXPECT_EQ("saved", ReadFile(portraits / "1234.qpt"));

    for (DWORD cut : {1u, 40u}) {
        WriteHostFiles("played on");
        std::string record = Backup("Hollowkeep checksums");
        HANDLE file = CreateFileA(record.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, file);
        SetFilePointer(file, -static_cast<LONG>(cut), nullptr, FILE_END);
        SetEndOfFile(file);
        CloseHandle(file);
        ChangeOneByteInPlace(Backup("Portraits\\1234.qpt"));
        events.clear();
        RestoreFromFolder("AUTOSAVE");
        EXPECT_EQ((Events{kRestoreQuestionBox, "beep 100", "beep 100"}), events) << cut;
        EXPECT_EQ("Saved", ReadFile(portraits / "1234.qpt").substr(0, 5)) << cut;
        ChangeOneByteInPlace(Backup("Portraits\\1234.qpt"));
    }
}
