/*
 * Checks the INI-style profile through real files in a temporary folder: case-insensitive lookup,
 * trimming, cuts to a C-style buffer size, integers read from a leading number, edits that keep
 * every other line, CRLF saves and failing saves. Most tests go through LoadText, which writes the
 * given text to a file and loads it, then query the profile. The writing tests change the profile
 * with WriteString or WriteInt and compare what Save puts on disk byte for byte.
 */
#include "PrivateProfile.h"
#include "TempFolder.h"

#include <climits>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

// A failed Load is recorded as a test failure, but the profile is still returned so the caller's
// expectations run and show what was read.
CPrivateProfile LoadText(CTempFolder& folder, const std::string& content)
{
    const std::string path = folder.Path("in.ini");
    CTempFolder::WriteFile(path, content);
    CPrivateProfile profile;
    EXPECT_TRUE(profile.Load(path));
    return profile;
}

TEST(PrivateProfile, NamesAreCaseInsensitiveValuesTrimmedFirstKeyWins)
{
    CTempFolder folder;
    // Only the first Name counts: the later NAME in the same section and name in the repeated
    // [device] section are ignored. The inner blank of "Zel 1" survives while the blanks and tabs
    // around it go.
    const CPrivateProfile profile = LoadText(folder, "[Device]\n  Name = \t Zel 1 \t\nNAME=second\n[device]\nname=third\n");
    EXPECT_EQ(profile.GetString("DEVICE", "name", "-"), "Zel 1");
    EXPECT_TRUE(profile.HasSection("dEvIcE"));
    EXPECT_TRUE(profile.HasKey("device", "NAME"));
    EXPECT_FALSE(profile.HasKey("device", "Other"));
    // The default goes through the same trimming as a stored value.
    EXPECT_EQ(profile.GetString("device", "Other", "fallback  "), "fallback");
}

