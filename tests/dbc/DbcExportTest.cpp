/*
 * Exercises the DBC export of a device. CZelDevice::ExportDbc and CDbcFile::Write turn the
 * device's CAN frames into a fixed header, then one BO_ line per written frame and one SG_ line
 * per named signal. Each test builds devices through the fixture in its own temporary folder,
 * exports to device.dbc and compares the whole file byte for byte. The station address read from
 * CCcpSettings goes into every message name, and it is 100 unless a test sets the service block. A
 * return of 0 means written and -1 means refused.
 */
#include "CanDbcFile.h"
#include "CcpSettings.h"
#include "TestPlatform.h"
#include "ZelDevices.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Every export begins with this header. Its node list names KALVOR, the sender written at the end
// of every BO_ and SG_ line.
const std::string kHeader = "VERSION \"HIPBNYYYYYYYYYYYYYYYYYYYYYYYYYYY\"\n\n"
                            "BS_:\n\n"
                            "BU_: KALVOR VECTOR\n\n";

class DbcExport : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder is named after the running test, so no two tests share files. It is removed
        // before being made again so that files left by an earlier aborted run never show up in
        // FolderEntries.
        m_folder = fs::temp_directory_path() /
                   ("dbc-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
        m_path = (m_folder / "device.dbc").string();
    }
    void TearDown() override { fs::remove_all(m_folder); }

    CZelDevice& NewDevice(const std::string& name, uint16_t kind = CZelDevice::kUserKind)
    {
        // Add returns the index of the new device, which GetAt resolves, and the device stays in
        // m_devices for the whole test.
        CZelDevice& device = *m_devices.GetAt(m_devices.Add(nullptr, kind));
        device.SetName(name);
        return device;
    }

    // With the defaults the signal is switched on, unsigned and has no unit, and it sits at offset
    // 0 of frame 0x120, which the BO_ lines write in decimal as 288.
    static CZelSignal& AddSignal(CZelDevice& device, const std::string& name, uint32_t canId = 0x120,
                                 uint16_t canOffset = 0, const std::string& unit = "", uint16_t isSigned = 0,
                                 uint8_t on = 1)
    {
        CZelSignal& signal = *device.Signals().GetAt(device.Signals().Add());
        signal.SetName(name);
        signal.SetUnit(unit);
        signal.SetSigned(isSigned);
        signal.SetOn(on);
        signal.SetCanId(canId);
        signal.SetCanOffset(canOffset);
        return signal;
    }

    // The "Test Rig #1" device: two 16-bit signals in frame 0x120.
    CZelDevice& TestRig(uint16_t byteOrder)
    {
        CZelDevice& device = NewDevice("Test Rig #1");
        // Byte order 0 gives Intel lines (@1) and 1 gives Motorola lines (@0), as the two tests
        // below show.
        device.SetByteOrder(byteOrder);
        AddSignal(device, "U1", 0x120, 0, "V");
        AddSignal(device, "U2", 0x120, 16, "V");
        return device;
    }

    std::string Exported() const
    {
        // The file is read in binary mode, so the comparison sees the exact bytes, including that
        // every line ends in a bare "\n".
        std::ifstream in(m_path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::vector<std::string> FolderEntries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_folder))
            names.push_back(entry.path().filename().string());
        return names;
    }

    CTestPlatform m_platform;
    // The address is read from m_ccp on each call, so a test that changes the CCP address in the
    // service block changes the station for the next export.
    uint16_t Station() const { return m_ccp.ModuleStationAddress(); }

    CCcpSettings m_ccp;
    CZelDevices m_devices;
    fs::path m_folder;
    std::string m_path;
};

TEST_F(DbcExport, IntelDeviceGivesOneMessageWithItsSignals)
{
    // Signals at offsets 0 and 16 fill four bytes, so the frame length is 4. "Test Rig #1" filters
    // to "Test_Rig_1".
    ASSERT_EQ(TestRig(0).ExportDbc(m_path, Station()), 0);
    EXPECT_EQ(Exported(), kHeader + "BO_ 288 Test_Rig_1_100_Botschaft_1: 4 KALVOR\n"
                                    "SG_ U1 : 0|16@1+ (1,0) [0|65536] \"V\" KALVOR\n"
                                    "SG_ U2 : 16|16@1+ (1,0) [0|65536] \"V\" KALVOR\n");
}

