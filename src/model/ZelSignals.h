#pragma once

#include "ByteImage.h"
#include "ErrorText.h"
#include "ZelSignalRecord.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

class CPrivateProfile;
class CZelDevice;

// How values are shown: 0 scaled, 1 raw decimal, 2 raw hexadecimal, 3 two single bytes.
struct SignalView {
    int mode = 0;
    uint32_t decPlaces = 2;
};

// One measured channel of a device: its record, its scaling and its live values.
class CZelSignal : public CErrorText {
public:
    explicit CZelSignal(uint32_t number = 0);

    uint32_t Number() const { return m_number; }
    void SetNumber(uint32_t number) { m_number = number; }
    CZelDevice* Device() const { return m_device; }
    void SetDevice(CZelDevice* device) { m_device = device; }

    const CZelSignalRecord& Record() const { return m_record; }
    // Replaces the record (copy from a template, a read from the module) and recomputes.
    void SetRecord(const ByteImage<143>& record);

    std::string Name() const { return m_record.GetText(CZelSignalRecord::kName, CZelSignalRecord::kNameWidth); }
    std::string Info() const { return m_record.GetText(CZelSignalRecord::kInfo, CZelSignalRecord::kInfoWidth); }
    std::string Unit() const { return m_record.GetText(CZelSignalRecord::kUnit, CZelSignalRecord::kUnitWidth); }
    std::string Comment() const
    {
        return m_record.GetText(CZelSignalRecord::kComment, CZelSignalRecord::kCommentWidth);
    }
    float From() const { return m_record.GetFloat(CZelSignalRecord::kFrom); }
    float To() const { return m_record.GetFloat(CZelSignalRecord::kTo); }
    uint16_t DataLength() const { return m_record.Get<uint16_t>(CZelSignalRecord::kDataLength); }
    uint16_t Signed() const { return m_record.Get<uint16_t>(CZelSignalRecord::kSigned); }
    uint16_t Slot() const { return m_record.Get<uint16_t>(CZelSignalRecord::kSlot); }
    uint16_t ScaleMode() const { return m_record.Get<uint16_t>(CZelSignalRecord::kScaleMode); }
    uint32_t CanId() const { return m_record.Get<uint32_t>(CZelSignalRecord::kCanId); }
    uint16_t CanOffset() const { return m_record.Get<uint16_t>(CZelSignalRecord::kCanOffset); }
    uint8_t On() const { return m_record.Get<uint8_t>(CZelSignalRecord::kOn); }

    // Texts: cut to the field's width and trimmed; they show in the checksums only.
    void SetName(std::string_view text);
    void SetInfo(std::string_view text);
    void SetUnit(std::string_view text);
    void SetComment(std::string_view text);
    void SetOn(uint8_t on);
    // Recompute the derived values.
    void SetFrom(double value);
    void SetTo(double value);
    void SetDataLength(uint16_t length);
    void SetSigned(uint16_t isSigned);
    void SetSlot(uint16_t slot);
    void SetScaleMode(uint16_t mode);
    // Also recalculate the device.
    void SetCanId(uint32_t canId);
    void SetCanOffset(uint16_t offset);
    // Empty gives 0, above 63 gives 63.
    void SetCanOffsetText(std::string_view text);

    double Offset() const { return m_offset; }
    double Factor() const { return m_factor; }
    double Value() const { return m_value; }
    uint16_t ByteIndex() const { return m_byteIndex; }
    uint8_t BitIndex() const { return m_bitIndex; }
    bool IsUnsigned() const { return m_unsigned != 0; }
    uint32_t FrameCounter() const { return m_frameCounter; }
    uint32_t DisplayCounter() const { return m_displayCounter; }
    uint32_t RawUnsigned() const { return m_rawValue; }
    int32_t RawSigned() const { return m_signedValue; }
    // The physical value of the last decoded raw value.
    double PhysicalValue() const
    {
        return Scaled(m_unsigned ? static_cast<double>(m_rawValue) : static_cast<double>(m_signedValue));
    }

    // Also restarts the counter, value, minimum and maximum when what the signal receives changed
    // (place in the frame, length, scaling, on/off, the device's byte order); a changed name,
    // description or comment keeps them.
    void RecomputeDerived();
    void ResetMinMax() { m_firstValue = 1; }
    // Nothing received any more: counter, value, minimum and maximum start over (a new
    // connection, the device made active).
    void ForgetReceived() { RestartStatistics(); }
    // Takes one received frame's data bytes; byteOrder 1 is Motorola, anything else Intel.
    void Decode(const uint8_t data[8], uint16_t byteOrder);

    // "-" until a frame arrived: a value never measured must not look measured. Minimum and
    // maximum also after ResetMinMax, until the next frame.
    static constexpr const char* kNothingReceived = "-";
    std::string CurrentText(const SignalView& view);
    std::string CountText() const;
    std::string MinText(const SignalView& view) const;
    std::string MaxText(const SignalView& view) const;

