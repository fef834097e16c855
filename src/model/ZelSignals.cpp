/*
 * Holds each signal's fixed-size record, the values derived from it for decoding, and the live
 * statistics of its received frames. Setters write the record and, where decoding depends on the
 * field, call RecomputeDerived, which restarts the statistics whenever the DecodeKey changes.
 * Decode then reads raw values from CAN frame data, and the text methods render them. CZelSignals
 * owns the signals, numbered from 1, links them to their device and its CAN-ID table through
 * Relink, keeps modification flags and checksums, and loads and saves them as profile lines whose
 * field order ReadSignalLine and ReadUserLine mirror.
 */
#include "ZelSignals.h"

#include "CRCTools.h"
#include "NumberText.h"
#include "PrivateProfile.h"
#include "ReportFile.h"
#include "TextFormat.h"
#include "ZelDevice.h"
#include "ZelText.h"
#include "ZelValueRules.h"

#include <algorithm>
#include <bit>
#include <cstdio>

using R = CZelSignalRecord;

// Derived values are set from the start, so a fresh signal decodes consistently before any setter
// runs.
CZelSignal::CZelSignal(uint32_t number) : m_number(number)
{
    RecomputeDerived();
}

// Assigns through the ByteImage base so only the record bytes are replaced, then recomputes, since
// any decoding field may have changed.
void CZelSignal::SetRecord(const ByteImage<143>& record)
{
    static_cast<ByteImage<143>&>(m_record) = record;
    RecomputeDerived();
}

// FitText shapes the text to the field's width before it is stored.
void CZelSignal::SetText(std::size_t offset, std::size_t width, std::string_view text)
{
    m_record.SetText(offset, width, FitText(text, width), width);
}

void CZelSignal::SetName(std::string_view text) { SetText(R::kName, R::kNameWidth, text); }
void CZelSignal::SetInfo(std::string_view text) { SetText(R::kInfo, R::kInfoWidth, text); }
void CZelSignal::SetUnit(std::string_view text) { SetText(R::kUnit, R::kUnitWidth, text); }
void CZelSignal::SetComment(std::string_view text) { SetText(R::kComment, R::kCommentWidth, text); }
// Stores only 0 or 1, so CountOn and Relink, which test On() == 1, see every switched-on signal.
void CZelSignal::SetOn(uint8_t on) { m_record.Set<uint8_t>(R::kOn, on != 0 ? 1 : 0); }

void CZelSignal::SetFrom(double value)
{
    m_record.SetFloat(R::kFrom, static_cast<float>(value));
    RecomputeDerived();
}

void CZelSignal::SetTo(double value)
{
    m_record.SetFloat(R::kTo, static_cast<float>(value));
    RecomputeDerived();
}

void CZelSignal::SetDataLength(uint16_t length)
{
    m_record.Set(R::kDataLength, length);
    RecomputeDerived();
}

void CZelSignal::SetSigned(uint16_t isSigned)
{
    m_record.Set(R::kSigned, isSigned);
    RecomputeDerived();
}

void CZelSignal::SetSlot(uint16_t slot)
{
    m_record.Set(R::kSlot, slot);
    m_modified = 1;
}

void CZelSignal::SetScaleMode(uint16_t mode)
{
    m_record.Set(R::kScaleMode, mode);
    m_modified = 1;
}

void CZelSignal::SetCanId(uint32_t canId)
{
    m_record.Set(R::kCanId, canId);
    m_modified = 1;
    RecalculateDevice();
}

void CZelSignal::SetCanOffset(uint16_t offset)
{
    m_record.Set(R::kCanOffset, offset);
    RecomputeDerived();
    RecalculateDevice();
}

// Blank text means 0; other text takes its leading integer, clamped to 0..63, so "70" stores 63
// and "-3" stores 0.
void CZelSignal::SetCanOffsetText(std::string_view text)
{
    const long value = TrimBlanks(text).empty() ? 0 : ParseLeadingInt(text);
    SetCanOffset(static_cast<uint16_t>(std::clamp(value, 0L, 63L)));
}

void CZelSignal::RecalculateDevice()
{
    if (m_device)
        m_device->Recalculate();
}

CZelSignal::DecodeKey CZelSignal::KeyOfDecoding() const
{
    // -1: no device yet, so any byte order a device brings later counts as a change.
    const int byteOrder = m_device != nullptr ? m_device->ByteOrder() : -1;
    // Every field a decoded value depends on; a change to any of them makes the recorded values
    // meaningless.
    return {On(), CanId(), CanOffset(), DataLength(), Signed(), Slot(), ScaleMode(), From(), To(), byteOrder};
}