TEST_F(DbcExport, MotorolaDeviceMovesStartBitsToTheMostSignificantBit)
{
    // For Motorola the start bit names the signal's most significant bit, so offset 0 becomes 7
    // and offset 16 becomes 23.
    ASSERT_EQ(TestRig(1).ExportDbc(m_path, Station()), 0);
    EXPECT_EQ(Exported(), kHeader + "BO_ 288 Test_Rig_1_100_Botschaft_1: 4 KALVOR\n"
                                    "SG_ U1 : 7|16@0+ (1,0) [0|65536] \"V\" KALVOR\n"
                                    "SG_ U2 : 23|16@0+ (1,0) [0|65536] \"V\" KALVOR\n");
}

TEST_F(DbcExport, ScaledSignalGivesFactorOffsetAndRangeInShortestForm)
{
    CZelDevice& device = NewDevice("Rig");
    CZelSignal& percent = AddSignal(device, "Level", 0x100, 0, "%");
    // In scale mode 1 the factor is (to - from) / 65536 with six significant digits. Level spans
    // 0..100, which gives 100 / 65536 = 0.00152588. Temp spans -40..-39.5, which gives 0.5 / 65536
    // = 7.62939e-06 with offset -40, and it is marked signed by "-". Unscaled signals show
    // [0|65536] instead.
    percent.SetScaleMode(1);
    percent.SetTo(100);
    CZelSignal& shifted = AddSignal(device, "Temp", 0x100, 16, "degC", 1);
    shifted.SetScaleMode(1);
    shifted.SetFrom(-40);
    shifted.SetTo(-39.5);

    ASSERT_EQ(device.ExportDbc(m_path, Station()), 0);
    EXPECT_EQ(Exported(), kHeader + "BO_ 256 Rig_100_Botschaft_1: 4 KALVOR\n"
                                    "SG_ Level : 0|16@1+ (0.00152588,0) [0|100] \"%\" KALVOR\n"
                                    "SG_ Temp : 16|16@1- (7.62939e-06,-40) [-40|-39.5] \"degC\" KALVOR\n");
}

