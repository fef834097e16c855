/*
 * Tests Report and ZEL_REPORT, which add entries to the report file held by the test platform,
 * whose clock supplies the time. The tests cover the line format, a time stamp only when the
 * minute changes, CRLF line ends, the size limit with its single warning, entries made before a
 * path is set, and a FIFO at the report path. The entry count covers every entry, written or not.
 */
#include "ProgIniFile.h"
#include "ReportFile.h"
#include "TempFolder.h"
#include "TestPlatform.h"

#include <filesystem>
#include <sys/stat.h>
#include <gtest/gtest.h>

namespace {

// The stamp the test platform's clock gives while no time has been set.
constexpr const char* kStamp = "Zeit: 04.12.2012-10:15";
const char* const kLimitMessage = "Maximale Größe für Logfile erreicht. Keine Eintragungen mehr möglich!";

// Builds a LocalTime in kStamp's year and month; the default day matches kStamp's.
LocalTime At(uint16_t hour, uint16_t minute, uint16_t second = 0, uint16_t day = 4)
{
    return LocalTime{2012, 12, day, hour, minute, second};
}

TEST(ReportFile, EntryFormats)
{
    struct Case { int code; const char* message; std::string expected; };
    // Code 0 gives the message, a blank and the stamp. A nonzero code adds " (code) - Datei: name
    // (Zeile line)", with the source file's name stripped of folder and extension, and no blank
    // before the stamp. A null message counts as empty, and Report returns the code it was given.
    const Case cases[] = {
        {0, "Text", std::string("Text ") + kStamp + "\n"},
        {0, nullptr, std::string(" ") + kStamp + "\n"},
        {-3, "Oops", std::string("Oops (-3) - Datei: ProgIniFile (Zeile 42)") + kStamp + "\n"},
        {-1, nullptr, std::string(" (-1) - Datei: ProgIniFile (Zeile 42)") + kStamp + "\n"},
    };
    for (const Case& c : cases) {
        CTestPlatform platform;
        EXPECT_EQ(Report(c.code, c.message, 42, "/work/src/tools/ProgIniFile.cpp"), c.code);
        EXPECT_EQ(platform.report.Line(), c.expected);
    }
}

TEST(ReportFile, TimeStampOnlyWhenTheMinuteChanges)
{
    CTestPlatform platform;
    struct Step { LocalTime now; bool stamped; };
    // Stamps follow the whole minute: 10:15:59 stays in 10:15, a repeated 10:16 gets none, and the
    // same 11:16 on the next day gets one, so the date is compared too.
    const Step steps[] = {
        {At(10, 15), true},  {At(10, 15, 59), false}, {At(10, 16), true},
        {At(10, 16), false}, {At(11, 16), true},      {At(11, 16, 0, 5), true},
    };
    for (const Step& step : steps) {
        platform.clock.SetNow(step.now);
        Report(0, "x", 1, "a.cpp");
        EXPECT_EQ(platform.report.Line().find("Zeit: ") != std::string::npos, step.stamped)
            << platform.report.Line();
    }
    // The count includes unstamped entries.
    EXPECT_EQ(platform.report.EntryCount(), 6u);
}

TEST(ReportFile, StartLineLeavesAnEmptyLineAndEndsInCrLf)
{
    CTestPlatform platform;
    CTempFolder folder;
    platform.report.SetPath(folder.Path("ZelCanConfig.LOG"));
    // The message's leading newline becomes an empty CRLF line in the file.
    Report(0, "\nProgram Start - ZELCANCONFIG - Version 1.3 - Revision 9 (23.10.2012) - ", 1, "Doc.cpp");
    EXPECT_EQ(CTempFolder::ReadFile(folder.Path("ZelCanConfig.LOG")),
              "\r\nProgram Start - ZELCANCONFIG - Version 1.3 - Revision 9 (23.10.2012) -  "
              "Zeit: 04.12.2012-10:15\r\n");
}

TEST(ReportFile, SizeLimitStopsTheLogWithOneMessage)
{
    CTestPlatform platform;
    CTempFolder folder;
    const std::string path = folder.Path("full.LOG");
    // A file one byte below the limit still takes the next entry, even though that brings it to or
    // past the limit.
    CTempFolder::WriteFile(path, std::string(CReportFile::kMaxFileSize - 1, 'x'));
    platform.report.SetPath(path);

    Report(0, "a", 1, "a.cpp"); // below the limit: written
    const auto sizeAtLimit = std::filesystem::file_size(path);
    EXPECT_GE(sizeAtLimit, static_cast<uintmax_t>(CReportFile::kMaxFileSize));
    EXPECT_TRUE(platform.notices.Shown().empty());

    // Once the limit is reached, further entries, errors included, leave the file as it is. One
    // warning notice is shown, logging is switched off, and the entries are still counted.
    Report(0, "b", 1, "a.cpp");
    Report(-1, "c", 1, "a.cpp");
    EXPECT_EQ(std::filesystem::file_size(path), sizeAtLimit);
    EXPECT_EQ(platform.notices.Shown(), std::vector<std::string>{kLimitMessage});
    EXPECT_EQ(platform.notices.Levels(), std::vector<NoticeLevel>{NoticeLevel::Warning});
    EXPECT_TRUE(platform.prompt.Shown().empty()) << "a notice asks nothing";
    EXPECT_FALSE(platform.report.Enabled());
    EXPECT_EQ(platform.report.EntryCount(), 3u);
}

TEST(ReportFile, FileOfExactlyTheLimitIsNotWritten)
{
    CTestPlatform platform;
    CTempFolder folder;
    const std::string path = folder.Path("full.LOG");
    // A file exactly at the limit already refuses the first entry.
    CTempFolder::WriteFile(path, std::string(CReportFile::kMaxFileSize, 'x'));
    platform.report.SetPath(path);
    Report(0, "a", 1, "a.cpp");
    EXPECT_EQ(std::filesystem::file_size(path), static_cast<uintmax_t>(CReportFile::kMaxFileSize));
    EXPECT_EQ(platform.notices.Shown().size(), 1u);
}

TEST(ReportFile, EntriesBeforeThePathAreCountedAndKeepTheStampRule)
{
    CTestPlatform platform;
    CTempFolder folder;
    // With no path, the entry is counted but not written. It still sets the stamp minute, so "same
    // minute" is written without a stamp.
    Report(0, "early", 1, "a.cpp");
    EXPECT_EQ(platform.report.EntryCount(), 1u);

    CProgIniFile options;
    options.SetUserFolder(folder.Folder());
    options.SetApplicationTitle("ZelCanConfig");
    // BuildPaths gives the report its path from the user folder and the title.
    options.BuildPaths();
    Report(0, "same minute", 1, "a.cpp");
    platform.clock.SetNow(At(10, 16));
    Report(0, "next minute", 1, "a.cpp");

    EXPECT_EQ(CTempFolder::ReadFile(folder.Path("ZelCanConfig.LOG")),
              "same minute \r\nnext minute Zeit: 04.12.2012-10:16\r\n");
    EXPECT_EQ(platform.report.EntryCount(), 3u);
}

} // namespace

namespace {

TEST(ReportFile, ReportFileThatIsAFifoIsNamedOnceAndNeverWaitedFor)
{
    CTestPlatform platform;
    CTempFolder folder;
    const std::string path = folder.Path("ZelCanConfig.LOG");
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    platform.report.SetPath(path);
    // Two entries give only one notice naming the FIFO; neither waits for a reader, and both are
    // counted.
    ZEL_REPORT(0, "first");
    ZEL_REPORT(-1, "second");
    EXPECT_EQ(platform.notices.Shown(),
              std::vector<std::string>{"Report file <" + path + "> cannot be written: it is a FIFO (named pipe)"});
    EXPECT_EQ(platform.notices.Levels(), std::vector<NoticeLevel>{NoticeLevel::Warning});
    EXPECT_TRUE(platform.prompt.Shown().empty()) << "a notice asks nothing";
    EXPECT_EQ(platform.report.EntryCount(), 2u);
}

} // namespace