TEST(PrivateProfile, ValueIsCutToBufferSize)
{
    CTempFolder folder;
    const CPrivateProfile profile = LoadText(folder, "[S]\nplain=abcdef\numlaut=a\xC3\xA4\n");
    struct Case { const char* key; std::size_t bufferSize; std::string expected; };
    // The size counts a terminator as a C buffer does: 4 leaves room for three bytes, "abc", and 7
    // fits all six, while 1 and 0 give an empty string. With 3, the two bytes after "a" cannot
    // both fit and are dropped together, never cut apart.
    const Case cases[] = {
        {"plain", 4, "abc"}, {"plain", 7, "abcdef"}, {"plain", 100, "abcdef"},
        {"plain", 1, ""},    {"plain", 0, ""},       {"umlaut", 3, "a"}, {"umlaut", 4, "a\xC3\xA4"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(profile.GetString("S", c.key, "", c.bufferSize), c.expected) << c.key << " " << c.bufferSize;
}

TEST(PrivateProfile, IntegerIsTheLeadingDecimalNumber)
{
    CTempFolder folder;
    const CPrivateProfile profile = LoadText(
        folder, "[S]\na=12\nb=-7x\nc=+3\nd=abc\ne=\nf= 42 \ng=0x1F\nh=99999999999999999999999\n");
    struct Case { const char* key; long expected; };
    // Only a missing key yields the default 55; a value without leading digits, even an empty one,
    // reads as 0. "0x1F" stops at the x after the 0, and a number too large for long ends at
    // LONG_MAX.
    const Case cases[] = {{"a", 12}, {"b", -7}, {"c", 3},  {"d", 0},
                          {"e", 0},  {"f", 42}, {"g", 0}, {"h", LONG_MAX}, {"missing", 55}};
    for (const Case& c : cases)
        EXPECT_EQ(profile.GetInt("S", c.key, 55), c.expected) << c.key;
}

TEST(PrivateProfile, WritingKeepsEverythingElseAndSavesWithCrLf)
{
    CTempFolder folder;
    CPrivateProfile profile = LoadText(folder,
                                       "; head comment\n"
                                       "[First]\n"
                                       "Alpha = 1\n"
                                       "strange line\n"
                                       "Beta=2\n"
                                       "\n"
                                       "; trailing comment\n"
                                       "[Second]\n"
                                       "Gamma=3");
    // A key written in other case replaces the value of the existing Alpha and keeps the file's
    // spelling, but not the blanks around "=". The new Delta lands after Beta, ahead of the blank
    // line and comment that lead into [Second], and a new section goes to the end.
    profile.WriteString("FIRST", "alpha", "one");
    profile.WriteInt("first", "Delta", -4);
    profile.WriteString("Third", "Epsilon", "5");
    profile.WriteString("second", "Zeta", "6");
    EXPECT_EQ(profile.GetString("first", "ALPHA", ""), "one");

    const std::string path = folder.Path("out.ini");
    ASSERT_TRUE(profile.Save(path));
    // The unparsable "strange line" and both comments stay, and the last line, which had no line
    // end, gets CRLF like all others.
    EXPECT_EQ(CTempFolder::ReadFile(path),
              "; head comment\r\n"
              "[First]\r\n"
              "Alpha=one\r\n"
              "strange line\r\n"
              "Beta=2\r\n"
              "Delta=-4\r\n"
              "\r\n"
              "; trailing comment\r\n"
              "[Second]\r\n"
              "Gamma=3\r\n"
              "Zeta=6\r\n"
              "[Third]\r\n"
              "Epsilon=5\r\n");
}

// A value from outside (a module's text, a user's entry) never adds or changes a key.
TEST(PrivateProfile, ValuesAreWrittenAsTheyReadBack)
{
    CTempFolder folder;
    CPrivateProfile profile;
    profile.WriteString("S", "Desc", "x\nFrameSize=1");
    profile.WriteString("S", "FrameSize", "32");
    profile.WriteString("S", "Unit", "\tm\r\n[T]\rs ");
    // The replaced Desc keeps its first place, ahead of FrameSize.
    profile.WriteString("S", "Desc", "y\r\nFrameSize=2"); // replacing a key's value
    const std::string path = folder.Path("out.ini");
    ASSERT_TRUE(profile.Save(path));
    // Each CR and each LF inside a value is written as one blank, so "\r\n" becomes two blanks and
    // the text after it cannot start a key or section of its own. The leading tab and trailing
    // blank are trimmed.
    EXPECT_EQ(CTempFolder::ReadFile(path), "[S]\r\nDesc=y  FrameSize=2\r\nFrameSize=32\r\nUnit=m  [T] s\r\n");
    CPrivateProfile read = LoadText(folder, CTempFolder::ReadFile(path));
    EXPECT_EQ(read.GetInt("S", "FrameSize", 0), 32);
    EXPECT_EQ(read.GetString("S", "Unit", ""), profile.GetString("S", "Unit", ""));
    EXPECT_FALSE(read.HasSection("T"));

    // A carriage return inside a value of a file reads as the blank a save would write for it.
    const CPrivateProfile file = LoadText(folder, "[S]\nName=\r\r\nDesc=a\rb\n");
    // The lone CR becomes a blank that trimming then removes, so the value is empty rather than
    // missing and the default is not used.
    EXPECT_EQ(file.GetString("S", "Name", "-"), "");
    EXPECT_EQ(file.GetString("S", "Desc", ""), "a b");
}

TEST(PrivateProfile, CrLfInputReadsLikeLfInput)
{
    CTempFolder folder;
    const CPrivateProfile profile = LoadText(folder, "[S]\r\nkey=value\r\n");
    EXPECT_EQ(profile.GetString("S", "key", ""), "value");
}

TEST(PrivateProfile, MissingFileIsAnEmptyProfileAndAFolderCannotBeLoaded)
{
    CTempFolder folder;
    CPrivateProfile profile;
    // A missing file loads as success with no sections, while a folder at the path fails.
    EXPECT_TRUE(profile.Load(folder.Path("missing.ini")));
    EXPECT_FALSE(profile.HasSection("S"));
    EXPECT_FALSE(profile.Load(folder.Folder()));
}

TEST(PrivateProfile, FailedSaveLeavesTheOldFileAndNoTemporaryFile)
{
    CTempFolder folder;
    CPrivateProfile profile;
    profile.WriteString("S", "key", "new");

    EXPECT_FALSE(profile.Save(folder.Path("missing-folder/out.ini")));
    EXPECT_FALSE(profile.Save(""));

    // A folder in the way makes the final rename fail after the temporary file was written.
    const std::string blocked = folder.Path("blocked");
    std::filesystem::create_directory(blocked);
    CTempFolder::WriteFile(blocked + "/old.ini", "old");
    EXPECT_FALSE(profile.Save(blocked));
    EXPECT_EQ(CTempFolder::ReadFile(blocked + "/old.ini"), "old");

    // After the three failed saves the temporary folder must hold only the folder blocked.
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.Folder()))
        ++entries;
    EXPECT_EQ(entries, 1) << "temporary file left behind";
}

TEST(PrivateProfile, SaveReplacesTheOldFile)
{
    CTempFolder folder;
    const std::string path = folder.Path("opt.ini");
    CTempFolder::WriteFile(path, "[Old]\nx=1\n");
    CPrivateProfile profile;
    ASSERT_TRUE(profile.Load(path));
    profile.WriteString("Old", "x", "2");
    ASSERT_TRUE(profile.Save(path));
    // Input with LF line ends is written back with CRLF.
    EXPECT_EQ(CTempFolder::ReadFile(path), "[Old]\r\nx=2\r\n");
}

} // namespace