void CZelSignal::RestartStatistics()
{
    m_frameCounter = 0;
    m_displayCounter = 0;
    m_value = 0.0;
    m_rawValue = m_rawMax = m_rawMin = 0;
    m_signedValue = m_signedMax = m_signedMin = 0;
    // Setting m_firstValue to 1 makes the next Decode restart the frame counter at 0 and seed min
    // and max from its value.
    m_firstValue = 1;
    m_received = false;
}

void CZelSignal::RecomputeDerived()
{
    // Statistics restart only when a decoding input really changed, so recomputing with the same
    // settings keeps them.
    if (const DecodeKey decoding = KeyOfDecoding(); decoding != m_decoding) {
        RestartStatistics();
        m_decoding = decoding;
    }
    m_offset = From();
    m_unsigned = Signed() == 0 ? 1 : 0;
    m_dataLength = DataLength();
    double n = 0.0;
    // Step counts by data length; lengths other than 1, 2, 4, 8 and 16 leave n at 0.
    switch (m_dataLength) {
    case 1: n = 2.0; break;
    case 2: n = 4.0; break;
    case 4: n = 16.0; break;
    case 8: n = 256.0; break;
    case 16: n = 65536.0; break;
    default: break;
    }
    // A range From 0 To 100 with length 8 and scale mode 1 gives the factor 100 / 256 = 0.390625.
    const double range = static_cast<double>(To()) - static_cast<double>(From());
    // A length without a step count keeps the factor it has, rather than dividing by zero.
    if (ScaleMode() == 1 && n != 0.0)
        m_factor = range / n;
    else if (ScaleMode() == 2)
        m_factor = range / 16.0;
    // The bit offset splits into a byte and a bit within it: offset 13 gives byte 1, bit 5.
    m_byteIndex = static_cast<uint16_t>(CanOffset() >> 3);
    m_bitIndex = static_cast<uint8_t>(CanOffset() & 7);
    m_modified = 1;
}

namespace {

// Bytes beyond the frame's eight data bytes read as zero.
uint32_t ReadBytes(const uint8_t data[8], uint32_t index, uint32_t count, bool motorola)
{
    uint32_t value = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t byte = index + i < 8 ? data[index + i] : 0;
        // Motorola order takes the first byte as most significant: bytes 12 34 read 0x1234 in
        // Motorola order and 0x3412 otherwise.
        value = motorola ? (value << 8) | byte : value | (byte << (8 * i));
    }
    return value;
}

} // namespace

void CZelSignal::Decode(const uint8_t data[8], uint16_t byteOrder)
{
    // The first frame after a restart counts as 0, and each later frame adds 1.
    m_frameCounter = m_firstValue ? 0 : m_frameCounter + 1;
    // Only order 1 reads as Motorola; any other value reads the bytes lowest first.
    const bool motorola = byteOrder == 1;
    if (m_unsigned)
        DecodeUnsigned(data, motorola);
    else
        DecodeSigned(data, motorola);
    TrackMinMax();
    m_firstValue = 0;
    m_received = true;
}

void CZelSignal::DecodeUnsigned(const uint8_t data[8], bool motorola)
{
    // Whole bytes are read and then shifted down by the bit index: length 12 at offset 4 reads two
    // bytes from byte 0 and shifts right by 4.
    const uint32_t count = m_dataLength <= 8 ? 1 : m_dataLength <= 16 ? 2 : 4;
    m_rawValue = ReadBytes(data, m_byteIndex, count, motorola) >> m_bitIndex;
}

void CZelSignal::DecodeSigned(const uint8_t data[8], bool motorola)
{
    switch (m_dataLength) {
    // The cast to the width's signed type extends its sign, so the byte 0xFF reads as -1.
    case 8: m_signedValue = static_cast<int8_t>(ReadBytes(data, m_byteIndex, 1, motorola)); break;
    case 16: m_signedValue = static_cast<int16_t>(ReadBytes(data, m_byteIndex, 2, motorola)); break;
    case 32: m_signedValue = static_cast<int32_t>(ReadBytes(data, m_byteIndex, 4, motorola)); break;
    default: break;
    }
}

