#include "PrivateProfile.h"
#include "ReportFile.h"
#include "ZelDevice.h"

namespace {

constexpr std::size_t kStringBuffer = 79;

} // namespace

int CZelDevice::ReadSection(const CPrivateProfile& profile, const std::string& section, bool withSystem,
                            uint32_t signalCapacity)
{
    if (section.empty())
        return ZEL_REPORT(-2, "Device read: section missing");
    const long numSignals = profile.GetInt(section, "NumSignals", 0);
    // Checked as stored, so that every name this accepts is one a save can write back.
    SetName(profile.GetString(section, "Name", "", kStringBuffer));
    if (Name().empty())
        return ZEL_REPORT(0, "Device read: " + section + " has no Name");
    // An empty Desc is what a module that was never configured holds; only a missing key is refused.
    if (!profile.HasKey(section, "Desc"))
        return ZEL_REPORT(0, "Device read: " + section + " has no Desc");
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
    // A broken signal line leaves the signals read so far; the device itself still loads.
    m_signals.Load(profile, section, numSignals, m_kind, signalCapacity);
    Recalculate();
    return 1;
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
