#include "FileTools.h"
#include "TempFolder.h"
#include "TestPlatform.h"

#include <cerrno>
#include <gtest/gtest.h>

namespace {

TEST(FileTools, JoinPathInsertsSeparatorAndDot)
{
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
    const std::string path = "/tmp/my files/a; rm -rf $HOME `x`.txt";
    EXPECT_EQ(RunCommand({"xdg-open", path}), 0);
    ASSERT_EQ(platform.processes.started.size(), 1u);
    EXPECT_EQ(platform.processes.started[0], (std::vector<std::string>{"xdg-open", path}));
    EXPECT_EQ(platform.report.EntryCount(), 0u);
}

TEST(FileTools, RunCommandReportsTheStartFailure)
{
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
        CTestPlatform platform;
        platform.processes.result = c.error;
        EXPECT_EQ(RunCommand({"tool", "a b"}), c.result);
        EXPECT_EQ(platform.report.Line(), c.text + " Zeit: 04.12.2012-10:15\n");
    }
}

TEST(FileTools, OpenInEditorResults)
{
    CTestPlatform platform;
    EXPECT_EQ(OpenInEditor(""), -1);
    EXPECT_EQ(platform.report.Line().rfind(" (-1) - Datei: FileTools (Zeile ", 0), 0u);
    EXPECT_TRUE(platform.processes.started.empty());

    EXPECT_EQ(OpenInEditor("/home/u/Zel Can.LOG"), 0);
    EXPECT_EQ(platform.processes.started.back(), (std::vector<std::string>{"xdg-open", "/home/u/Zel Can.LOG"}));

    platform.processes.result = ENOENT;
    EXPECT_EQ(OpenInEditor("/home/u/Zel Can.LOG"), -2);
    EXPECT_EQ(platform.report.Line().rfind(" (-2) - Datei: FileTools (Zeile ", 0), 0u);
    EXPECT_EQ(platform.report.EntryCount(), 3u);
}

} // namespace
