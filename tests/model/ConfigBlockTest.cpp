/*
 * Tests the 83-byte CZelConfigBlock: its default bytes, TakeOver from a module's image, and the
 * width and trimming of its description field. Also tests the CRC-16 configuration checksum a
 * CZelDevice builds from the block and compares with the module's. Expected checksums are computed
 * separately with Crc16Continue.
 */
#include "CRCTools.h"
#include "ModelTestSupport.h"
#include "ZelConfigBlock.h"

#include "gtest/gtest.h"

#include <cstring>

namespace {

TEST(ConfigBlock, DefaultsSitAtTheirOffsets)
{
    const CZelConfigBlock block;
    // Every byte not set below must be zero; the baudrate is stored lowest byte first.
    uint8_t expected[83] = {};
    expected[0] = 32;
    expected[2] = 32;
    expected[4] = 1;
    expected[20] = 0x20; // 500000 = 0x0007A120
    expected[21] = 0xA1;
    expected[22] = 0x07;
    EXPECT_EQ(0, std::memcmp(expected, block.Data(), 83));
}

TEST(ConfigBlock, TakeOverKeepsReservedBytesAndClearsTransferFields)
{
    ByteImage<83> fromModule;
    // 0xA0 + i % 16 makes every byte nonzero, so any cleared byte stands out.
    for (std::size_t i = 0; i < 83; ++i)
        fromModule.Set<uint8_t>(i, static_cast<uint8_t>(0xA0 + i % 16));
    CZelConfigBlock block;
    block.TakeOver(fromModule);
    for (std::size_t i = 0; i < 83; ++i) {
        // Only bytes 13–17 and 24–33 are zeroed; every other byte, reserved ones included, is
        // copied unchanged.
        const bool cleared = (i >= 13 && i <= 17) || (i >= 24 && i <= 33);
        EXPECT_EQ(cleared ? 0 : fromModule.Get<uint8_t>(i), block.Get<uint8_t>(i)) << "byte " << i;
    }
}

TEST(ConfigBlock, DescIsCutToItsWidthAndTrimmed)
{
    CZelConfigBlock block;
    // The field is 20 bytes wide and ends at byte 82, the block's last: "Pressure module fron" is
    // exactly 20 characters.
    block.SetDesc("Pressure module front axle");
    EXPECT_EQ("Pressure module fron", block.Desc());
    EXPECT_EQ('n', block.Get<char>(82)); // full width, no terminator
    block.SetDesc("  Pressure module front axle");
    EXPECT_EQ("Pressure module fron", block.Desc()); // trimmed first: blanks take no room
    block.SetDesc("  Pressure module f  ");
    // Trailing blanks are trimmed too, including those that fit within the width.
    EXPECT_EQ("Pressure module f", block.Desc());
    block.SetDesc("  short  ");
    EXPECT_EQ("short", block.Desc());
}

TEST(ConfigurationChecksum, NewDeviceWithoutSignals)
{
    CModelTestEnvironment environment;
    CZelDevice device(1, CZelDevice::kUserKind);
    const uint16_t block = Crc16Continue(CZelConfigBlock().Data(), 83);
    // The device checksum is a CRC-16 over four bytes: the block's CRC low byte first, then, with
    // no signals, two 0xFF bytes.
    const uint8_t combined[4] = {static_cast<uint8_t>(block), static_cast<uint8_t>(block >> 8), 0xFF, 0xFF};
    device.SetModified();
    // Computing the checksum clears the modified flag set just before.
    EXPECT_EQ(Crc16Continue(combined, 4), device.ComputeConfigurationChecksum());
    EXPECT_EQ(device.ConfigurationChecksum(), Crc16Continue(combined, 4));
    EXPECT_FALSE(device.IsModified());
}

TEST(ConfigurationChecksum, ChangesWithEverySignalRecordByte)
{
    CModelTestEnvironment environment;
    CZelDevice device(1, CZelDevice::kUserKind);
    AddSignal(device, 0x100, 0);
    const uint16_t before = device.ComputeConfigurationChecksum();
    // Even the info text counts, so any change to a signal record alters the checksum.
    device.Signals().GetAt(1)->SetInfo("x");
    EXPECT_NE(before, device.ComputeConfigurationChecksum());
}

TEST(ConfigurationChecksum, CompareWithModule)
{
    CModelTestEnvironment environment;
    CZelDevice device(1, CZelDevice::kUserKind);
    device.SetModuleChecksum(0x1234);
    EXPECT_EQ(-1, device.CompareChecksums()); // nothing computed yet
    const uint16_t own = device.ComputeConfigurationChecksum();
    // Module checksum 0 gives -1, as having no checksum does. A mismatch gives 1 and a match 0,
    // and only a match makes ParametersEqual true. The last case shows that a match does not
    // persist.
    const struct {
        uint16_t module;
        int result;
        bool equal;
    } cases[] = {{0, -1, false}, {static_cast<uint16_t>(own ^ 1), 1, false}, {own, 0, true},
                 {static_cast<uint16_t>(own ^ 1), 1, false}};
    for (const auto& c : cases) {
        device.SetModuleChecksum(c.module);
        EXPECT_EQ(c.result, device.CompareChecksums()) << c.module;
        EXPECT_EQ(c.equal, device.ParametersEqual()) << c.module;
    }
}

} // namespace
