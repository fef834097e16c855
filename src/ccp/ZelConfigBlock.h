#pragma once

#include "ByteImage.h"
#include "ZelText.h"

#include <cstdint>
#include <string>
#include <string_view>

// The module's 83-byte configuration block, held and sent exactly as the module keeps it.
class CZelConfigBlock : public ByteImage<83> {
public:
    static constexpr std::size_t kFrameSize = 0;
    static constexpr std::size_t kGroupSize = 2;
    static constexpr std::size_t kGroupRepeat = 4;
    static constexpr std::size_t kDataReduction = 6;
    static constexpr std::size_t kByteOrder = 18;
    static constexpr std::size_t kCanBaudrate = 20;
    static constexpr std::size_t kSignalCount = 40;
    static constexpr std::size_t kTaskCount = 41;
    static constexpr std::size_t kFrameCount = 42;
    static constexpr std::size_t kDesc = 63;
    static constexpr std::size_t kDescWidth = 20;

    static constexpr uint16_t kIntel = 0;
    static constexpr uint16_t kMotorola = 1;

    CZelConfigBlock() { SetDefaults(); }

    // Reserved bytes and counts zero, the settings at their defaults.
    void SetDefaults();
    // The module keeps its own values in these bytes; the tool always holds and sends zeros there.
    void ClearTransferFields();
    // What a read from the module takes over: everything, with the transfer fields cleared.
    void TakeOver(const ByteImage<83>& fromModule);

    uint16_t FrameSize() const { return Get<uint16_t>(kFrameSize); }
    uint16_t GroupSize() const { return Get<uint16_t>(kGroupSize); }
    uint16_t GroupRepeat() const { return Get<uint16_t>(kGroupRepeat); }
    uint16_t DataReduction() const { return Get<uint16_t>(kDataReduction); }
    uint16_t ByteOrder() const { return Get<uint16_t>(kByteOrder); }
    uint32_t CanBaudrate() const { return Get<uint32_t>(kCanBaudrate); }
    uint8_t SignalCount() const { return Get<uint8_t>(kSignalCount); }
    uint8_t TaskCount() const { return Get<uint8_t>(kTaskCount); }
    uint8_t FrameCount() const { return Get<uint8_t>(kFrameCount); }
    std::string Desc() const { return GetText(kDesc, kDescWidth); }

    void SetFrameSize(uint16_t value) { Set(kFrameSize, value); }
    void SetGroupSize(uint16_t value) { Set(kGroupSize, value); }
    void SetGroupRepeat(uint16_t value) { Set(kGroupRepeat, value); }
    void SetDataReduction(uint16_t value) { Set(kDataReduction, value); }
    void SetByteOrder(uint16_t value) { Set(kByteOrder, value); }
    void SetCanBaudrate(uint32_t value) { Set(kCanBaudrate, value); }
    void SetCounts(uint8_t signalCount, uint8_t taskCount, uint8_t frameCount);
    // Stored cut to the field's width and trimmed of blanks.
    void SetDesc(std::string_view text);

    // CRC-16 over the 83 bytes, started fresh.
    uint16_t Checksum() const;
};

// The checksum the tool compares with the module's: a fresh CRC over the two bytes of the
// block checksum, continued over the two bytes of the signal records' checksum (low byte first).
uint16_t CombineConfigurationChecksum(uint16_t blockChecksum, uint16_t signalsChecksum);