    bool IsModified() const { return m_modified != 0; }
    void SetModified() { m_modified = 1; }
    void ClearModified() { m_modified = 0; }
    // CRC over the reserved leading u32 and the record, from start.
    uint16_t Checksum(uint16_t start = 0xFFFF) const;
    void StoreChecksum() { m_savedChecksum = Checksum(); }
    bool ChecksumChanged() const { return Checksum() != m_savedChecksum; }

    // Device file values of the "SIGNAL_" and "SIGNAL_USER_" keys; a comma inside a text is
    // written as a blank, so every field keeps its place.
    std::string SignalLine() const;
    std::string UserLine() const;
    // 1 read; 0 empty line; negative: the position of the missing field (an empty field is a
    // field), or kRefusedValue for a value outside its rule, named in refusal; the record is
    // unchanged then. The user line checks the offset against the record's data length.
    static constexpr int kRefusedValue = -20;
    int ReadSignalLine(std::string_view line, std::string* refusal = nullptr);
    int ReadUserLine(std::string_view line, std::string* refusal = nullptr);

private:
    void SetText(std::size_t offset, std::size_t width, std::string_view text);
    void RecalculateDevice();
    double Scaled(double raw) const { return raw * m_factor + m_offset; }
    std::string ValueText(uint32_t rawUnsigned, int32_t rawSigned, const SignalView& view) const;
    void DecodeUnsigned(const uint8_t data[8], bool motorola);
    void DecodeSigned(const uint8_t data[8], bool motorola);
    void TrackMinMax();
    // The fields that decide what the signal receives and how it is scaled.
    using DecodeKey = std::tuple<uint8_t, uint32_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, float, float, int>;
    DecodeKey KeyOfDecoding() const;
    void RestartStatistics();

    CZelSignalRecord m_record;
    DecodeKey m_decoding{};
    uint32_t m_number = 0;
    CZelDevice* m_device = nullptr;
    double m_offset = 0.0;
    double m_factor = 1.0;
    double m_value = 0.0;
    uint32_t m_rawValue = 0, m_rawMax = 0, m_rawMin = 0;
    int32_t m_signedValue = 0, m_signedMax = 0, m_signedMin = 0;
    uint8_t m_firstValue = 1;
    bool m_received = false;
    uint8_t m_modified = 0;
    uint16_t m_savedChecksum = 0;
    uint32_t m_frameCounter = 0;
    uint32_t m_displayCounter = 0;
    uint8_t m_unsigned = 1;
    uint16_t m_dataLength = 16;
    uint16_t m_byteIndex = 0;
    uint8_t m_bitIndex = 0;
};

// The ordered signals of one device.
class CZelSignals : public CErrorText {
public:
    // Above this a signal count in a device file is refused.
    static constexpr uint32_t kMaxFileSignals = 1000;
    // Whether a device file can hold this many signals: 0 up to the ceiling and the capacity.
    static bool FileCountFits(long numSignals, uint32_t capacity)
    {
        return numSignals >= 0 && static_cast<unsigned long>(numSignals) <= std::min(kMaxFileSignals, capacity);
    }

    uint32_t Count() const { return static_cast<uint32_t>(m_signals.size()); }
    CZelSignal* GetAt(uint32_t n);
    const CZelSignal* GetAt(uint32_t n) const;
    // Appends a new signal, a copy of the template's record when given; returns the new count.
    uint32_t Add(const CZelSignal* templateSignal = nullptr);
    void Clear();
    void CopyFrom(const CZelSignals& other);
    uint32_t CountOn() const;
    void ResetMinMax();
    void ForgetReceived();

    CZelDevice* Device() const { return m_device; }
    void SetDevice(CZelDevice* device) { m_device = device; }
    // Recomputes every signal and registers the switched-on ones in the device's CAN-ID table.
    void Relink();

    bool IsModified() const;
    void SetModified() { m_modified = 1; }
    void ClearModified();
    // 1 when the count changed, else the number of signals whose checksum changed.
    uint32_t Changed() const;
    void StoreChecksum();
    // Continues crc over every signal's checksum bytes in list order.
    uint16_t ContinueChecksum(uint16_t crc) const;
    // Fresh CRC over all 143-byte records; stored and returned.
    uint16_t ModuleChecksum();

    // Reads numSignals signals from the section; "SIGNAL_USER_" lines only unless kind is 2;
    // "SIGNAL_INFO_" (the info text) where the file has it.
    // capacity bounds numSignals by what the file can hold. Stops at the first line that cannot be
    // read; an impossible count or that line is named in the error text.
    int Load(const CPrivateProfile& profile, const std::string& section, long numSignals, uint16_t kind,
             uint32_t capacity);
    int Save(CPrivateProfile& profile, const std::string& section, uint16_t kind) const;

private:
    // -3 (named in the error text) when the section holds a signal line beyond the count, else 1.
    int RefuseUndeclared(const CPrivateProfile& profile, const std::string& section);

    std::vector<std::unique_ptr<CZelSignal>> m_signals;
    uint32_t m_savedCount = 0;
    CZelDevice* m_device = nullptr;
    uint16_t m_moduleChecksum = 0;
    uint8_t m_modified = 0;
};