void CZelSignal::TrackMinMax()
{
    // The first value sets both extremes; later values move them only outward.
    if (m_unsigned) {
        if (m_firstValue || m_rawValue <= m_rawMin)
            m_rawMin = m_rawValue;
        if (m_firstValue || m_rawValue >= m_rawMax)
            m_rawMax = m_rawValue;
    } else {
        if (m_firstValue || m_signedValue <= m_signedMin)
            m_signedMin = m_signedValue;
        if (m_firstValue || m_signedValue >= m_signedMax)
            m_signedMax = m_signedValue;
    }
}

std::string CZelSignal::ValueText(uint32_t rawUnsigned, int32_t rawSigned, const SignalView& view) const
{
    // Signed values show their two's complement bits in the hex and byte modes.
    const uint32_t bits = m_unsigned ? rawUnsigned : static_cast<uint32_t>(rawSigned);
    char text[32];
    switch (view.mode) {
    case 1:
        return m_unsigned ? std::to_string(rawUnsigned) : std::to_string(rawSigned);
    case 2:
        std::snprintf(text, sizeof(text), "0x%X", bits);
        return text;
    case 3:
        // Low byte first, then the next one: bits 0x1234 read "H 52-18 L".
        std::snprintf(text, sizeof(text), "H %d-%d L", static_cast<int>(bits & 0xFF),
                      static_cast<int>((bits >> 8) & 0xFF));
        return text;
    default:
        // Any other mode shows the scaled value, with at most 10 decimals.
        return FormatFixed(Scaled(m_unsigned ? static_cast<double>(rawUnsigned) : static_cast<double>(rawSigned)),
                           static_cast<int>(std::min<uint32_t>(view.decPlaces, 10)));
    }
}

std::string CZelSignal::CurrentText(const SignalView& view)
{
    // Counts every display request, even for a switched-off signal.
    ++m_displayCounter;
    if (On() == 0)
        return "--";
    // Between a restart and the first frame, the text says nothing has arrived.
    if (!m_received)
        return kNothingReceived;
    m_value = PhysicalValue();
    return ValueText(m_rawValue, m_signedValue, view);
}

std::string CZelSignal::CountText() const
{
    return On() == 0 ? "--" : std::to_string(static_cast<int32_t>(m_frameCounter));
}

std::string CZelSignal::MinText(const SignalView& view) const
{
    if (On() == 0)
        return "--";
    // m_firstValue stays set until a frame arrives, so no extremes are shown before then.
    return m_firstValue ? kNothingReceived : ValueText(m_rawMin, m_signedMin, view);
}

std::string CZelSignal::MaxText(const SignalView& view) const
{
    if (On() == 0)
        return "--";
    return m_firstValue ? kNothingReceived : ValueText(m_rawMax, m_signedMax, view);
}

uint16_t CZelSignal::Checksum(uint16_t start) const
{
    // Four zero bytes are fed ahead of the record, continuing from start, so ContinueChecksum can
    // chain all signals into one value.
    const uint8_t reserved[4] = {};
    uint16_t crc = start;
    CRC16(reserved, sizeof(reserved), &crc, false);
    CRC16(m_record.Data(), static_cast<uint16_t>(m_record.Size()), &crc, false);
    return crc;
}

std::string CZelSignal::SignalLine() const
{
    // Fields come in the order ReadSignalLine reads them: name, unit, from, to, scale mode, data
    // length, slot, signed.
    return AsField(Name(), ',') + ", " + AsField(Unit(), ',') + ", " + ExactDecimal(From()) + ", " +
           ExactDecimal(To()) + ", " + std::to_string(ScaleMode()) + ", " + std::to_string(DataLength()) + ", " +
           std::to_string(Slot()) + ", " + std::to_string(Signed());
}

std::string CZelSignal::UserLine() const
{
    // Any non-zero value reads back as 1, so it is written as 1.
    return std::to_string(On() != 0 ? 1 : 0) + ", " + AsField(Comment(), ',') + ", " + std::to_string(CanId()) + ", " +
           std::to_string(CanOffset());
}

namespace {

// The fields of one device file line, each taken by its field's rule; the first refusal is kept
// ("Can-ID 99999 above 2047") and every later field reads as 0.
class CLineFields {
public:
    // Holds a reference, so the field vector must outlive the object.
    explicit CLineFields(const std::vector<std::string_view>& fields) : m_fields(fields) {}

