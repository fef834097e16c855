#include "PrivateProfile.h"
#include "ReportFile.h"
#include "ZelDevice.h"
#include "ZelValueRules.h"

namespace {

constexpr std::size_t kStringBuffer = 79;
// Texts are read whole, so that one too long for its field is refused rather than cut.
constexpr std::size_t kTextBuffer = 4096;

// The keys of one device section, each taken by its field's rule; the first refusal names its
// line and key.
class CRuledKeys {
public:
    CRuledKeys(const CPrivateProfile& profile, const std::string& section) : m_profile(profile), m_section(section) {}

    // A whole number; the default when the key is absent.
    int64_t Number(const char* key, int64_t fallback) { return Take(key, CheckNumber, fallback); }
    int64_t Whole(const char* key, ZelField field, int64_t fallback)
    {
        return Take(key, [field](std::string_view text) { return CheckWhole(field, text); }, fallback);
    }
    std::string Text(const char* key, ZelField field)
    {
        std::string text = m_profile.GetString(m_section, key, "", kTextBuffer);
        if (m_refusal.empty())
            Refuse(key, Refusal(field, text));
        return text;
    }
    const std::string& Refused() const { return m_refusal; }

private:
    template <class Check>
    int64_t Take(const char* key, Check check, int64_t fallback)
    {
        if (!m_refusal.empty() || !m_profile.HasKey(m_section, key))
            return fallback;
        const ZelChecked<int64_t> checked = check(m_profile.GetString(m_section, key, "", kStringBuffer));
        Refuse(key, checked.refusal);
        return checked.Ok() ? checked.value : fallback;
    }
    void Refuse(const char* key, const std::string& reason)
    {
        if (!reason.empty())
            m_refusal = FileValueRefusal(m_profile.LineOf(m_section, key), key, reason);
    }

    const CPrivateProfile& m_profile;
    const std::string& m_section;
    std::string m_refusal;
};

} // namespace

int CZelDevice::ReadSection(const CPrivateProfile& profile, const std::string& section, bool withSystem,
                            uint32_t signalCapacity)
{
    ClearError();
    if (section.empty())
        return ZEL_REPORT(-2, "Device read: section missing");
    if (!profile.HasSection(section))
        return Refuse(section + ": the section is missing", -2);
    CRuledKeys keys(profile, section);
    const std::string name = keys.Text("Name", ZelField::DeviceName);
    const std::string desc = keys.Text("Desc", ZelField::Desc);
    const std::string channel = keys.Text("CanChannel", ZelField::CanChannel);
    const int64_t numSignals = keys.Number("NumSignals", 0);
    const int64_t frameSize = keys.Whole("FrameSize", ZelField::FrameSize, 1);
    const int64_t groupSize = keys.Whole("GroupSize", ZelField::GroupSize, 1);
    const int64_t groupRepeat = keys.Whole("GroupRepeat", ZelField::GroupRepeat, 1);
    const int64_t reduction = keys.Whole("DataReduction", ZelField::DataReduction, 0);
    const int64_t frequency = keys.Whole("FrequencyHz", ZelField::FrequencyHz, kDefaultFrequencyHz);
    const int64_t baudrate = withSystem ? keys.Whole("CanBaudrate", ZelField::CanBaudrate, 500000) : CanBaudrate();
    const int64_t byteOrder = keys.Whole("ByteOrder", ZelField::ByteOrder, CZelConfigBlock::kIntel);
    if (!keys.Refused().empty())
        return Refuse(keys.Refused(), -3);
    // Checked as stored, so that every name this accepts is one a save can write back.
    SetName(name);
    if (Name().empty())
        return Refuse(section + ": Name is missing or empty", 0);
    // An empty Desc is what a module that was never configured holds; only a missing key is refused.
    if (!profile.HasKey(section, "Desc"))
        return Refuse(section + ": Desc is missing", 0);
    // Every save writes the count, so a section without it is cut short.
    if (!profile.HasKey(section, "NumSignals"))
        return Refuse(section + ": NumSignals is missing", -3);
    SetDesc(desc);
    SetCanChannel(channel);
    m_block.SetFrameSize(static_cast<uint16_t>(frameSize));
    m_block.SetGroupSize(static_cast<uint16_t>(groupSize));
    m_block.SetGroupRepeat(static_cast<uint16_t>(groupRepeat));
    m_block.SetDataReduction(static_cast<uint16_t>(reduction));
    m_frequencyHz = static_cast<int32_t>(frequency);
    m_block.SetCanBaudrate(static_cast<uint32_t>(baudrate));
    m_block.SetByteOrder(static_cast<uint16_t>(byteOrder));
    // A device without signals is saved with NumSignals=0; one whose signals cannot all be read
    // would lose the rest at the next save.
    if (numSignals != 0 && m_signals.Load(profile, section, static_cast<long>(numSignals), m_kind, signalCapacity) < 1)
        return Refuse(m_signals.FirstText(), -3);
    if (numSignals == 0 && profile.HasKey(section, "SIGNAL_1"))
        return Refuse(FileValueRefusal(profile.LineOf(section, "SIGNAL_1"), "SIGNAL_1", "beyond NumSignals=0"), -3);
    Recalculate();
    return 1;
}

int CZelDevice::Refuse(const std::string& reason, int result)
{
    Append(reason);
    return ZEL_REPORT(result, "Device read: " + reason);
}

int CZelDevice::WriteSection(CPrivateProfile& profile, const std::string& section, bool withSystem) const
{
    if (section.empty())
        return ZEL_REPORT(-2, "Device write: section missing");
    profile.WriteString(section, "Name", Name());
    profile.WriteString(section, "Desc", Desc());
    profile.WriteString(section, "CanChannel", CanChannel());
    profile.WriteInt(section, "FrameSize", FrameSize());
    profile.WriteInt(section, "GroupSize", GroupSize());
    profile.WriteInt(section, "GroupRepeat", GroupRepeat());
    profile.WriteInt(section, "DataReduction", DataReduction());
    profile.WriteInt(section, "FrequencyHz", m_frequencyHz);
    if (withSystem)
        profile.WriteInt(section, "CanBaudrate", CanBaudrate());
    profile.WriteInt(section, "ByteOrder", ByteOrder());
    if (m_signals.Save(profile, section, m_kind) < 1)
        return ZEL_REPORT(-3, "Device write: signals of " + section + " not written");
    return 1;
}
