/*
 * Tests saving whole files through a temporary file that replaces the old one: ReplaceFileContent,
 * CReplacementFile with its open and commit steps, and CPrivateProfile::Save through symbolic
 * links. ModeOf and EntriesOf read permission bits and sorted folder listings. CUmask fixes the
 * umask for one test so the expected modes hold.
 */
#include "PrivateProfile.h"
#include "ReplacementFile.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

mode_t ModeOf(const std::string& path)
{
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    // Masking with 07777 keeps the permission, set-id and sticky bits and drops the file type.
    // stat follows links, so a link yields its target's mode.
    return info.st_mode & 07777;
}

std::vector<std::string> EntriesOf(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Sorting makes the listing independent of directory order.
    std::sort(names.begin(), names.end());
    return names;
}

// Sets the umask for one test and puts the old one back.
class CUmask {
public:
    // umask returns the previous mask, which the destructor restores.
    explicit CUmask(mode_t mask) : m_old(::umask(mask)) {}
    ~CUmask() { ::umask(m_old); }

private:
    mode_t m_old;
};

TEST(ReplacementFile, NewFileFollowsTheUmaskAndAnExistingFileKeepsItsBits)
{
    CTempFolder folder;
    CUmask mask(027);
    const std::string fresh = folder.Path("new.cfg");
    ASSERT_TRUE(ReplaceFileContent(fresh, "a"));
    // The mask 027 clears group write and all bits for others, which leaves 0640 for the new file.
    EXPECT_EQ(ModeOf(fresh), 0640u);

    const std::string existing = folder.Path("old.cfg");
    CTempFolder::WriteFile(existing, "old");
    ::chmod(existing.c_str(), 0604);
    ASSERT_TRUE(ReplaceFileContent(existing, "new"));
    // 0604 keeps the read bit for others that the mask would clear, so the old file's bits are
    // carried over rather than taken from the umask.
    EXPECT_EQ(ModeOf(existing), 0604u);
    EXPECT_EQ(CTempFolder::ReadFile(existing), "new");
}

TEST(ReplacementFile, SymbolicLinksStayAndTheirTargetIsReplaced)
{
    CTempFolder folder;
    fs::create_directory(folder.Path("real"));
    const std::string target = folder.Path("real/rig.cfg");
    CTempFolder::WriteFile(target, "old");
    ::chmod(target.c_str(), 0600);
    // An absolute link, one relative to the link's own folder, and a link to another link all lead
    // to rig.cfg.
    const struct {
        const char* link;
        std::string pointsTo;
    } links[] = {
        {"absolute.cfg", target},
        {"relative.cfg", "real/rig.cfg"},
        {"chained.cfg", "relative.cfg"},
    };
    for (const auto& c : links) {
        const std::string link = folder.Path(c.link);
        fs::create_symlink(c.pointsTo, link);
        CPrivateProfile profile;
        profile.WriteString("S", "link", c.link);
        ASSERT_TRUE(profile.Save(link)) << c.link;
        EXPECT_TRUE(fs::is_symlink(link)) << c.link;
        // The target holds the new text, while its 0600 mode and the link survive each save.
        EXPECT_EQ(CTempFolder::ReadFile(target), std::string("[S]\r\nlink=") + c.link + "\r\n");
        EXPECT_EQ(ModeOf(target), 0600u);
    }
    // Nothing but rig.cfg remains in its folder after the three saves.
    EXPECT_EQ(EntriesOf(folder.Path("real")), std::vector<std::string>{"rig.cfg"});
}

TEST(ReplacementFile, LinkLoopIsRefused)
{
    CTempFolder folder;
    fs::create_symlink("b", folder.Path("a"));
    fs::create_symlink("a", folder.Path("b"));
    // a and b point at each other, so there is no target; the save fails and a stays a link.
    EXPECT_FALSE(ReplaceFileContent(folder.Path("a"), "x"));
    EXPECT_TRUE(fs::is_symlink(folder.Path("a")));
}

// A save killed between creating its temporary file and the rename leaves that file behind;
// the next save in the folder removes it, but never one of a process that still runs.
TEST(ReplacementFile, TemporaryFilesOfKilledSavesAreRemovedByTheNextSave)
{
    CTempFolder folder;
    const std::string path = folder.Path("rig.cfg");
    // The child opens a replacement file and ends with _exit, which skips destructors, so its
    // temporary file stays behind.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        CReplacementFile killed(path);
        ::_exit(killed.IsOpen() ? 0 : 1); // no destructor, no commit: as if killed
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    ASSERT_EQ(EntriesOf(folder.Folder()).size(), 1u);
    const std::string orphanName = EntriesOf(folder.Folder()).front();
    // The orphan's name starts with kTempPrefix, the child's process id and a dash; that process
    // is gone once waitpid has returned.
    EXPECT_EQ(orphanName.rfind(CReplacementFile::kTempPrefix + std::to_string(child) + "-", 0), 0u) << orphanName;

    CReplacementFile running(folder.Path("other.cfg")); // this process's own, still in use
    ASSERT_TRUE(running.IsOpen());
    const std::string foreign = folder.Path(".zelcan-tmp-x-1"); // no process id: not ours to judge
    CTempFolder::WriteFile(foreign, "");

    ASSERT_TRUE(ReplaceFileContent(path, "saved"));
    const std::vector<std::string> left = EntriesOf(folder.Folder());
    EXPECT_EQ(std::count(left.begin(), left.end(), orphanName), 0);
    EXPECT_EQ(left.size(), 3u); // rig.cfg, the running save's file and the foreign one
    // The running save's temporary file survived the other save's clean-up and still commits.
    ASSERT_TRUE(running.Commit("other"));
    EXPECT_EQ(CTempFolder::ReadFile(folder.Path("other.cfg")), "other");
}

} // namespace