    int64_t Whole(std::size_t n, ZelField field)
    {
        const ZelChecked<int64_t> checked = CheckWhole(field, m_fields[n]);
        return Keep(field, checked.refusal) ? checked.value : 0;
    }
    double Real(std::size_t n, ZelField field)
    {
        const ZelChecked<double> checked = CheckReal(field, m_fields[n]);
        return Keep(field, checked.refusal) ? checked.value : 0.0;
    }
    std::string_view Text(std::size_t n, ZelField field)
    {
        const std::string_view text = TrimBlanks(m_fields[n]);
        return Keep(field, Refusal(field, text)) ? text : std::string_view();
    }
    // Keeps only the first refusal, prefixed with the field's label, and answers whether the line
    // is still free of refusals.
    bool Keep(ZelField field, const std::string& refusal)
    {
        if (m_refusal.empty() && !refusal.empty())
            m_refusal = std::string(RuleOf(field).label) + " " + refusal;
        return m_refusal.empty();
    }
    // 1 when every field was taken; otherwise the refusal goes to the caller's text.
    int Result(std::string* refusal) const
    {
        if (m_refusal.empty())
            return 1;
        if (refusal != nullptr)
            *refusal = m_refusal;
        return CZelSignal::kRefusedValue;
    }

private:
    const std::vector<std::string_view>& m_fields;
    std::string m_refusal;
};

} // namespace

int CZelSignal::ReadSignalLine(std::string_view line, std::string* refusal)
{
    if (line.empty())
        return 0;
    const auto fields = SplitFields(line, ',');
    // Indexed by how many fields the line has: a line with three fields returns kMissing[3], which
    // is -8, so each short count has its own code.
    static constexpr int kMissing[] = {-4, -6, -7, -8, -9, -10, -11};
    if (fields.size() < std::size(kMissing))
        return kMissing[fields.size()];
    CLineFields values(fields);
    const std::string_view name = values.Text(0, ZelField::SignalName);
    const std::string_view unit = values.Text(1, ZelField::Unit);
    const double from = values.Real(2, ZelField::From);
    const double to = values.Real(3, ZelField::To);
    const int64_t scaleMode = values.Whole(4, ZelField::ScaleMode);
    const int64_t dataLength = values.Whole(5, ZelField::DataLength);
    const int64_t slot = values.Whole(6, ZelField::Slot);
    // The signed flag came later; files without it read as unsigned.
    const int64_t isSigned = fields.size() > 7 ? values.Whole(7, ZelField::Signed) : 0;
    // A refused line leaves the record as it was.
    if (const int result = values.Result(refusal); result < 1)
        return result;
    // The record is first reset through SetDefaults and then filled; derived values are left for
    // Relink to recompute at the end of Load.
    m_record.SetDefaults();
    SetName(name);
    SetUnit(unit);
    m_record.SetFloat(R::kFrom, static_cast<float>(from));
    m_record.SetFloat(R::kTo, static_cast<float>(to));
    m_record.Set(R::kScaleMode, static_cast<uint16_t>(scaleMode));
    m_record.Set(R::kDataLength, static_cast<uint16_t>(dataLength));
    m_record.Set(R::kSlot, static_cast<uint16_t>(slot));
    m_record.Set(R::kSigned, static_cast<uint16_t>(isSigned));
    return 1;
}

int CZelSignal::ReadUserLine(std::string_view line, std::string* refusal)
{
    if (line.empty())
        return 0;
    const auto fields = SplitFields(line, ',');
    // Same indexing as in ReadSignalLine: a line with two fields returns kMissing[2], which is -6.
    static constexpr int kMissing[] = {-4, -5, -6, -7};
    if (fields.size() < std::size(kMissing))
        return kMissing[fields.size()];
    CLineFields values(fields);
    const int64_t on = values.Whole(0, ZelField::On);
    const std::string_view comment = values.Text(1, ZelField::Comment);
    const int64_t canId = values.Whole(2, ZelField::CanId);
    // The offset is checked against DataLength, so the signal line must have been read first, as
    // Load does.
    const ZelChecked<int64_t> offset = CheckWhole(ZelField::CanOffset, fields[3]);
    // A malformed offset keeps its own refusal; a well-formed one must still fit the signal's data
    // length.
    values.Keep(ZelField::CanOffset, offset.Ok() ? CanOffsetRefusal(offset.value, DataLength()) : offset.refusal);
    if (const int result = values.Result(refusal); result < 1)
        return result;
    SetOn(static_cast<uint8_t>(on));
    SetComment(comment);
    m_record.Set(R::kCanId, static_cast<uint32_t>(canId));
    m_record.Set(R::kCanOffset, static_cast<uint16_t>(offset.value));
    return 1;
}

