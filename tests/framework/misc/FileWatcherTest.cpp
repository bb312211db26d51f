// Watching files for writes, by polling and by threads.
#include "framework/misc/FileWatcher.h"

#include "tests/support/TestEnvironment.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

using namespace oxel::misc;
namespace fs = std::filesystem;

namespace {

// Stands for a write: a new modification time, a few milliseconds after the last one, so two
// writes within one second must still be told apart.
void Touch(const fs::path& _file)
{
    fs::last_write_time(_file, fs::last_write_time(_file) + std::chrono::milliseconds(3));
}

class FileWatcherTest : public testing::Test
{
protected:
    void TearDown() override { CFileWatcher::SetWatchingDisabled(false); }

    oxel::test::CTempDir m_Folder;
};

}  // namespace

TEST_F(FileWatcherTest, ReportsEachWriteOnceUntilReset)
{
    const fs::path file = m_Folder.Write("a.txt", "one");
    CFileWatcher watcher(false, 0);
    ASSERT_TRUE(watcher.WatchFile(file.wstring(), false));
    EXPECT_FALSE(watcher.IsFilesChanged());

    Touch(file);
    EXPECT_TRUE(watcher.IsFilesChanged());
    EXPECT_EQ(std::vector<std::wstring>{file.wstring()}, watcher.GetChangedFiles());
    watcher.ResetChanges();
    EXPECT_FALSE(watcher.IsFilesChanged());

    // Written again within the same second: still a change.
    Touch(file);
    EXPECT_TRUE(watcher.IsFilesChanged());
    watcher.ResetChanges();

    // Two writes between two polls make one change.
    Touch(file);
    Touch(file);
    EXPECT_TRUE(watcher.IsFilesChanged());
    watcher.ResetChanges();
    EXPECT_FALSE(watcher.IsFilesChanged());
}

TEST_F(FileWatcherTest, SeesAFileReplacedByRename)
{
    const fs::path file = m_Folder.Write("a.txt", "one");
    CFileWatcher watcher(false, 0);
    ASSERT_TRUE(watcher.WatchFile(file.wstring(), false));
    const fs::path replacement = m_Folder.Write("a.txt.new", "two");
    fs::last_write_time(replacement, fs::last_write_time(file) + std::chrono::seconds(1));
    fs::rename(replacement, file);
    EXPECT_TRUE(watcher.IsFilesChanged());
}

TEST_F(FileWatcherTest, PollsAFileAtMostOncePerInterval)
{
    const fs::path file = m_Folder.Write("a.txt", "one");
    CFileWatcher watcher(false, 60000);
    ASSERT_TRUE(watcher.WatchFile(file.wstring(), false));
    Touch(file);
    EXPECT_FALSE(watcher.IsFilesChanged());
}

TEST_F(FileWatcherTest, KeepsOneRecordPerPathAndListsChangesInOrder)
{
    const fs::path a = m_Folder.Write("a.txt", "a");
    const fs::path b = m_Folder.Write("b.txt", "b");
    CFileWatcher watcher(false, 0);
    EXPECT_TRUE(watcher.WatchFile(b.wstring(), true));
    EXPECT_TRUE(watcher.WatchFile(a.wstring(), false));
    EXPECT_TRUE(watcher.WatchFile(b.wstring(), false));
    Touch(a);
    std::vector<std::wstring> changed = {L"stale"};
    watcher.IsFilesChanged();
    EXPECT_EQ((std::vector<std::wstring>{b.wstring(), a.wstring()}), watcher.GetChangedFiles(changed));
    EXPECT_EQ(2u, changed.size());

    watcher.ClearWatches(true);
    EXPECT_FALSE(watcher.IsFilesChanged());
    EXPECT_TRUE(watcher.GetChangedFiles().empty());
}

TEST_F(FileWatcherTest, AMissingFileIsKeptButNeverReported)
{
    const fs::path missing = m_Folder.Path() / "missing.txt";
    CFileWatcher watcher(false, 0);
    EXPECT_FALSE(watcher.WatchFile(missing.wstring(), false));
    EXPECT_TRUE(watcher.WatchFile(missing.wstring(), false));      // the record stays
    m_Folder.Write("missing.txt", "now here");
    EXPECT_FALSE(watcher.IsFilesChanged());
}

TEST_F(FileWatcherTest, TakesNothingWhileWatchingIsDisabled)
{
    const fs::path file = m_Folder.Write("a.txt", "one");
    CFileWatcher::SetWatchingDisabled(true);
    CFileWatcher polling(false, 0);
    CFileWatcher threaded(true, 0);
    EXPECT_FALSE(polling.WatchFile(file.wstring(), true));
    EXPECT_FALSE(threaded.WatchFile(file.wstring(), true));
    Touch(file);
    EXPECT_FALSE(polling.IsFilesChanged());
    EXPECT_FALSE(threaded.IsFilesChanged());
}

TEST_F(FileWatcherTest, AWatchThreadReportsAWrite)
{
    // How the path came to be watched: afresh, or again on the record that a stop without
    // waiting left behind.
    const struct
    {
        const char* Name;
        bool StoppedFirst;
    } cases[] = {
        {"watched afresh", false},
        {"watched again after a stop without waiting", true},
    };
    int index = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.Name);
        const fs::path file = m_Folder.Write("file" + std::to_string(index++) + ".txt", "one");
        CFileWatcher watcher(true, 0);
        ASSERT_TRUE(watcher.WatchFile(file.wstring(), false));
        if (c.StoppedFirst)
        {
            watcher.ClearWatches(false);
            ASSERT_TRUE(watcher.WatchFile(file.wstring(), false));
        }
        EXPECT_TRUE(watcher.WatchFile(file.wstring(), false));
        // The thread takes the file's time when it starts, unseen from here: a write before that
        // is no change to it, so the file is written again at every look until one is reported.
        ASSERT_TRUE(oxel::test::WaitUntil([&] {
            Touch(file);
            return watcher.IsFilesChanged();
        })) << "the watch thread never reported a write";
        EXPECT_EQ(std::vector<std::wstring>{file.wstring()}, watcher.GetChangedFiles());

        // Without waiting the records stay; the threads end on their own.
        watcher.ClearWatches(false);
        EXPECT_TRUE(watcher.IsFilesChanged());
        watcher.ClearWatches(true);
        EXPECT_FALSE(watcher.IsFilesChanged());
    }
}
