/*
 * Fills, takes over and checksums the module's configuration block: defaults start from a cleared
 * image, a block read from the module replaces the whole image before its transfer fields are
 * zeroed, and block and signal checksums fold into one CRC.
 */
#include "ZelConfigBlock.h"

#include "CRCTools.h"

void CZelConfigBlock::SetDefaults()
{
    Clear();
    SetFrameSize(32);
    SetGroupSize(32);
    SetGroupRepeat(1);
    SetCanBaudrate(500000);
}

void CZelConfigBlock::ClearTransferFields()
{
    // Bytes 13 to 17 and 24 to 33 inclusive, fifteen bytes in all.
    for (std::size_t i = 13; i <= 17; ++i)
        Set<uint8_t>(i, 0);
    for (std::size_t i = 24; i <= 33; ++i)
        Set<uint8_t>(i, 0);
}

void CZelConfigBlock::TakeOver(const ByteImage<83>& fromModule)
{
    // Clearing must follow the copy, or the module's own values would stay.
    static_cast<ByteImage<83>&>(*this) = fromModule;
    ClearTransferFields();
}

void CZelConfigBlock::SetCounts(uint8_t signalCount, uint8_t taskCount, uint8_t frameCount)
{
    Set(kSignalCount, signalCount);
    Set(kTaskCount, taskCount);
    Set(kFrameCount, frameCount);
}

void CZelConfigBlock::SetDesc(std::string_view text)
{
    SetText(kDesc, kDescWidth, FitText(text, kDescWidth), kDescWidth);
}

uint16_t CZelConfigBlock::Checksum() const
{
    uint16_t crc = 0;
    CRC16(Data(), static_cast<uint16_t>(Size()), &crc, true);
    return crc;
}

uint16_t CombineConfigurationChecksum(uint16_t blockChecksum, uint16_t signalsChecksum)
{
    const uint8_t block[2] = {static_cast<uint8_t>(blockChecksum), static_cast<uint8_t>(blockChecksum >> 8)};
    const uint8_t signals[2] = {static_cast<uint8_t>(signalsChecksum), static_cast<uint8_t>(signalsChecksum >> 8)};
    uint16_t crc = 0;
    CRC16(block, 2, &crc, true);
    // Passing false continues from the block's CRC, so swapping the two calls changes the result.
    CRC16(signals, 2, &crc, false);
    return crc;
}
