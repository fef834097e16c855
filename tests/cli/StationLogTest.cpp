#include "CliStationLog.h"
#include "FileTools.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

// Lines far longer than one pipe buffer, from several processes at once: each line read back
// is one writer's line, whole.
TEST(StationLogTest, WritersInSeveralProcessesNeverMixTheirLines)
{
    constexpr int kWriters = 4;
    constexpr int kLines = 100;
    constexpr std::size_t kLength = 20000;
    CTempFolder folder;
    const std::string path = folder.Path("shared.jsonl");
    std::vector<pid_t> writers;
    for (int writer = 0; writer < kWriters; ++writer) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            CStationLog log;
            bool ok = log.Open(path).empty();
            for (int line = 0; ok && line < kLines; ++line)
                ok = log.Append(std::string(kLength, static_cast<char>('a' + writer))).empty();
            ::_exit(ok ? 0 : 1);
        }
        writers.push_back(pid);
    }
    for (const pid_t pid : writers) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::ifstream file(path);
    std::string line;
    int count = 0;
    while (std::getline(file, line)) {
        ++count;
        ASSERT_EQ(line.size(), kLength) << "line " << count;
        ASSERT_EQ(line.find_first_not_of(line[0]), std::string::npos) << "line " << count << " mixes writers";
    }
    EXPECT_EQ(count, kWriters * kLines);
}

TEST(StationLogTest, AppendsToWhatIsThereFollowsARotationAndRefusesWhatCannotBeWritten)
{
    CTempFolder folder;
    const std::string path = folder.Path("station.jsonl");
    CTempFolder::WriteFile(path, "{\"earlier\":1}\n");
    CStationLog log;
    ASSERT_EQ(log.Open(path), "");
    EXPECT_EQ(log.Append("{\"later\":2}"), "");
    EXPECT_EQ(CTempFolder::ReadFile(path), "{\"earlier\":1}\n{\"later\":2}\n");
    // Rotated away meanwhile: the next line starts a new file of the name.
    std::filesystem::rename(path, path + ".1");
    EXPECT_EQ(log.Append("{\"next\":3}"), "");
    EXPECT_EQ(CTempFolder::ReadFile(path), "{\"next\":3}\n");

    const struct {
        std::string path;
        std::string error;
    } refused[] = {
        {folder.Folder(), "cannot be written: Is a directory"},
        {folder.Path("missing/station.jsonl"), "cannot be written: No such file or directory"},
    };
    for (const auto& c : refused) {
        CStationLog refusing;
        EXPECT_EQ(refusing.Open(c.path), "Station log <" + c.path + "> " + c.error);
        EXPECT_FALSE(refusing.IsOpen());
    }
}

// A disk that fills while a line is written: the part that got in is cut off again, so the file
// still parses line by line and the next line, once there is room, is whole. A torn line that a
// killed station left is cut off the same way before the next line.
TEST(StationLogTest, ALineNotWrittenWholeIsCutOffAndTheNextLineIsWhole)
{
    CTempFolder folder;
    const std::string path = folder.Path("station.jsonl");
    bool diskFull = false;
    CStationLog log([&](int fd, const std::string& text) {
        if (!diskFull)
            return WriteAll(fd, text);
        EXPECT_TRUE(WriteAll(fd, text.substr(0, text.size() / 2)));
        errno = ENOSPC;
        return false;
    });
    ASSERT_EQ(log.Open(path), "");
    ASSERT_EQ(log.Append("{\"first\":1}"), "");
    diskFull = true;
    EXPECT_EQ(log.Append("{\"second\":2}"), "Station log <" + path + "> cannot be written: No space left on device");
    EXPECT_EQ(CTempFolder::ReadFile(path), "{\"first\":1}\n");
    diskFull = false;
    ASSERT_EQ(log.Append("{\"third\":3}"), "");
    EXPECT_EQ(CTempFolder::ReadFile(path), "{\"first\":1}\n{\"third\":3}\n");

    CTempFolder::WriteFile(path, "{\"first\":1}\n{\"killed\":");
    ASSERT_EQ(log.Append("{\"fourth\":4}"), "");
    EXPECT_EQ(CTempFolder::ReadFile(path), "{\"first\":1}\n{\"fourth\":4}\n");
}

} // namespace