// Numbers start at 1; 0 and anything above Count() give null.
CZelSignal* CZelSignals::GetAt(uint32_t n)
{
    return n >= 1 && n <= Count() ? m_signals[n - 1].get() : nullptr;
}

const CZelSignal* CZelSignals::GetAt(uint32_t n) const
{
    return n >= 1 && n <= Count() ? m_signals[n - 1].get() : nullptr;
}

uint32_t CZelSignals::Add(const CZelSignal* templateSignal)
{
    // The new signal's number is one past the current count, and Add also returns it. The device
    // is set before the template record, so the decode key already includes the device's byte
    // order.
    auto signal = std::make_unique<CZelSignal>(Count() + 1);
    signal->SetDevice(m_device);
    if (templateSignal)
        signal->SetRecord(templateSignal->Record());
    m_signals.push_back(std::move(signal));
    m_modified = 1;
    return Count();
}

void CZelSignals::Clear()
{
    m_signals.clear();
    m_modified = 1;
}

void CZelSignals::CopyFrom(const CZelSignals& other)
{
    // Copying onto itself would empty both lists through Clear.
    if (&other == this)
        return;
    Clear();
    for (const auto& signal : other.m_signals)
        Add(signal.get());
    // Relink registers the copied signals in this list's device table.
    Relink();
}

uint32_t CZelSignals::CountOn() const
{
    uint32_t on = 0;
    for (const auto& signal : m_signals)
        on += signal->On() == 1 ? 1 : 0;
    return on;
}

void CZelSignals::ResetMinMax()
{
    for (auto& signal : m_signals)
        signal->ResetMinMax();
}

void CZelSignals::ForgetReceived()
{
    for (auto& signal : m_signals)
        signal->ForgetReceived();
}

void CZelSignals::Relink()
{
    // The whole identifier table is rebuilt from the switched-on signals, so signals that were
    // removed or switched off drop out.
    if (m_device)
        m_device->CanIdTable().Clear();
    for (auto& signal : m_signals) {
        signal->SetDevice(m_device);
        signal->RecomputeDerived();
        // Refusals (identifier out of range, identifier full) leave the signal undecoded.
        if (m_device && signal->On() == 1)
            m_device->CanIdTable().Register(signal->CanId(), signal.get());
    }
}

bool CZelSignals::IsModified() const
{
    if (m_modified)
        return true;
    for (const auto& signal : m_signals)
        if (signal->IsModified())
            return true;
    return false;
}

void CZelSignals::ClearModified()
{
    m_modified = 0;
    for (auto& signal : m_signals)
        signal->ClearModified();
}

uint32_t CZelSignals::Changed() const
{
    // A different count answers 1 without looking at checksums; otherwise the answer is how many
    // signals have changed since StoreChecksum.
    if (Count() != m_savedCount)
        return 1;
    uint32_t changed = 0;
    for (const auto& signal : m_signals)
        changed += signal->ChecksumChanged() ? 1 : 0;
    return changed;
}

void CZelSignals::StoreChecksum()
{
    m_savedCount = Count();
    for (auto& signal : m_signals)
        signal->StoreChecksum();
}

uint16_t CZelSignals::ContinueChecksum(uint16_t crc) const
{
    for (const auto& signal : m_signals)
        crc = signal->Checksum(crc);
    return crc;
}

uint16_t CZelSignals::ModuleChecksum()
{
    // Starts from 0xFFFF and covers only the record bytes, without the zero prefix Checksum adds;
    // the result is kept in m_moduleChecksum.
    uint16_t crc = 0xFFFF;
    for (const auto& signal : m_signals)
        CRC16(signal->Record().Data(), static_cast<uint16_t>(signal->Record().Size()), &crc, false);
    m_moduleChecksum = crc;
    return crc;
}

namespace {

// A signal line is read into a buffer of this size.
constexpr std::size_t kLineBuffer = 199;
// Texts are read whole, so that one too long for its field is refused rather than cut.
constexpr std::size_t kTextBuffer = 4096;

std::string NumberedKey(const char* prefix, uint32_t number)
{
    return prefix + std::to_string(number);
}

// The info text has a key of its own, so commas in it survive. Files from before it lack the key;
// it is written only for a text, or to empty a text the file held.
void WriteInfo(CPrivateProfile& profile, const std::string& section, const CZelSignal& signal)
{
    const std::string key = NumberedKey("SIGNAL_INFO_", signal.Number());
    const std::string info = signal.Info();
    if (!info.empty() || profile.HasKey(section, key))
        profile.WriteString(section, key, info);
}

} // namespace

