/*
 * Tests how CZelDevices saves and loads its devices as an INI-style file of [SYSTEM] and
 * [DEVICE_n] sections, and how it loads hardware models. Saved text has a fixed key order, CRLF
 * line ends, and comma-separated SIGNAL_n and SIGNAL_USER_n lines. Texts that would break a line
 * or shift a field therefore reach the file with blanks in their place. The bool given to Save and
 * Load decides whether the CCP keys and the CAN baudrate are written or read. Load returns 0 on
 * success and -3 for a rejected file, which changes nothing and leaves its reason as the first
 * text; Save returns 1.
 */
#include "ModelTestSupport.h"
#include "ZelDevices.h"

#include "gtest/gtest.h"

#include <sys/stat.h>

namespace {

// A minimal device section with only Name and Desc, appended to the system lines in the
// hand-written files below.
const std::string kDevice1 = "[DEVICE_1]\nName=a\nDesc=b\n";

// Each test gets its own environment, which supplies file paths and the report, and an empty
// device list.
class DeviceFile : public ::testing::Test {
protected:
    // Two devices that use every field the file carries.
    void BuildConfiguration()
    {
        // Adding with no source device gives a new, empty user device; devices are numbered from
        // 1.
        devices.Add(nullptr, CZelDevice::kUserKind);
        CZelDevice& first = *devices.GetAt(1);
        first.SetName("Motor links");
        first.SetDesc("Zylinderkopf °C");
        first.SetCanChannel("Kvaser_Leaf_1_1");
        first.SetFrameSize(16);
        first.SetGroupSize(8);
        first.SetGroupRepeat(2);
        first.SetDataReduction(3);
        first.SetFrequencyHz(1000);
        first.SetCanBaudrate(125000);
        first.SetByteOrder(1);
        // Together, the two signals and the second, empty device use every device, signal and CCP
        // key the file carries.
        CZelSignal& temperature = AddSignal(first, 0x120, 0);
        temperature.SetName("T1");
        temperature.SetUnit("°C");
        temperature.SetFrom(-40.5);
        temperature.SetTo(215.25);
        temperature.SetScaleMode(1);
        temperature.SetSlot(4);
        temperature.SetComment("Einlass");
        temperature.SetInfo("Kopf, links"); // a comma, which the comma-separated lines could not keep
        CZelSignal& pressure = AddSignal(first, 0x121, 8, 8);
        pressure.SetName("P1");
        pressure.SetUnit("bar");
        pressure.SetSigned(1);
        pressure.SetOn(0);
        devices.Add(nullptr, CZelDevice::kUserKind);
        devices.GetAt(2)->SetName("Leer");
        devices.GetAt(2)->SetDesc("ohne Signale");
        devices.Ccp().SetStationAddress(7);
        devices.Ccp().SetCroId(0x600);
        devices.Ccp().SetDtoId(0x601);
        devices.Renumber(); // switching a signal off does not recalculate by itself
    }

