#pragma once

#include "ByteImage.h"
#include "ErrorText.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CZelSignal;
class CZelSignals;

// One CAN frame the module sends: identifier, length and which of its 64 data bits are used.
class CZelCanFrame {
public:
    explicit CZelCanFrame(uint32_t canId = 0) : m_canId(canId) {}

    uint32_t CanId() const { return m_canId; }
    uint8_t Dlc() const { return m_dlc; }
    const std::array<uint8_t, 8>& Occupancy() const { return m_occupancy; }
    bool IsBitSet(uint32_t bit) const { return bit < 64 && (m_occupancy[bit / 8] >> (bit % 8)) & 1; }
    bool IsEmpty() const { return m_occupancy == kEmpty; }

    // 0 nothing to do (length 0); -1 start >= 64; -2 length > 64; -3 start + length > 64; else 1.
    int SetBits(uint32_t start, uint32_t length);
    int ClearBits(uint32_t start, uint32_t length);
    void ClearOccupancy() { m_occupancy = kEmpty; }
    void SaveOccupancy() { m_savedOccupancy = m_occupancy; }
    void RestoreOccupancy() { m_occupancy = m_savedOccupancy; }
    // Dlc = number of the highest occupied byte, 0 when none.
    void ComputeDlc();

    // The module's 6-byte frame record.
    ByteImage<6> Record() const;
    // "MSB - " then bytes 7..0 as bits 7..0, each byte followed by a blank, then "- LSB".
    std::string PictureText() const;

private:
    static constexpr std::array<uint8_t, 8> kEmpty{};
    int ChangeBits(uint32_t start, uint32_t length, bool set);

    uint32_t m_canId = 0;
    uint8_t m_dlc = 0;
    std::array<uint8_t, 8> m_occupancy{};
    std::array<uint8_t, 8> m_savedOccupancy{};
};

// The module's 17-byte task record: where one switched-on signal goes.
class CZelTask : public ByteImage<17> {
public:
    static constexpr std::size_t kMode = 0, kCanIndex = 1, kDataBytes = 2, kAddress = 3, kAddress2 = 5,
                                 kWordIndex = 7, kCanId = 9, kCanOffset = 13, kCanTransmit = 15;

    uint8_t Mode() const { return Get<uint8_t>(kMode); }
    uint8_t CanIndex() const { return Get<uint8_t>(kCanIndex); }
    uint8_t DataBytes() const { return Get<uint8_t>(kDataBytes); }
    uint16_t Address() const { return Get<uint16_t>(kAddress); }
    uint16_t Address2() const { return Get<uint16_t>(kAddress2); }
    uint16_t WordIndex() const { return Get<uint16_t>(kWordIndex); }
    uint32_t CanId() const { return Get<uint32_t>(kCanId); }
    uint16_t CanOffset() const { return Get<uint16_t>(kCanOffset); }
    uint16_t CanTransmit() const { return Get<uint16_t>(kCanTransmit); }
};

// The CAN-ID list and task entries derived from a device's switched-on signals.
class CZelTaskList : public CErrorText {
public:
    static constexpr uint32_t kMaxFrames = 10;
    static constexpr uint32_t kMaxEntries = 32;

    uint32_t FrameCount() const { return static_cast<uint32_t>(m_frames.size()); }
    uint32_t EntryCount() const { return static_cast<uint32_t>(m_entries.size()); }
    CZelCanFrame* GetFrame(uint32_t n);
    const CZelCanFrame* GetFrame(uint32_t n) const;
    CZelTask* GetEntry(uint32_t n);
    const CZelTask* GetEntry(uint32_t n) const;

    // 1-based position of the frame with canId, 0 when there is none.
    uint32_t FindFrame(uint32_t canId) const;
    // 1 appended; 0 present already; -1 the list is full.
    int AddFrame(uint32_t canId);
    // Replaces the entries with n zeroed ones; -1 when n exceeds the limit.
    int CreateEntries(uint32_t n);
    // Sum over the frames of their data bits plus 60 bits each.
    uint32_t BitsPerCycle() const;
    std::string PictureText(uint32_t n) const;

    // Derives frames and entries anew from the switched-on signals. 1 built; 0 no frame;
    // -1 too many signals; -2 missing signal; -3 frame limit or bit range; -5 data length,
    // which also leaves "Datalength invalid" in deviceStatus.
    int Build(const CZelSignals& signals, CErrorText& deviceStatus);

private:
    int Fail(int code, const char* message);
    void SortFrames();
    int FillEntries(const CZelSignals& signals, CErrorText& deviceStatus);

    std::vector<std::unique_ptr<CZelCanFrame>> m_frames;
    std::vector<std::unique_ptr<CZelTask>> m_entries;
};

// Places signals one after the other on the 16-bit words of consecutive identifiers.
// canId and offset are the caller's running values; the first call only normalises them.
void AutoPlace(CZelSignal& signal, uint32_t& canId, uint32_t& offset, bool first);
// How many consecutive identifiers AutoPlace fills with that many signals (four 16-bit words each).
uint32_t AutoPlaceIdentifiers(uint32_t signalCount);
// Every signal of the list placed by AutoPlace from startId on.
void AutoPlaceAll(CZelSignals& signals, uint32_t startId);