TEST_F(DbcExport, MessageNameFromFilteredDeviceNameAndStationAddress)
{
    struct Case {
        std::string deviceName;
        uint16_t station;
        std::string messageName;
    };
    // The device name loses punctuation and non-ASCII bytes, spaces become underscores, and the
    // result is cut to 10 characters. So the first name becomes "PrfstandNord_Ost" and is cut to
    // "PrfstandNo". An empty name falls back to ZEL, and station numbers are written as they are,
    // without padding.
    const Case cases[] = {
        {"Pr\xC3\xBC" "fstand-Nord Ost", 100, "PrfstandNo_100_Botschaft_1"},
        {"A.b,c;d e_f", 100, "Abcd_e_f_100_Botschaft_1"},
        {"", 100, "ZEL_100_Botschaft_1"},
        {"Rig", 7, "Rig_7_Botschaft_1"},
        {"Rig", 65535, "Rig_65535_Botschaft_1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deviceName);
        // Each case sets the station before exporting. Devices pile up in m_devices, but each
        // export rewrites the same file with only this case's device.
        m_ccp.ServiceBlock().Set<uint16_t>(ServiceParameterBlock::CcpAddress, c.station);
        CZelDevice& device = NewDevice(c.deviceName);
        AddSignal(device, "U1");
        ASSERT_EQ(device.ExportDbc(m_path, Station()), 0);
        EXPECT_EQ(Exported(), kHeader + "BO_ 288 " + c.messageName + ": 2 KALVOR\n" +
                                  "SG_ U1 : 0|16@1+ (1,0) [0|65536] \"\" KALVOR\n");
    }
}

TEST_F(DbcExport, SignalNameIsFilteredLikeTheDeviceName)
{
    CZelDevice& device = NewDevice("Rig");
    // Signal names follow the same filter with a limit of 20 characters. The first drops the
    // brackets, the slash and the non-ASCII bytes to become "Motor_Temp_l2", and the second is cut
    // after "klmnopqrs".
    AddSignal(device, "Motor Temp (\xC3\xB6l)/2", 0x120, 0);
    AddSignal(device, "abcdefghij klmnopqrstuvw", 0x120, 16);
    ASSERT_EQ(device.ExportDbc(m_path, Station()), 0);
    EXPECT_EQ(Exported(), kHeader + "BO_ 288 Rig_100_Botschaft_1: 4 KALVOR\n"
                                    "SG_ Motor_Temp_l2 : 0|16@1+ (1,0) [0|65536] \"\" KALVOR\n"
                                    "SG_ abcdefghij_klmnopqrs : 16|16@1+ (1,0) [0|65536] \"\" KALVOR\n");
}

TEST_F(DbcExport, FrameWithoutRegisteredSignalsIsSkippedAndDoesNotCountAsMessage)
{
    CZelDevice& device = NewDevice("Rig");
    AddSignal(device, "Zero", 0, 0);
    AddSignal(device, "U1", 0x120, 0);
    AddSignal(device, "Off", 0x130, 0, "", 0, 0);
    AddSignal(device, "U2", 0x140, 8);
    // The task list holds three frames, but only 0x120 and 0x140 get a BO_ line. Message numbers
    // count written messages only, so 0x140 is Botschaft_2, and U2 at offset 8 ends at bit 24,
    // which gives length 3.
    ASSERT_EQ(device.TaskList()->FrameCount(), 3u);

    // CDbcFile is used directly here so that SignalLineCount can be read after the write.
    CDbcFile writer(Station());
    ASSERT_EQ(writer.Write(m_path, &device), 0);
    EXPECT_EQ(writer.SignalLineCount(), 2u);
    EXPECT_EQ(Exported(), kHeader + "BO_ 288 Rig_100_Botschaft_1: 2 KALVOR\n"
                                    "SG_ U1 : 0|16@1+ (1,0) [0|65536] \"\" KALVOR\n"
                                    "BO_ 320 Rig_100_Botschaft_2: 3 KALVOR\n"
                                    "SG_ U2 : 8|16@1+ (1,0) [0|65536] \"\" KALVOR\n");
}

TEST_F(DbcExport, UnnamedSignalGivesNoLineButKeepsItsMessage)
{
    CZelDevice& device = NewDevice("Rig");
    // A signal with an empty name keeps its frame's BO_ line with length 2, but it writes no SG_
    // line and is not counted.
    AddSignal(device, "", 0x120, 0);
    CDbcFile writer(Station());
    ASSERT_EQ(writer.Write(m_path, &device), 0);
    EXPECT_EQ(writer.SignalLineCount(), 0u);
    EXPECT_EQ(Exported(), kHeader + "BO_ 288 Rig_100_Botschaft_1: 2 KALVOR\n");
}

TEST_F(DbcExport, ModelDeviceHasNoTaskListAndIsNotExported)
{
    CZelDevice& model = NewDevice("Model", CZelDevice::kModelKind);
    AddSignal(model, "U1");
    // A model-kind device has no task list, so its export is refused before any file is created.
    EXPECT_EQ(model.ExportDbc(m_path, Station()), -1);
    EXPECT_FALSE(fs::exists(m_path));
}

TEST_F(DbcExport, RefusedRunsWriteNothing)
{
    CZelDevice& device = TestRig(0);
    CDbcFile writer(Station());
    // Each refusal (no device, an empty path, or a folder that does not exist) returns -1 and
    // leaves the test folder empty.
    EXPECT_EQ(writer.Write(m_path, nullptr), -1);
    EXPECT_EQ(writer.Write("", &device), -1);
    EXPECT_EQ(device.ExportDbc((m_folder / "missing" / "device.dbc").string(), Station()), -1);
    EXPECT_TRUE(FolderEntries().empty());
}

TEST_F(DbcExport, IdentifierAboveElevenBitsFailsAndKeepsTheEarlierExport)
{
    CZelDevice& device = TestRig(0);
    ASSERT_EQ(device.ExportDbc(m_path, Station()), 0);
    const std::string earlier = Exported();

    // Identifier 2048 needs more than 11 bits, so both the writer and ExportDbc refuse the device.
    // The earlier file keeps its content, and no second file appears beside it.
    AddSignal(device, "Far", 2048, 0);
    CDbcFile writer(Station());
    EXPECT_EQ(writer.Write(m_path, &device), -1);
    EXPECT_EQ(device.ExportDbc(m_path, Station()), -1);
    EXPECT_EQ(Exported(), earlier);
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"device.dbc"});
}

