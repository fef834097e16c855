#include "PrivateProfile.h"
#include "ReportFile.h"
#include "ZelDevice.h"

namespace {

constexpr std::size_t kStringBuffer = 79;

} // namespace

int CZelDevice::ReadSection(const CPrivateProfile& profile, const std::string& section, bool withSystem,
                            uint32_t signalCapacity)
{
    ClearError();
    if (section.empty())
        return ZEL_REPORT(-2, "Device read: section missing");
    if (!profile.HasSection(section))
        return Refuse("the section is missing", -2);
    const long numSignals = profile.GetInt(section, "NumSignals", 0);
    // Checked as stored, so that every name this accepts is one a save can write back.
    SetName(profile.GetString(section, "Name", "", kStringBuffer));
    if (Name().empty())
        return Refuse("Name is missing or empty", 0);
    // An empty Desc is what a module that was never configured holds; only a missing key is refused.
    if (!profile.HasKey(section, "Desc"))
        return Refuse("Desc is missing", 0);
    SetDesc(profile.GetString(section, "Desc", "", kStringBuffer));
    SetCanChannel(profile.GetString(section, "CanChannel", "", kStringBuffer));
    m_block.SetFrameSize(static_cast<uint16_t>(profile.GetInt(section, "FrameSize", 1)));
    m_block.SetGroupSize(static_cast<uint16_t>(profile.GetInt(section, "GroupSize", 1)));
    m_block.SetGroupRepeat(static_cast<uint16_t>(profile.GetInt(section, "GroupRepeat", 1)));
    m_block.SetDataReduction(static_cast<uint16_t>(profile.GetInt(section, "DataReduction", 0)));
    m_frequencyHz = static_cast<int32_t>(profile.GetInt(section, "FrequencyHz", kDefaultFrequencyHz));
    if (withSystem)
        m_block.SetCanBaudrate(static_cast<uint32_t>(profile.GetInt(section, "CanBaudrate", 500000)));
    m_block.SetByteOrder(static_cast<uint16_t>(profile.GetInt(section, "ByteOrder", CZelConfigBlock::kIntel)));
    // A device without signals is saved with NumSignals=0; one whose signals cannot all be read
    // would lose the rest at the next save.
    if (numSignals != 0 && m_signals.Load(profile, section, numSignals, m_kind, signalCapacity) < 1)
        return Refuse(m_signals.FirstText(), -3);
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
