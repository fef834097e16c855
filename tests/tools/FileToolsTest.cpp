/*
 * Tests the FileTools path helpers, the file checks and process starting. CTestPlatform's starter
 * records the argument vectors that RunCommand and OpenWithDesktop hand it, and returns a set
 * error code. Its report captures the lines these calls write. CTempFolder gives each test its own
 * folder. Most tests run a table of cases, and each row is checked on its own.
 */
#include "FileTools.h"
#include "TempFolder.h"
#include "TestPlatform.h"

#include <cerrno>
#include <sys/stat.h>
#include <gtest/gtest.h>

namespace {

TEST(FileTools, JoinPathInsertsSeparatorAndDot)
{
    // The cases cover a trailing slash that must not be doubled, an empty folder that gives the
    // bare name, an empty extension that adds no dot, and an extension with its own dot that gets
    // no second one.
    struct Case { const char* folder; const char* name; const char* extension; const char* expected; };
    const Case cases[] = {
        {"/home/u", "ZelCanConfig", "OPT", "/home/u/ZelCanConfig.OPT"},
        {"/home/u/", "ZelCanConfig", "LOG", "/home/u/ZelCanConfig.LOG"},
        {"", "name", "ini", "name.ini"},
        {"/x", "name", "", "/x/name"},
        {"/x", "Config/zelconfig_devices", ".ini", "/x/Config/zelconfig_devices.ini"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JoinPath(c.folder, c.name, c.extension), c.expected);
}

TEST(FileTools, ProgramDirectoryEndsInSeparator)
{
    // The directory keeps its trailing slash; a bare name with no slash gives an empty text.
    EXPECT_EQ(ProgramDirectory("/opt/zel/zelcanconfig"), "/opt/zel/");
    EXPECT_EQ(ProgramDirectory("/zelcanconfig"), "/");
    EXPECT_EQ(ProgramDirectory("zelcanconfig"), "");
}

TEST(FileTools, FileExistsFindsFilesAndFolders)
{
    CTempFolder folder;
    CTempFolder::WriteFile(folder.Path("a.txt"), "x");
    EXPECT_TRUE(FileExists(folder.Path("a.txt")));
    EXPECT_TRUE(FileExists(folder.Folder()));
    EXPECT_FALSE(FileExists(folder.Path("b.txt")));
    EXPECT_FALSE(FileExists(""));
}

TEST(FileTools, RunCommandPassesAPathWithShellCharactersAsOneArgument)
{
    CTestPlatform platform;
    // A shell would split or act on the spaces, the semicolon, $HOME and the backticks. The vector
    // must reach the starter unchanged, and a good start writes no report entry.
    const std::string path = "/tmp/my files/a; rm -rf $HOME `x`.txt";
    EXPECT_EQ(RunCommand({"xdg-open", path}), 0);
    ASSERT_EQ(platform.processes.started.size(), 1u);
    EXPECT_EQ(platform.processes.started[0], (std::vector<std::string>{"xdg-open", path}));
    EXPECT_EQ(platform.report.EntryCount(), 0u);
}

TEST(FileTools, RunCommandReportsTheStartFailure)
{
    // error is what the fake starter returns and result is what RunCommand maps it to. ENOMEM and
    // EAGAIN become 8, ENOENT becomes 2, and ENOEXEC and EACCES both become 11. An unmapped error
    // such as E2BIG passes through unchanged, and its text has no reason part.
    struct Case { int error; int result; std::string text; };
    const Case cases[] = {
        {ENOMEM, 8, "Fehler (0) bei WinExec, System ist Out of memory! Call: tool a b"},
        {EAGAIN, 8, "Fehler (0) bei WinExec, System ist Out of memory! Call: tool a b"},
        {ENOENT, 2, "Fehler (2) bei WinExec, File not found! Call: tool a b"},
        {ENOTDIR, 3, "Fehler (3) bei WinExec, Path not found! Call: tool a b"},
        {ENOEXEC, 11, "Fehler (11) bei WinExec, File is invalid! Call: tool a b"},
        {EACCES, 11, "Fehler (11) bei WinExec, File is invalid! Call: tool a b"},
        {E2BIG, E2BIG, "Fehler (" + std::to_string(E2BIG) + ") bei WinExec! Call: tool a b"},
    };
    for (const Case& c : cases) {
        // A fresh platform for each case starts an empty report, so Line() holds only this case's
        // line, stamped with the fake clock's fixed time.
        CTestPlatform platform;
        platform.processes.result = c.error;
        EXPECT_EQ(RunCommand({"tool", "a b"}), c.result);
        EXPECT_EQ(platform.report.Line(), c.text + " Zeit: 04.12.2012-10:15\n");
    }
}

TEST(FileTools, OpenWithDesktopResults)
{
    CTestPlatform platform;
    std::string reason;
    // An empty path is refused with -1 before any process starts.
    EXPECT_EQ(OpenWithDesktop("", reason), -1);
    EXPECT_EQ(platform.report.Line().rfind(" (-1) - Datei: FileTools (Zeile ", 0), 0u);
    EXPECT_TRUE(platform.processes.started.empty());

    EXPECT_EQ(OpenWithDesktop("/home/u/Zel Can.LOG", reason), 0);
    EXPECT_EQ(reason, "");
    EXPECT_EQ(platform.processes.started.back(), (std::vector<std::string>{"xdg-open", "/home/u/Zel Can.LOG"}));

    // A start error gives -2 and a reason meant for the user. ENOENT names the package to install;
    // any other error shows its mapped number, here 11 for EACCES.
    const std::pair<int, std::string> failures[] = {
        {ENOENT, "xdg-open is not installed (package xdg-utils)"},
        {EACCES, "xdg-open could not be started (11)"},
    };
    for (const auto& [error, why] : failures) {
        platform.processes.result = error;
        EXPECT_EQ(OpenWithDesktop("/home/u/Zel Can.LOG", reason), -2);
        EXPECT_EQ(reason, why);
        EXPECT_NE(platform.report.Line().find(why + " (-2) - Datei: FileTools (Zeile "), std::string::npos)
            << platform.report.Line();
    }
}

} // namespace

namespace {

// Whatever stands in a file's place, only a regular file is opened, and nothing waits in open.
TEST(FileTools, OnlyRegularFilesAreOpened)
{
    CTempFolder folder;
    const std::string regular = folder.Path("options.OPT");
    CTempFolder::WriteFile(regular, "[OPTION]\n");
    const std::string fifo = folder.Path("pipe");
    // A FIFO opened for reading would block until a writer appears. These cases show that the call
    // instead returns at once with a refusal.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string path;
        FileAccess access;
        bool opens;
        std::string reason;
    };
    const Case cases[] = {
        {regular, FileAccess::Read, true, ""},
        {regular, FileAccess::Append, true, ""},
        {folder.Path("new.LOG"), FileAccess::Append, true, ""},
        {folder.Path("missing"), FileAccess::Read, false, "No such file or directory"},
        {fifo, FileAccess::Read, false, "it is a FIFO (named pipe)"},
        {fifo, FileAccess::Append, false, "it is a FIFO (named pipe)"},
        {folder.Folder(), FileAccess::Read, false, "it is a folder"},
        {folder.Folder(), FileAccess::Append, false, "it is a folder"},
        {"/dev/null", FileAccess::Append, false, "it is a device"},
    };
    for (const Case& c : cases) {
        // The reason is seeded with "stale", so each case proves it is overwritten, and left empty
        // when the file opens.
        std::string reason = "stale";
        std::FILE* file = OpenRegularFile(c.path, c.access, reason);
        EXPECT_EQ(file != nullptr, c.opens) << c.path;
        EXPECT_EQ(reason, c.reason) << c.path;
        if (file != nullptr)
            std::fclose(file);
    }
    std::string content;
    std::string reason;
    // A missing file does not count as a read failure here, but a FIFO does. The trailing 4 caps
    // the read at four bytes, so "[OPTION]\n" gives "[OPT".
    EXPECT_TRUE(ReadRegularFile(folder.Path("missing"), content, reason));
    EXPECT_FALSE(ReadRegularFile(fifo, content, reason));
    EXPECT_TRUE(ReadRegularFile(regular, content, reason, 4));
    EXPECT_EQ(content, "[OPT");
}

} // namespace