int CZelSignals::Load(const CPrivateProfile& profile, const std::string& section, long numSignals, uint16_t kind,
                      uint32_t capacity)
{
    ClearError();
    if (section.empty())
        return ZEL_REPORT(-2, "Signal list: section missing");
    // The count is checked against the file limit and the capacity before anything is cleared, so
    // a bad count leaves the current signals untouched.
    if (!FileCountFits(numSignals, capacity)) {
        Append(section + Format(": NumSignals=%ld is impossible (this file holds at most %u)", numSignals,
                      std::min(kMaxFileSignals, capacity)));
        return ZEL_REPORT(-3, "Signal list: NumSignals " + std::to_string(numSignals) + " impossible in " + section);
    }
    if (numSignals < 1)
        return ZEL_REPORT(-3, "Signal list: no signals in " + section);
    // Signals are created first, numbered 1 to numSignals, and then filled in order.
    Clear();
    for (long n = 0; n < numSignals; ++n)
        Add();
    int result = 1;
    for (auto& signal : m_signals) {
        const uint32_t number = signal->Number();
        std::string key = NumberedKey("SIGNAL_", number);
        std::string line = profile.GetString(section, key, "", kLineBuffer);
        std::string refusal;
        int read = signal->ReadSignalLine(line, &refusal);
        // Model kind files have no user lines; for other kinds the user line follows the signal
        // line, which it needs for the data length check.
        if (read >= 1 && kind != CZelDevice::kModelKind) {
            key = NumberedKey("SIGNAL_USER_", number);
            line = profile.GetString(section, key, "", kLineBuffer);
            read = signal->ReadUserLine(line, &refusal);
        }
        if (read >= 1) {
            key = NumberedKey("SIGNAL_INFO_", number);
            const std::string info = profile.GetString(section, key, "", kTextBuffer);
            // An absent info key reads as an empty string and goes through the same check.
            refusal = Refusal(ZelField::Info, info);
            read = refusal.empty() ? 1 : CZelSignal::kRefusedValue;
            if (read >= 1)
                signal->SetInfo(info);
        }
        // The first unreadable signal stops the load; the message names the last key tried, which
        // for an info refusal is the info key.
        if (read < 1) {
            Append(read == CZelSignal::kRefusedValue ? FileValueRefusal(profile.LineOf(section, key), key, refusal)
                                                     : section + ": " + key +
                                                           (line.empty() ? " is missing" : " cannot be read: too few values"));
            ZEL_REPORT(-3, "Signal list: signal " + std::to_string(number) + " unreadable (" + std::to_string(read) +
                               ") in " + section);
            result = -3;
            break;
        }
    }
    // Undeclared lines are checked only when every declared signal was read.
    if (result == 1)
        result = RefuseUndeclared(profile, section);
    // Runs even after a failure, so the signals read so far are linked and their derived values
    // recomputed.
    Relink();
    return result;
}

int CZelSignals::RefuseUndeclared(const CPrivateProfile& profile, const std::string& section)
{
    // A line beyond the count means the count and the lines disagree: one of them is wrong.
    for (const char* prefix : {"SIGNAL_", "SIGNAL_USER_", "SIGNAL_INFO_"}) {
        // Only the key one past the count is checked for each prefix: with three signals,
        // SIGNAL_4, SIGNAL_USER_4 or SIGNAL_INFO_4 refuses the section.
        const std::string key = NumberedKey(prefix, Count() + 1);
        if (profile.HasKey(section, key)) {
            Append(FileValueRefusal(profile.LineOf(section, key), key,
                                    "beyond NumSignals=" + std::to_string(Count())));
            return ZEL_REPORT(-3, "Signal list: " + key + " beyond the count in " + section);
        }
    }
    return 1;
}

int CZelSignals::Save(CPrivateProfile& profile, const std::string& section, uint16_t kind) const
{
    if (section.empty())
        return ZEL_REPORT(-2, "Signal list: section missing");
    // The count goes first, so Load knows how many numbered lines to expect.
    profile.WriteInt(section, "NumSignals", Count());
    for (const auto& signal : m_signals) {
        profile.WriteString(section, NumberedKey("SIGNAL_", signal->Number()), signal->SignalLine());
        // Model kind sections get no user line, matching Load, which skips it for that kind.
        if (kind != CZelDevice::kModelKind)
            profile.WriteString(section, NumberedKey("SIGNAL_USER_", signal->Number()), signal->UserLine());
        WriteInfo(profile, section, *signal);
    }
    return 1;
}
