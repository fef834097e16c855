/*
 * Tests the program options class, which keeps its settings in an [OPTION] section of an options
 * file read and written through CPrivateProfile, logs failures through Report and tells the user
 * through notices. The fixture's CTestPlatform records the notices, prompts and report lines the
 * code produces, and m_path names an options file in a temporary folder; ReadBack saves the
 * options there and returns the text. The tests cover defaults, setter limits, round trips, exact
 * write-back of ErrorValue, symbolic links, values brought into range, damaged files copied aside,
 * FIFOs, failed saves, derived paths and where grid sections go.
 */
#include "PrivateProfile.h"
#include "ProgIniFile.h"
#include "ReportFile.h"
#include "TempFolder.h"
#include "TestPlatform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <sys/stat.h>

namespace {

class ProgIniFileTest : public ::testing::Test {
protected:
    std::string ReadBack(const CProgIniFile& options)
    {
        // Success is 1, so a failed save shows up here as a test failure before the file is read.
        EXPECT_EQ(options.WriteOptions(m_path), 1);
        return CTempFolder::ReadFile(m_path);
    }

    // Each test gets a fresh recorder, so the notices, prompts and report lines it checks are only
    // its own.
    CTestPlatform m_platform;
    CTempFolder m_folder;
    // Members are built in declaration order, so m_folder already exists when m_path asks it for a
    // path.
    std::string m_path = m_folder.Path("ZelCanConfig.OPT");
};

TEST_F(ProgIniFileTest, DefaultsBeforeAnyFile)
{
    const CProgIniFile options;
    EXPECT_FALSE(options.GetDiagnose());
    // These are the values before any file is read. Reading a file that lacks DecPlaces gives 3
    // instead, as the range tests below show.
    EXPECT_EQ(options.GetDecPlaces(), 2u);
    EXPECT_TRUE(options.GetDeleteBeforeSaving());
    EXPECT_EQ(options.GetUpdateInterval(), 10u);
    EXPECT_EQ(options.GetErrorValue(), 0.0);
    EXPECT_EQ(options.GetResultViewFormat(), 0u);
}

TEST_F(ProgIniFileTest, DecPlacesAreClampedAsUnsigned)
{
    struct Case { uint32_t set; uint32_t expected; };
    // The setter takes an unsigned value, so the all-ones value from -1 is a huge number and is
    // clamped to 10 just as 11 is, not read as negative.
    const Case cases[] = {{0, 0}, {10, 10}, {11, 10}, {static_cast<uint32_t>(-1), 10}};
    CProgIniFile options;
    for (const Case& c : cases) {
        options.SetDecPlaces(c.set);
        EXPECT_EQ(options.GetDecPlaces(), c.expected) << c.set;
    }
}

TEST_F(ProgIniFileTest, TextFieldsKeepWidthMinusOne)
{
    CProgIniFile options;
    // 150 characters keep 99 and 300 keep 259, one less than widths of 100 and 260, as if a
    // terminator still needed room.
    options.SetApplicationTitle(std::string(150, 't'));
    options.SetUserFolder(std::string(300, 'u'));
    EXPECT_EQ(options.GetApplicationTitle().size(), 99u);
    EXPECT_EQ(options.GetUserFolder().size(), 259u);
}

TEST_F(ProgIniFileTest, RoundTrip)
{
    CProgIniFile options;
    options.SetDiagnose(true);
    options.SetDecPlaces(4);
    options.SetErrorValue(-1.5);
    options.SetUpdateInterval(20);
    // The expected text is exact: these four keys in this order, ErrorValue with six decimals, no
    // other key and CRLF line ends.
    EXPECT_EQ(ReadBack(options),
              "[OPTION]\r\nDiagnose=1\r\nDecPlaces=4\r\nErrorValue=-1.500000\r\nUpdateInterval=20\r\n");

    CProgIniFile read;
    ASSERT_EQ(read.ReadOptions(m_path), 1);
    EXPECT_TRUE(read.GetDiagnose());
    EXPECT_EQ(read.GetDecPlaces(), 4u);
    EXPECT_EQ(read.GetErrorValue(), -1.5);
    EXPECT_EQ(read.GetUpdateInterval(), 20u);
}

TEST_F(ProgIniFileTest, ErrorValueReadsBackExactly)
{
    // Six decimals are written when they read back to the same double, as for 0.1. Otherwise the
    // text carries the digits the value needs, seven for 0.1234567 and seventeen for the largest
    // double, with an exponent for very large or small values.
    const struct {
        double value;
        const char* written;
    } cases[] = {
        {0.1, "0.100000"},
        {1e79, "1e+79"},
        {-1e300, "-1e+300"},
        {1e-7, "1e-07"},
        {0.1234567, "0.1234567"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {std::numeric_limits<double>::denorm_min(), "5e-324"},
    };
    for (const auto& c : cases) {
        CProgIniFile options;
        options.SetErrorValue(c.value);
        // The second pass writes the value that was just read back, so neither the text nor the
        // value may drift over repeated saves.
        for (int pass = 0; pass < 2; ++pass) {
            EXPECT_NE(ReadBack(options).find(std::string("ErrorValue=") + c.written + "\r\n"), std::string::npos)
                << c.written;
            ASSERT_EQ(options.ReadOptions(m_path), 1);
            EXPECT_EQ(options.GetErrorValue(), c.value) << c.written;
        }
    }
}

TEST_F(ProgIniFileTest, OptionsFileThatIsALinkStaysALink)
{
    const std::string target = m_folder.Path("kept.OPT");
    CTempFolder::WriteFile(target, "[OPTION]\nDecPlaces=5\n");
    // m_path becomes a link to kept.OPT, whose DecPlaces differs from the one being saved.
    std::filesystem::create_symlink(target, m_path);
    CProgIniFile options;
    options.SetDecPlaces(7);
    // With DeleteBeforeSaving on or off, the save writes through the link into kept.OPT and leaves
    // the link in place.
    for (bool deleteFirst : {true, false}) {
        options.SetDeleteBeforeSaving(deleteFirst);
        ASSERT_EQ(options.WriteOptions(m_path), 1);
        EXPECT_TRUE(std::filesystem::is_symlink(m_path));
        EXPECT_NE(CTempFolder::ReadFile(target).find("DecPlaces=7\r\n"), std::string::npos);
    }
}

TEST_F(ProgIniFileTest, ValuesOutOfRangeOrMissing)
{
    // Each value not taken as it stands is named with what is used instead.
    struct Case { const char* file; uint32_t decPlaces; const char* errorValueWritten; const char* told; };
    // DecPlaces above 10 becomes 10, and the negative values here become 3. "2.5volt" is read as
    // 2.5 but still named, while " 1.5 " with only blanks around it is taken silently. A negative
    // or too large UpdateInterval falls back to 10. In the grid sections each unusable item is
    // named with its section, text and reason, while the valid Item-1 is not.
    const Case cases[] = {
        {"[OPTION]\nDecPlaces=25\n", 10, "0.000000", "DecPlaces=25 is out of range, 10 is used"},
        {"[OPTION]\nErrorValue=abc\n", 3, "0.000000", "ErrorValue=abc is no number, 0.000000 is used"},
        {"[OPTION]\nDecPlaces=-1\nErrorValue=2.5volt\n", 3, "2.500000",
         "DecPlaces=-1 is out of range, 3 is used; ErrorValue=2.5volt is no number, 2.500000 is used"},
        {"[OPTION]\nUpdateInterval=-3\nErrorValue= 1.5 \n", 3, "1.500000", "UpdateInterval=-3 is no interval, 10 is used"},
        {"[OPTION]\nUpdateInterval=201111111111\n", 3, "0.000000",
         "UpdateInterval=201111111111 is no interval, 10 is used"},
        {"[OPTION]\n[GRID_SIGNALS]\nItem-1=1, 50, 1, On\nItem-2=2, -5, 1, Name\nItem-3=999, 80, 1, X\nItem-4=abc\n"
         "[GRID_TASKLIST]\nItem-1=1, 80, 7, Frame\n",
         3, "0.000000",
         "[GRID_SIGNALS] Item-2=2, -5, 1, Name is not used (no usable width); [GRID_SIGNALS] Item-3=999, 80, 1, X is "
         "not used (no column of this grid); [GRID_SIGNALS] Item-4=abc is not used (too few fields); "
         "[GRID_TASKLIST] Item-1=1, 80, 7, Frame is not used (shown is neither 0 nor 1)"},
    };
    for (const Case& c : cases) {
        CTempFolder::WriteFile(m_path, c.file);
        CProgIniFile options;
        // Counting from the notices already shown isolates the one this read adds.
        const std::size_t shownBefore = m_platform.notices.Shown().size();
        ASSERT_EQ(options.ReadOptions(m_path), 1);
        EXPECT_EQ(options.GetDecPlaces(), c.decPlaces) << c.file;
        EXPECT_NE(ReadBack(options).find(std::string("ErrorValue=") + c.errorValueWritten + "\r\n"),
                  std::string::npos)
            << c.file;
        // All findings of one read are joined with "; " into a single notice.
        ASSERT_EQ(m_platform.notices.Shown().size(), shownBefore + 1) << c.file;
        // rfind at position 0 checks that the notice starts with this text; anything after that
        // period is not compared.
        EXPECT_EQ(m_platform.notices.Shown().back().rfind("Options file <" + m_path + ">: " + c.told + ".", 0), 0u)
            << m_platform.notices.Shown().back();
    }
}

TEST_F(ProgIniFileTest, ForeignSectionKeptOnlyWithoutDeleteBeforeSaving)
{
    CProgIniFile options;
    // With DeleteBeforeSaving false, the save edits the existing file, so the foreign [USER]
    // section and the unknown Stale key stay. With true, the file is written from the options
    // alone and both are gone.
    for (bool deleteFirst : {false, true}) {
        CTempFolder::WriteFile(m_path, "[USER]\nmine=1\n[OPTION]\nStale=1\n");
        options.SetDeleteBeforeSaving(deleteFirst);
        const std::string written = ReadBack(options);
        EXPECT_EQ(written.find("[USER]\r\nmine=1\r\n") != std::string::npos, !deleteFirst) << written;
        EXPECT_EQ(written.find("Stale=1") != std::string::npos, !deleteFirst) << written;
    }
}

TEST_F(ProgIniFileTest, MissingPathOrFileIsReported)
{
    CProgIniFile options;
    // An empty path is refused with -1 for both reading and writing, and the report line begins
    // with the message, the code and the source file's name.
    EXPECT_EQ(options.ReadOptions(""), -1);
    EXPECT_EQ(m_platform.report.Line().rfind("Path Not Set (-1) - Datei: ProgIniFile (Zeile ", 0), 0u);
    EXPECT_EQ(options.WriteOptions(""), -1);
    EXPECT_EQ(m_platform.report.Line().rfind("Path Not Set (-1) - Datei: ProgIniFile (Zeile ", 0), 0u);
    // A file that does not exist also gives -1, and the defaults stay.
    EXPECT_EQ(options.ReadOptions(m_path), -1);
    EXPECT_EQ(m_platform.report.Line().rfind("File Not Found (-1) - Datei: ProgIniFile (Zeile ", 0), 0u);
    EXPECT_EQ(options.GetDecPlaces(), 2u);
}

// A damaged file gives the defaults, is named with what is wrong, and survives beside itself.
TEST_F(ProgIniFileTest, DamagedFileIsToldAndKeptAndTheDefaultsStay)
{
    struct Case { std::string content; std::string damage; };
    // Each content fails a different check: an empty file, NUL bytes after valid text, a leading
    // byte that is no text, no end to the last line, no [OPTION] section, and eleven megabytes
    // against the stated limit of 1048576 bytes.
    const Case cases[] = {
        {"", "it is empty"},
        {std::string("[OPTION]\r\nDecPlaces=5\r\n\0\0\0", 27), "it holds bytes that are no text"},
        {"\x7F" "ELF\x02\x01\x01 junk\n", "it holds bytes that are no text"},
        {"[OPTION]\r\nDiagnose=1\r\nDecPl", "it ends in the middle of a line"},
        {"some notes\nDecPlaces=5\n", "it has no [OPTION] section"},
        {"[OPTION]\r\n" + std::string(11 * 1024 * 1024, 'x') + "\r\n", "it is larger than 1048576 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.damage);
        // Each case uses its own folder and platform, so the notice list starts empty and the
        // .damaged name is free.
        CTempFolder folder;
        const std::string path = folder.Path("ZelCanConfig.OPT");
        CTempFolder::WriteFile(path, c.content);
        CTestPlatform platform;
        CProgIniFile options;
        EXPECT_EQ(options.ReadOptions(path), -1);
        EXPECT_EQ(options.GetDecPlaces(), 2u);
        EXPECT_FALSE(options.GetDiagnose());
        ASSERT_EQ(platform.notices.Shown().size(), 1u);
        EXPECT_EQ(platform.notices.Shown()[0], "Options file <" + path + "> is damaged: " + c.damage +
                                                  ". The default options are used. The file as it was is kept as <" +
                                                  path + ".damaged>.");
        // The kept copy holds exactly the bytes of the damaged file.
        EXPECT_EQ(CTempFolder::ReadFile(path + ".damaged"), c.content);
    }
}

TEST_F(ProgIniFileTest, ValuesBroughtIntoRangeAreToldAndEarlierCopiesStay)
{
    // An older copy already holds .damaged, so this read keeps its copy as .damaged-2 and leaves
    // the older one alone.
    CTempFolder::WriteFile(m_path + ".damaged", "older copy");
    const std::string content = "[OPTION]\r\nDecPlaces=-5\r\nErrorValue=nan\r\nUpdateInterval=0\r\n";
    CTempFolder::WriteFile(m_path, content);
    CProgIniFile options;
    options.SetErrorValue(4.0);
    // Values brought into range still count as a successful read. -5 becomes 3, NaN becomes 0.0
    // although 4.0 was set before, and 0 is no interval and becomes 10.
    EXPECT_EQ(options.ReadOptions(m_path), 1);
    EXPECT_EQ(options.GetDecPlaces(), 3u);
    EXPECT_EQ(options.GetErrorValue(), 0.0);
    EXPECT_EQ(options.GetUpdateInterval(), 10u);
    EXPECT_EQ(m_platform.notices.Shown(),
              std::vector<std::string>{"Options file <" + m_path +
                                       ">: DecPlaces=-5 is out of range, 3 is used; ErrorValue=nan is no finite "
                                       "number, 0.000000 is used; UpdateInterval=0 is no interval, 10 is used. The "
                                       "file as it was is kept as <" +
                                       m_path + ".damaged-2>."});
    EXPECT_EQ(CTempFolder::ReadFile(m_path + ".damaged"), "older copy");
    EXPECT_EQ(CTempFolder::ReadFile(m_path + ".damaged-2"), content);
    // Infinities of either sign are replaced by 0.0 just as NaN is.
    for (const char* infinite : {"inf", "-INF"}) {
        CTempFolder::WriteFile(m_path, std::string("[OPTION]\nErrorValue=") + infinite + "\n");
        EXPECT_EQ(options.ReadOptions(m_path), 1);
        EXPECT_EQ(options.GetErrorValue(), 0.0) << infinite;
    }
}

TEST_F(ProgIniFileTest, OptionsFileThatIsAFifoIsUnreadableAndNotWaitedFor)
{
    // An ordinary open of a FIFO for reading blocks until a writer appears. The read must instead
    // fail at once with a single warning notice and no prompt.
    ASSERT_EQ(::mkfifo(m_path.c_str(), 0600), 0);
    CProgIniFile options;
    EXPECT_EQ(options.ReadOptions(m_path), -1);
    EXPECT_EQ(m_platform.notices.Shown(),
              std::vector<std::string>{"Options file <" + m_path +
                                       "> cannot be read: it is a FIFO (named pipe). The default options are used."});
    EXPECT_EQ(m_platform.notices.Levels(), std::vector<NoticeLevel>{NoticeLevel::Warning});
    EXPECT_TRUE(m_platform.prompt.Shown().empty()) << "a notice asks nothing";
    EXPECT_EQ(options.GetDecPlaces(), 2u);
}

TEST_F(ProgIniFileTest, FailedSaveIsReported)
{
    CProgIniFile options;
    // A missing parent folder makes the save fail, and the report line starts with the message and
    // its code.
    EXPECT_EQ(options.WriteOptions(m_folder.Path("missing/ZelCanConfig.OPT")), -1);
    EXPECT_EQ(m_platform.report.Line().rfind("Options File Not Written (-1)", 0), 0u);
}

TEST_F(ProgIniFileTest, BuildPathsFromUserFolderAndTitle)
{
    CProgIniFile options;
    options.SetApplicationTitle("ZelCanConfig");
    options.BuildPaths();
    // Without a user folder no paths are built, and the report keeps no file path.
    EXPECT_EQ(options.GetReportFilePath(), "");
    EXPECT_EQ(m_platform.report.Path(), "");

    options.SetUserFolder("/home/user/zel");
    // With a folder, both files take the application title as their name, with .LOG and .OPT, and
    // the report is pointed at the new log path.
    options.BuildPaths();
    EXPECT_EQ(options.GetReportFilePath(), "/home/user/zel/ZelCanConfig.LOG");
    EXPECT_EQ(m_platform.report.Path(), "/home/user/zel/ZelCanConfig.LOG");
    EXPECT_EQ(options.GetOptionsFilePath(), "/home/user/zel/ZelCanConfig.OPT");
}

// Grid setup writer for the test: it puts one Item-1 line under the section named at construction
// and returns 0.
class CNamedSetup : public IGridSetupWriter {
public:
    explicit CNamedSetup(std::string name) : m_name(std::move(name)) {}
    int WriteSetup(CPrivateProfile& profile) const override
    {
        profile.WriteString(m_name, "Item-1", "1, 80, 1, ID");
        return 0;
    }

private:
    std::string m_name;
};

TEST_F(ProgIniFileTest, GridSetupsFollowTheOptionsInOrder)
{
    const CNamedSetup signalGrid("GRID_SIGNALS"), canIdGrid("GRID_CANID"), taskListGrid("GRID_TASKLIST");
    CProgIniFile options;
    // The three setups are written after [OPTION], each as its own section, in the order passed
    // here.
    options.SetGridSetups(&signalGrid, &canIdGrid, &taskListGrid);
    const std::string written = ReadBack(options);
    const auto option = written.find("[OPTION]");
    const auto signalsAt = written.find("[GRID_SIGNALS]");
    const auto canIdAt = written.find("[GRID_CANID]");
    const auto taskListAt = written.find("[GRID_TASKLIST]");
    EXPECT_EQ(option, 0u);
    EXPECT_LT(option, signalsAt);
    EXPECT_LT(signalsAt, canIdAt);
    EXPECT_LT(canIdAt, taskListAt);
    EXPECT_NE(taskListAt, std::string::npos);
}

} // namespace
