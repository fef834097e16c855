/*
 * Checks the CCP settings' checksum against an independent CRC over fixed bytes, the default
 * values in both the getters and the service block, and change detection against a stored
 * checksum.
 */
#include "CRCTools.h"
#include "CcpSettings.h"

#include <gtest/gtest.h>

namespace {

// The bytes the default settings' checksum is expected to cover.
const uint8_t kDefaultBytes[] = {0x64, 0x00, 0xE1, 0x07, 0x00, 0x00, 0x67, 0x06, 0x00, 0x00};

TEST(CcpSettings, ChecksumCoversAddressDtoAndCroLittleEndian)
{
    const CCcpSettings settings;
    uint16_t expected = 0;
    ASSERT_EQ(CRC16(kDefaultBytes, sizeof kDefaultBytes, &expected, true), 0);
    EXPECT_EQ(settings.Checksum(), expected);
    // With a seed, the checksum must continue a CRC from that seed over the same bytes.
    EXPECT_EQ(settings.Checksum(0x1234), Crc16Continue(kDefaultBytes, sizeof kDefaultBytes, 0x1234));
}

TEST(CcpSettings, ConstructionGivesTheDefaultsInValuesAndServiceBlock)
{
    CCcpSettings settings;
    EXPECT_EQ(settings.GetStationAddress(), 100);
    EXPECT_EQ(settings.GetDtoId(), 2017u);
    EXPECT_EQ(settings.GetCroId(), 1639u);
    EXPECT_EQ(settings.ServiceBlock().Get<uint16_t>(ServiceParameterBlock::CcpAddress), 100);
    EXPECT_EQ(settings.ServiceBlock().Get<uint32_t>(ServiceParameterBlock::DtoId), 2017u);
    EXPECT_EQ(settings.ServiceBlock().Get<uint32_t>(ServiceParameterBlock::CroId), 1639u);
    settings.SetStationAddress(0);
    EXPECT_EQ(settings.GetStationAddress(), 0);
}

TEST(CcpSettings, ChangeDetection)
{
    CCcpSettings settings;
    // The defaults: a program that loaded nothing has nothing to save.
    EXPECT_FALSE(settings.IsChanged());
    settings.SetStationAddress(7);
    EXPECT_TRUE(settings.IsChanged());
    settings.StoreChecksum();
    EXPECT_FALSE(settings.IsChanged());
    settings.SetStationAddress(CCcpSettings::kDefaultStationAddress);
    settings.StoreChecksum();

    struct Step { uint32_t croId; bool changed; };
    // Going back to the stored value clears the change, so IsChanged compares checksums rather
    // than tracking writes.
    const Step steps[] = {{1639, false}, {1640, true}, {1639, false}};
    for (const Step& step : steps) {
        settings.SetCroId(step.croId);
        EXPECT_EQ(settings.IsChanged(), step.changed) << step.croId;
    }
    settings.SetDtoId(0x7E2);
    EXPECT_TRUE(settings.IsChanged());
    // The defaults match the checksum stored above, so nothing counts as changed.
    settings.SetDefaults();
    EXPECT_FALSE(settings.IsChanged());
}

} // namespace