    CModelTestEnvironment environment;
    CZelDevices devices;
};

TEST_F(DeviceFile, SaveAndLoadGiveTheSameRecords)
{
    BuildConfiguration();
    const std::string path = environment.PathOf("round.cfg");
    // Saving clears the changed count.
    ASSERT_EQ(1, devices.Save(path, true));
    EXPECT_EQ(0u, devices.ConfigurationChanged());

    CZelDevices loaded;
    // Load reports success with 0, unlike Save's 1.
    ASSERT_EQ(0, loaded.Load(path, CZelDevice::kUserKind, true));
    ASSERT_EQ(2u, loaded.Count());
    for (uint32_t n = 1; n <= 2; ++n) {
        const CZelDevice& saved = *devices.GetAt(n);
        const CZelDevice& read = *loaded.GetAt(n);
        EXPECT_EQ(saved.Name(), read.Name());
        EXPECT_EQ(saved.CanChannel(), read.CanChannel());
        // The whole configuration block must match, not only the fields checked by name.
        EXPECT_EQ(saved.ConfigBlock(), read.ConfigBlock());
        EXPECT_EQ(saved.FrequencyHz(), read.FrequencyHz());
        ASSERT_EQ(saved.Signals().Count(), read.Signals().Count());
        for (uint32_t s = 1; s <= saved.Signals().Count(); ++s)
            EXPECT_EQ(saved.Signals().GetAt(s)->Record(), read.Signals().GetAt(s)->Record()) << n << "/" << s;
        EXPECT_EQ(saved.ChangeChecksum(), read.ChangeChecksum());
    }
    EXPECT_EQ(7, loaded.Ccp().GetStationAddress());
    EXPECT_EQ(0x600u, loaded.Ccp().GetCroId());
    EXPECT_EQ(0x601u, loaded.Ccp().GetDtoId());
    EXPECT_EQ(0u, loaded.ConfigurationChanged());
    // After a load the first device is selected.
    EXPECT_EQ(1u, loaded.SelectedNumber());
}

// A save keeps the replaced file's other keys: an info text emptied since must not come back from it.
TEST_F(DeviceFile, AnEmptiedInfoTextStaysEmpty)
{
    BuildConfiguration();
    const std::string path = environment.PathOf("info.cfg");
    ASSERT_EQ(1, devices.Save(path, true));
    devices.GetAt(1)->Signals().GetAt(1)->SetInfo("");
    // Keep carries over keys of the replaced file that the save does not write itself; the emptied
    // SIGNAL_INFO_1 must not be one of them.
    ASSERT_EQ(1, devices.Save(path, true, CZelDevices::OtherKeys::Keep));
    CZelDevices loaded;
    ASSERT_EQ(0, loaded.Load(path, CZelDevice::kUserKind, true));
    EXPECT_EQ("", loaded.GetAt(1)->Signals().GetAt(1)->Info());
}

TEST_F(DeviceFile, SavedTextHasTheKeyOrderAndNumberFormats)
{
    devices.Add(nullptr, CZelDevice::kUserKind);
    CZelDevice& device = *devices.GetAt(1);
    device.SetName("Dev");
    device.SetDesc("Test");
    device.SetCanChannel("Kvaser_Leaf_1_1");
    CZelSignal& signal = AddSignal(device, 256, 16);
    signal.SetName("Temp");
    signal.SetUnit("degC");
    signal.SetTo(10);
    signal.SetScaleMode(1);
    signal.SetSlot(3);
    // The comma survives because the info text has a line of its own rather than a field in a
    // comma-separated line.
    signal.SetInfo("Sensor 2, rechts");
    const std::string path = environment.PathOf("small.cfg");
    ASSERT_EQ(1, devices.Save(path, true));
    // The SYSTEM values are those of fresh CCP settings, and the device keys are new-device
    // defaults. Limits are written with six decimals, and the CAN id 256 in decimal. SIGNAL_USER_1
    // holds on, comment, CAN id and offset, as the older-file test also shows.
    EXPECT_EQ("[SYSTEM]\r\n"
              "NumDevices=1\r\n"
              "CCPAdress=100\r\n"
              "CROId=1639\r\n"
              "DTOId=2017\r\n"
              "[DEVICE_1]\r\n"
              "Name=Dev\r\n"
              "Desc=Test\r\n"
              "CanChannel=Kvaser_Leaf_1_1\r\n"
              "FrameSize=32\r\n"
              "GroupSize=32\r\n"
              "GroupRepeat=1\r\n"
              "DataReduction=0\r\n"
              "FrequencyHz=1570\r\n"
              "CanBaudrate=500000\r\n"
              "ByteOrder=0\r\n"
              "NumSignals=1\r\n"
              "SIGNAL_1=Temp, degC, 0.000000, 10.000000, 1, 16, 3, 0\r\n"
              "SIGNAL_USER_1=1, , 256, 16\r\n"
              "SIGNAL_INFO_1=Sensor 2, rechts\r\n",
              CModelTestEnvironment::ReadFile(path));
}

TEST_F(DeviceFile, WithoutSystemKeysSettingsAndBaudrateStay)
{
    const std::string path = environment.WriteFile("system.cfg", "[SYSTEM]\nNumDevices=1\nCCPAdress=5\n"
                                                                 "[DEVICE_1]\nName=a\nDesc=b\nCanBaudrate=125000\nNumSignals=0\n");
    // Without system keys, neither CCPAdress nor CanBaudrate is read; both keep their defaults.
    ASSERT_EQ(0, devices.Load(path, CZelDevice::kUserKind, false));
    EXPECT_EQ(500000u, devices.GetAt(1)->CanBaudrate());
    EXPECT_EQ(CCcpSettings::kDefaultStationAddress, devices.Ccp().GetStationAddress());
    ASSERT_EQ(0, devices.Load(path, CZelDevice::kUserKind, true));
    EXPECT_EQ(125000u, devices.GetAt(1)->CanBaudrate());
    EXPECT_EQ(5, devices.Ccp().GetStationAddress());
    // CROId is not in the file, so it keeps its default of 1639.
    EXPECT_EQ(1639u, devices.Ccp().GetCroId());
    // Settings loaded from a file do not count as changed.
    EXPECT_FALSE(devices.Ccp().IsChanged());

    const std::string models = environment.PathOf("models.ini");
    // Saving with false leaves out the baudrate and the CCP keys.
    ASSERT_EQ(1, devices.Save(models, false));
    const std::string text = CModelTestEnvironment::ReadFile(models);
    EXPECT_EQ(std::string::npos, text.find("CanBaudrate"));
    EXPECT_EQ(std::string::npos, text.find("CROId"));
}

TEST_F(DeviceFile, OlderFilesWithoutByteOrderAndSignedFlag)
{
    const std::string path = environment.WriteFile(
        "old.cfg", "[SYSTEM]\nNumDevices=1\n[DEVICE_1]\nName=a\nDesc=b\nFrameSize=8\nNumSignals=1\n"
                   "SIGNAL_1=U1, V, -5.000000, 5.000000, 1, 16, 2\nSIGNAL_USER_1=0, Kommentar, 300, 32\n");
    ASSERT_EQ(0, devices.Load(path, CZelDevice::kUserKind, true));
    const CZelDevice& device = *devices.GetAt(1);
    EXPECT_EQ(0, device.ByteOrder());
    EXPECT_EQ(8, device.FrameSize());
    EXPECT_EQ(1, device.GroupSize()); // file default differs from the new-device default
    const CZelSignal& signal = *device.Signals().GetAt(1);
    EXPECT_EQ(0, signal.Signed());
    // Limits are held as float, so they compare against float literals.
    EXPECT_EQ(-5.0f, signal.From());
    EXPECT_EQ(0, signal.On());
    EXPECT_EQ("Kommentar", signal.Comment());
    // Without a SIGNAL_INFO line the info text is empty, while the comment comes from SIGNAL_USER.
    EXPECT_EQ("", signal.Info());
    EXPECT_EQ(300u, signal.CanId());
    EXPECT_EQ(32, signal.CanOffset());
}

// Texts a module or an edit can leave in a device, and what a save and a load make of them:
// nothing may add a key or move a field.
TEST_F(DeviceFile, HeldTextsLoadBackInTheirPlaces)
{
    devices.Add(nullptr, CZelDevice::kUserKind);
    CZelDevice& device = *devices.GetAt(1);
    device.SetName("Rig");
    device.SetFrameSize(16);
    // The line break would otherwise make "FrameSize=1" a key of its own and override the 16.
    device.SetDesc("x\nFrameSize=1");
    CZelSignal& unnamed = AddSignal(device, 0x120, 0);
    unnamed.SetUnit("V");
    unnamed.SetFrom(1e-7);
    // Very small and very large limits must come back as the same record.
    unnamed.SetTo(3e38);
    CZelSignal& punctuated = AddSignal(device, 0x121, 0);
    punctuated.SetName("a,b");
    // Each CR and LF becomes a blank, giving "m  s"; commas also become blanks, so no field
    // shifts.
    punctuated.SetUnit("m\r\ns");
    punctuated.SetComment("c,d\n[DEVICE_2]");
    punctuated.SetTo(0.1);
    devices.Add(nullptr, CZelDevice::kUserKind);
    devices.GetAt(2)->SetName("Never configured"); // a new device has an empty Desc
    const std::string path = environment.PathOf("held.cfg");
    ASSERT_EQ(1, devices.Save(path, true));

    CZelDevices loaded;
    ASSERT_EQ(0, loaded.Load(path, CZelDevice::kUserKind, true));
    ASSERT_EQ(2u, loaded.Count());
    const CZelDevice& read = *loaded.GetAt(1);
    EXPECT_EQ("x FrameSize=1", read.Desc());
    EXPECT_EQ(16, read.FrameSize());
    ASSERT_EQ(2u, read.Signals().Count());
    EXPECT_EQ(unnamed.Record(), read.Signals().GetAt(1)->Record());
    const CZelSignal& second = *read.Signals().GetAt(2);
    EXPECT_EQ("a b", second.Name());
    EXPECT_EQ("m  s", second.Unit());
    EXPECT_EQ("c d [DEVICE_2]", second.Comment());
    EXPECT_EQ(0.1f, second.To());
    EXPECT_EQ(0x121u, second.CanId());
    // An empty Desc is still written as a key, because a missing Desc makes the load fail.
    EXPECT_EQ("", loaded.GetAt(2)->Desc());
}

// Signals whose name is empty: new ones and those of files written before empty fields kept
// their places.
TEST_F(DeviceFile, SignalsWithoutNameKeepTheirFields)
{
    const std::string path = environment.WriteFile(
        "unnamed.cfg", "[SYSTEM]\nNumDevices=1\n" + kDevice1 +
                           "NumSignals=1\nSIGNAL_1=, V, -5.000000, 5.000000, 1, 16, 2\nSIGNAL_USER_1=0, , 300, 8\n");
    ASSERT_EQ(0, devices.Load(path, CZelDevice::kUserKind, true));
    const CZelSignals& signals = devices.GetAt(1)->Signals();
    ASSERT_EQ(1u, signals.Count());
    EXPECT_EQ("", signals.GetAt(1)->Name());
    EXPECT_EQ("V", signals.GetAt(1)->Unit());
    EXPECT_EQ(-5.0f, signals.GetAt(1)->From());
    EXPECT_EQ(2, signals.GetAt(1)->Slot());
    EXPECT_EQ(300u, signals.GetAt(1)->CanId());
    // Two new, empty signals are added, so the save must also write unnamed signals with their
    // defaults.
    devices.GetAt(1)->Signals().Add();
    devices.GetAt(1)->Signals().Add();

    const std::string saved = environment.PathOf("saved.cfg");
    ASSERT_EQ(1, devices.Save(saved, true));
    CZelDevices loaded;
    ASSERT_EQ(0, loaded.Load(saved, CZelDevice::kUserKind, true));
    ASSERT_EQ(3u, loaded.GetAt(1)->Signals().Count());
    // signals refers into devices, which now holds three signals, so each is compared with its
    // reloaded record.
    for (uint32_t n = 1; n <= 3; ++n)
        EXPECT_EQ(signals.GetAt(n)->Record(), loaded.GetAt(1)->Signals().GetAt(n)->Record()) << n;
}

// A name or description that reads as text but is nothing once cut to its field.
TEST_F(DeviceFile, TextsEmptyOnceStoredAreCheckedAsStored)
{
    // A text beginning with a NUL byte reads as empty once stored.
    const std::string nul(1, '\0');
    const std::string path = environment.WriteFile(
        "cut.cfg", "[SYSTEM]\nNumDevices=2\n[DEVICE_1]\nName=a\nDesc=" + nul + "b\nNumSignals=0\n[DEVICE_2]\nName=c\nDesc=" + nul +
                       "d\nNumSignals=0\n");
    ASSERT_EQ(0, devices.Load(path, CZelDevice::kUserKind, true));
    EXPECT_EQ("", devices.GetAt(1)->Desc());
    EXPECT_EQ("", devices.GetAt(2)->Desc());
    const std::string saved = environment.PathOf("saved.cfg");
    // The empty descriptions must save to a file that loads again.
    ASSERT_EQ(1, devices.Save(saved, true));
    CZelDevices loaded;
    EXPECT_EQ(0, loaded.Load(saved, CZelDevice::kUserKind, true));
    EXPECT_EQ(2u, loaded.Count());
}

struct MalformedCase {
    const char* what;
    std::string content;
    std::string reason; // the error text after a failed load
};

// A comment line of the given size: it makes the file long enough that its length cannot be the
// reason for a case's failure.
std::string Padding(std::size_t bytes)
{
    return ";" + std::string(bytes, 'x') + "\n";
}

// 4096 bytes from a fixed linear congruential sequence, so every run reads the same junk.
std::string BinaryJunk()
{
    std::string junk;
    uint32_t state = 12345;
    for (int i = 0; i < 4096; ++i) {
        state = state * 1103515245 + 12345;
        junk += static_cast<char>(state >> 16);
    }
    return junk + "\n[SYSTEM]\0NumDevices=\xff\n=\n[\n";
}

// Announces two signals but holds only the first one's lines, so each case adds or omits the
// second.
const std::string kSignal1 = "NumSignals=2\nSIGNAL_1=A, V, 0, 1, 1, 16, 0\nSIGNAL_USER_1=1, , 100, 0\n";

// A file that cannot be loaded changes nothing: not the devices, not the CCP keys; its reason is
// the error text.
TEST_F(DeviceFile, MalformedFilesFailCleanlyWithTheirReason)
{
    const std::string notConfiguration = "not a configuration file: no NumDevices in [SYSTEM]";
    const MalformedCase cases[] = {
        {"NumDevices missing", "[SYSTEM]\n" + kDevice1, notConfiguration},
        {"NumDevices 0", "[SYSTEM]\nNumDevices=0\n" + kDevice1, "NumDevices=0: the file holds no devices"},
        {"NumDevices negative", "[SYSTEM]\nNumDevices=-5\n" + kDevice1,
         "NumDevices=-5 is impossible"},
        {"garbage text", "hello world\n==\n[[[\n", notConfiguration},
        {"binary file", BinaryJunk(), notConfiguration},
        {"huge NumDevices", "[SYSTEM]\nNumDevices=2000000000\n" + kDevice1,
         "NumDevices=2000000000 is impossible"},
        {"more devices than the file holds", "[SYSTEM]\nNumDevices=500\n" + kDevice1,
         "NumDevices=500 is impossible"},
        {"above the device ceiling", "[SYSTEM]\nNumDevices=1001\n" + kDevice1 + Padding(20000),
         "NumDevices=1001 is impossible (this file holds at most 1000)"},
        {"Desc missing", "[SYSTEM]\nNumDevices=1\n[DEVICE_1]\nName=a\n", "DEVICE_1: Desc is missing"},
        {"Name missing", "[SYSTEM]\nNumDevices=1\n[DEVICE_1]\nDesc=b\n", "DEVICE_1: Name is missing or empty"},
        {"Name empty once stored", "[SYSTEM]\nNumDevices=1\n[DEVICE_1]\nName=" + std::string(1, '\0') + "a\nDesc=b\n",
         "DEVICE_1: Name is missing or empty"},
        {"Name of continuation bytes only", "[SYSTEM]\nNumDevices=1\n[DEVICE_1]\nName=" + std::string(41, '\x80') +
         "\nDesc=b\n", "line 4, Name: longer than 40 bytes"},
        {"huge NumSignals", "[SYSTEM]\nNumDevices=1\n" + kDevice1 + "NumSignals=99999999\n",
         "DEVICE_1: NumSignals=99999999 is impossible"},
        {"NumSignals beyond the file", "[SYSTEM]\nNumDevices=1\n" + kDevice1 + "NumSignals=900\n",
         "DEVICE_1: NumSignals=900 is impossible"},
        {"NumSignals negative", "[SYSTEM]\nNumDevices=1\n" + kDevice1 + "NumSignals=-1\n",
         "DEVICE_1: NumSignals=-1 is impossible"},
        {"second device missing", "[SYSTEM]\nNumDevices=2\nCCPAdress=9\n" + kDevice1 + "NumSignals=0\n" + Padding(40),
         "DEVICE_2: the section is missing"},
        {"second signal line missing", "[SYSTEM]\nNumDevices=1\nCCPAdress=9\n" + kDevice1 + kSignal1,
         "DEVICE_1: SIGNAL_2 is missing"},
        {"signal line too short", "[SYSTEM]\nNumDevices=1\n" + kDevice1 + kSignal1 + "SIGNAL_2=B, V\n",
         "DEVICE_1: SIGNAL_2 cannot be read: too few values"},
        {"user line missing", "[SYSTEM]\nNumDevices=1\n" + kDevice1 + kSignal1 + "SIGNAL_2=B, V, 0, 1, 1, 16, 0\n",
         "DEVICE_1: SIGNAL_USER_2 is missing"},
        {"binary signal line", "[SYSTEM]\nNumDevices=1\n" + kDevice1 + "NumSignals=1\nSIGNAL_1=\x01\xfe,\x80\x81,\x7f\n",
         "DEVICE_1: SIGNAL_1 cannot be read: too few values"},
    };
    for (const MalformedCase& c : cases) {
        CZelDevices loaded;
        // A device named "keep" and station address 7 are set up to show that a failed load leaves
        // both untouched.
        loaded.Add(nullptr, CZelDevice::kUserKind);
        loaded.GetAt(1)->SetName("keep");
        loaded.Ccp().SetStationAddress(7);
        const uint32_t reports = environment.platform.report.EntryCount();
        EXPECT_EQ(-3, loaded.Load(environment.WriteFile("bad.cfg", c.content), 1, true)) << c.what;
        // rfind(reason, 0) == 0 means the first text begins with the expected reason; details may
        // follow.
        EXPECT_EQ(0u, loaded.FirstText().rfind(c.reason, 0)) << c.what << ": " << loaded.FirstText();
        ASSERT_EQ(1u, loaded.Count()) << c.what;
        EXPECT_EQ("keep", loaded.GetAt(1)->Name()) << c.what;
        EXPECT_EQ(7, loaded.Ccp().GetStationAddress()) << c.what;
        // Every rejected file also adds a report entry.
        EXPECT_GT(environment.platform.report.EntryCount(), reports) << c.what;
    }
}

// The hardware models: a broken one is left out and named, the others are offered.
TEST_F(DeviceFile, BrokenModelsAreLeftOutAndNamed)
{
    const std::string model1 = "[DEVICE_1]\nName=One\nDesc=first\nNumSignals=1\nSIGNAL_1=A, V, 0, 1, 1, 16, 0\n";
    const std::string model3 = "[DEVICE_3]\nName=Three\nDesc=third\nNumSignals=1\nSIGNAL_1=C, V, 0, 1, 1, 16, 0\n";
    // A named pipe is rejected by its file type, with its own reason.
    const std::string fifo = environment.PathOf("models.fifo");
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
    const struct {
        const char* what;
        std::string path;
        std::vector<std::string> offered;
        std::string problems;
    } cases[] = {
        {"whole", environment.WriteFile("whole.ini", "[SYSTEM]\nNumDevices=1\n" + model1), {"One"}, ""},
        {"pipe", fifo, {}, "it is a FIFO (named pipe)\n"},
        {"folder", environment.PathOf(""), {}, "it is a folder\n"},
        {"junk", environment.WriteFile("junk.ini", BinaryJunk()), {}, "not a configuration file: no NumDevices in [SYSTEM]\n"},
        {"absurd NumDevices", environment.WriteFile("many.ini", "[SYSTEM]\nNumDevices=99999\n" + model1), {},
         "NumDevices=99999 is impossible"},
        {"missing sections", environment.WriteFile("missing.ini", "[SYSTEM]\nNumDevices=4\n" + model1 + model3),
         {"One", "Three"}, "DEVICE_2: the section is missing\nDEVICE_4: the section is missing\n"},
        {"absurd NumSignals",
         environment.WriteFile("signals.ini", "[SYSTEM]\nNumDevices=3\n" + model1 +
                                                  "[DEVICE_2]\nName=Two\nDesc=second\nNumSignals=5000\n" + model3),
         {"One", "Three"}, "DEVICE_2: NumSignals=5000 is impossible"},
        {"junk signal line",
         environment.WriteFile("line.ini", "[SYSTEM]\nNumDevices=3\n" + model1 +
                                               "[DEVICE_2]\nName=Two\nDesc=second\nNumSignals=1\nSIGNAL_1=\x01\xfe\n" +
                                               model3),
         {"One", "Three"}, "DEVICE_2: SIGNAL_1 cannot be read: too few values\n"},
    };
    for (const auto& c : cases) {
        CZelDevices models;
        // LoadModels returns 0 only when nothing was wrong, and -3 otherwise. Its text lists each
        // problem on its own line, while the sound models are still offered.
        EXPECT_EQ(c.problems.empty() ? 0 : -3, models.LoadModels(c.path)) << c.what;
        EXPECT_EQ(0u, models.Text().rfind(c.problems, 0)) << c.what << ": " << models.Text();
        std::vector<std::string> offered;
        for (uint32_t n = 1; n <= models.Count(); ++n) {
            offered.push_back(models.GetAt(n)->Name());
            // Offered models are numbered from 1 without gaps, so "Three" becomes model 2.
            EXPECT_EQ(n, models.GetAt(n)->Index()) << c.what;
            EXPECT_EQ(CZelDevice::kModelKind, models.GetAt(n)->Kind()) << c.what;
        }
        EXPECT_EQ(c.offered, offered) << c.what;
        // Loading models never counts as a change.
        EXPECT_EQ(0u, models.ConfigurationChanged()) << c.what;
    }
}

TEST_F(DeviceFile, PathsAndSaveFailures)
{
    // An empty path fails with -1, unlike the -3 of a file that cannot be read.
    EXPECT_EQ(-1, devices.Load("", 1, true));
    EXPECT_EQ(-3, devices.Load(environment.PathOf("missing.cfg"), 1, true));
    EXPECT_EQ("No such file or directory", devices.FirstText());
    // PathOf("") is the test folder itself.
    EXPECT_EQ(-3, devices.Load(environment.PathOf(""), 1, true)); // a folder
    EXPECT_EQ("it is a folder", devices.FirstText());
    devices.Add(nullptr, 1);
    EXPECT_EQ(-1, devices.Save("", true));
    EXPECT_EQ(-3, devices.Save(environment.PathOf("no/such/folder.cfg"), true));
    // A failed save leaves the configuration marked as changed.
    EXPECT_NE(0u, devices.ConfigurationChanged());
}

TEST_F(DeviceFile, ShippedModelsLoadWithoutSystemKeys)
{
    devices.Ccp().SetCroId(0x555);
    // The shipped models file loads without system keys, so the CROId set just before stays.
    ASSERT_EQ(0, devices.Load(ZELCAN_MODELS_FILE, CZelDevice::kModelKind, false));
    EXPECT_EQ(0x555u, devices.Ccp().GetCroId());
    ASSERT_GE(devices.Count(), 2u);
    for (uint32_t n = 1; n <= devices.Count(); ++n) {
        const CZelDevice& model = *devices.GetAt(n);
        EXPECT_EQ(CZelDevice::kModelKind, model.Kind());
        EXPECT_FALSE(model.Name().empty());
        EXPECT_GE(model.Signals().Count(), 4u) << model.Name();
        EXPECT_EQ(16, model.Signals().GetAt(1)->DataLength());
        EXPECT_EQ(nullptr, model.TaskList());
    }
    CZelDevices configuration;
    // Adding a model as a user device copies its signals and gives it the task list that models
    // lack.
    configuration.Add(devices.GetAt(2), CZelDevice::kUserKind);
    EXPECT_EQ(devices.GetAt(2)->Signals().Count(), configuration.GetAt(1)->Signals().Count());
    EXPECT_NE(nullptr, configuration.GetAt(1)->TaskList());
}

} // namespace
