#include "CliStationLog.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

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

} // namespace