TEST_F(DbcExport, NamesThatWouldBeInvalidIdentifiersAreMended)
{
    // A name that filters to nothing falls back, the device to ZEL and the signal to Signal_1. A
    // name starting with a digit gets a leading underscore, as "1st", "2nd" and "3 Rigs" show.
    CZelDevice& device = NewDevice("\xC3\xA4#!");
    AddSignal(device, "\xC3\xB6\xC3\xBC#", 0x120, 0);
    AddSignal(device, "1st", 0x120, 16);
    AddSignal(device, "2nd", 0x130, 0);
    ASSERT_EQ(device.ExportDbc(m_path, Station()), 0);
    EXPECT_EQ(Exported(), kHeader + "BO_ 288 ZEL_100_Botschaft_1: 4 KALVOR\n"
                                    "SG_ Signal_1 : 0|16@1+ (1,0) [0|65536] \"\" KALVOR\n"
                                    "SG_ _1st : 16|16@1+ (1,0) [0|65536] \"\" KALVOR\n"
                                    "BO_ 304 ZEL_100_Botschaft_2: 2 KALVOR\n"
                                    "SG_ _2nd : 0|16@1+ (1,0) [0|65536] \"\" KALVOR\n");

    CZelDevice& digitDevice = NewDevice("3 Rigs");
    AddSignal(digitDevice, "U1");
    ASSERT_EQ(digitDevice.ExportDbc(m_path, Station()), 0);
    EXPECT_EQ(Exported(), kHeader + "BO_ 288 _3_Rigs_100_Botschaft_1: 2 KALVOR\n"
                                    "SG_ U1 : 0|16@1+ (1,0) [0|65536] \"\" KALVOR\n");
}

TEST_F(DbcExport, SignalsOfOneMessageFilteringToTheSameNameGetNumberedSuffixes)
{
    CZelDevice& device = NewDevice("Rig");
    // The first three names all filter to U_1, so the first keeps it and the later ones get _2 and
    // _3. The fourth name, U_1_2, is then already taken and becomes U_1_2_2. U_1 in frame 0x130
    // stays as it is because names are checked per message, and offset 48 makes the first message
    // 8 bytes long.
    AddSignal(device, "U 1", 0x120, 0);
    AddSignal(device, "U_1", 0x120, 16);
    AddSignal(device, "U-_1", 0x120, 32);
    AddSignal(device, "U_1_2", 0x120, 48);
    AddSignal(device, "U_1", 0x130, 0);
    ASSERT_EQ(device.ExportDbc(m_path, Station()), 0);
    EXPECT_EQ(Exported(), kHeader + "BO_ 288 Rig_100_Botschaft_1: 8 KALVOR\n"
                                    "SG_ U_1 : 0|16@1+ (1,0) [0|65536] \"\" KALVOR\n"
                                    "SG_ U_1_2 : 16|16@1+ (1,0) [0|65536] \"\" KALVOR\n"
                                    "SG_ U_1_3 : 32|16@1+ (1,0) [0|65536] \"\" KALVOR\n"
                                    "SG_ U_1_2_2 : 48|16@1+ (1,0) [0|65536] \"\" KALVOR\n"
                                    "BO_ 304 Rig_100_Botschaft_2: 2 KALVOR\n"
                                    "SG_ U_1 : 0|16@1+ (1,0) [0|65536] \"\" KALVOR\n");
}

TEST_F(DbcExport, UnitIsWrittenAsStoredExceptForDoubleQuotes)
{
    CZelDevice& device = NewDevice("Rig");
    // Units are copied byte for byte, non-ASCII bytes included. Only a double quote, which would
    // end the DBC string, becomes a single quote.
    AddSignal(device, "T", 0x120, 0, "\xC2\xB0" "C");
    AddSignal(device, "L", 0x120, 16, "in\"/s");
    ASSERT_EQ(device.ExportDbc(m_path, Station()), 0);
    EXPECT_EQ(Exported(), kHeader + "BO_ 288 Rig_100_Botschaft_1: 4 KALVOR\n"
                                    "SG_ T : 0|16@1+ (1,0) [0|65536] \"\xC2\xB0" "C\" KALVOR\n"
                                    "SG_ L : 16|16@1+ (1,0) [0|65536] \"in'/s\" KALVOR\n");
}

TEST_F(DbcExport, ExportReflectsChangesMadeSinceTheLastRecalculation)
{
    CZelDevice& device = TestRig(0);
    // GetAt counts from 1, so this switches off U2. The export recalculates the frames, and the
    // message shrinks to two bytes with only U1.
    device.Signals().GetAt(2)->SetOn(0);
    ASSERT_EQ(device.ExportDbc(m_path, Station()), 0);
    EXPECT_EQ(Exported(), kHeader + "BO_ 288 Test_Rig_1_100_Botschaft_1: 2 KALVOR\n"
                                    "SG_ U1 : 0|16@1+ (1,0) [0|65536] \"V\" KALVOR\n");
}

}  // namespace
