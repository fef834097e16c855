/*
 * Holds one module's settings and keeps the values derived from them current. Every setter marks
 * the device modified, and those that feed the bus load also call Recalculate. Recalculate relinks
 * the signals, rebuilds the task list for user devices, and stores the counts and bus figures.
 * Change detection compares a CRC over the persistent fields and the signals with the stored one;
 * the configuration checksum is compared separately with the module's. Receive and ReceiveWaiting
 * read frames from the set channel, and DecodeFrame routes standard data frames through the CAN id
 * table into the signals and any live sink.
 */
#include "ZelDevice.h"

#include "CRCTools.h"
#include "CanChannel.h"
#include "CanList.h"
#include "Platform.h"
#include "ReportFile.h"
#include "ZelBusLoad.h"
#include "ZelText.h"

#include <algorithm>
#include <array>
#include <cstring>

CZelDevice::CZelDevice(uint32_t index, uint16_t kind)
    : m_index(index), m_kind(kind == kModelKind ? kModelKind : kUserKind)
{
    m_signals.SetDevice(this);
    Reset();
    Recalculate();
}

CZelDevice::~CZelDevice() = default;

void CZelDevice::Reset()
{
    ClearError();
    m_reserved = 0;
    m_name.Clear();
    m_canChannel.Clear();
    m_block.SetDefaults();
    m_frequencyHz = kDefaultFrequencyHz;
    // Zero checksums make CompareChecksums answer -1 until both have been set again.
    m_savedChecksum = m_configurationChecksum = m_moduleChecksum = 0;
    m_parametersEqual = false;
    m_busLoad = m_frameFrequency = 0.0;
    m_busLoadKnown = true;
    m_modified = true;
}

void CZelDevice::CopySettingsFrom(const CZelDevice& templateDevice)
{
    m_name = templateDevice.m_name;
    m_block = templateDevice.m_block;
    m_frequencyHz = templateDevice.m_frequencyHz;
    m_signals.CopyFrom(templateDevice.m_signals);
    m_modified = true;
    Recalculate();
}

void CZelDevice::SetName(std::string_view text)
{
    // The text is fitted to the 40-byte image first, so what is stored is exactly what Name reads
    // back.
    m_name.SetText(0, kNameWidth, FitText(text, kNameWidth), kNameWidth);
    m_modified = true;
}

void CZelDevice::SetDesc(std::string_view text)
{
    m_block.SetDesc(text);
    m_modified = true;
}

void CZelDevice::SetCanChannel(std::string_view text)
{
    if (text.empty())
        return;
    const std::string current = CanChannel();
    // Only the first 99 characters decide whether the name changed. An equal prefix leaves the
    // channel open and the device unmodified.
    if (text.substr(0, 99) == std::string_view(current).substr(0, 99))
        return;
    // The open channel belongs to the old name, so it is closed before the name is replaced.
    if (m_channel)
        CloseChannel();
    m_canChannel.SetText(0, kCanChannelWidth, FitText(text, kCanChannelWidth), kCanChannelWidth);
    m_modified = true;
}

void CZelDevice::SetFrameSize(uint16_t value)
{
    m_block.SetFrameSize(value);
    m_modified = true;
}

void CZelDevice::SetGroupSize(uint16_t value)
{
    m_block.SetGroupSize(value);
    m_modified = true;
}

void CZelDevice::SetGroupRepeat(uint16_t value)
{
    m_block.SetGroupRepeat(value);
    m_modified = true;
}

void CZelDevice::SetByteOrder(uint16_t value)
{
    m_block.SetByteOrder(value);
    m_modified = true;
}

void CZelDevice::SetDataReduction(uint16_t value)
{
    m_block.SetDataReduction(value);
    m_modified = true;
    Recalculate();
}

void CZelDevice::SetFrequencyHz(int32_t value)
{
    m_frequencyHz = value;
    m_modified = true;
    Recalculate();
}

void CZelDevice::SetCanBaudrate(uint32_t value)
{
    m_block.SetCanBaudrate(value);
    m_modified = true;
    Recalculate();
}

std::string CZelDevice::DataReductionText() const
{
    return ::DataReductionText(DataReduction());
}

void CZelDevice::SetDataReductionText(std::string_view text)
{
    uint16_t value = 0;
    if (ParseDataReductionText(text, value))
        SetDataReduction(value);
    // The device is marked modified even when the text is not understood; the reduction then stays
    // as it was.
    m_modified = true;
}

std::string CZelDevice::ByteOrderText() const
{
    return ByteOrder() == CZelConfigBlock::kMotorola ? "Motorola" : "Intel";
}

void CZelDevice::SetByteOrderText(std::string_view text)
{
    // Any text other than "Motorola" selects Intel.
    SetByteOrder(text == "Motorola" ? CZelConfigBlock::kMotorola : CZelConfigBlock::kIntel);
}

std::string CZelDevice::BaudrateText() const
{
    return BaudrateName(CanBaudrate());
}

void CZelDevice::SetBaudrateText(std::string_view text)
{
    // An empty text leaves the bit rate unchanged; any other text goes through BaudrateFromName.
    if (!text.empty())
        SetCanBaudrate(BaudrateFromName(std::string(text).c_str()));
}

int CZelDevice::BuildTaskList()
{
    // A fresh list is made on each build, so nothing from an earlier build remains.
    m_taskList = std::make_unique<CZelTaskList>();
    return m_taskList->Build(m_signals, *this);
}

namespace {

// A count byte saturates: a wrapped count would let a too-long list pass the module's limits.
uint8_t CountByte(std::size_t count)
{
    return static_cast<uint8_t>(std::min<std::size_t>(count, 255));
}

} // namespace

void CZelDevice::Recalculate()
{
    m_signals.SetDevice(this);
    m_signals.Relink();
    // Only user devices rebuild the list. Without a list, the task and frame counts stay 0 and the
    // bus figures stay 0 and marked known.
    if (m_kind != kModelKind)
        m_taskListBuilt = BuildTaskList();
    uint8_t taskCount = 0;
    uint8_t frameCount = 0;
    m_busLoad = m_frameFrequency = 0.0;
    m_busLoadKnown = true;
    if (m_taskList) {
        // Counts above 255 are stored as 255.
        taskCount = CountByte(m_taskList->EntryCount());
        frameCount = CountByte(m_taskList->FrameCount());
        const BusLoadFigures figures = ComputeBusLoad(
            {m_frequencyHz, GroupRepeat(), DataReduction(), CanBaudrate(), m_taskList->BitsPerCycle()});
        m_busLoad = figures.busLoad;
        m_frameFrequency = figures.frameFrequency;
        m_busLoadKnown = figures.busLoadKnown;
    }
    m_block.SetCounts(CountByte(m_signals.Count()), taskCount, frameCount);
    m_modified = true;
}

bool CZelDevice::BusLoadNeedsConfirmation() const
{
    // An unknown load, which means a bit rate of 0, also needs the user's yes.
    return m_busLoad > 100.0 || !m_busLoadKnown;
}

bool CZelDevice::IsModified() const
{
    return m_modified || m_signals.IsModified();
}

void CZelDevice::ClearModified()
{
    m_modified = false;
    m_signals.ClearModified();
}

uint16_t CZelDevice::ChangeChecksum() const
{
    uint8_t reserved[4];
    uint8_t frequency[4];
    // Both 32-bit values are fed lowest byte first, so the CRC does not depend on the host's byte
    // order.
    for (int i = 0; i < 4; ++i) {
        reserved[i] = static_cast<uint8_t>(m_reserved >> (8 * i));
        frequency[i] = static_cast<uint8_t>(static_cast<uint32_t>(m_frequencyHz) >> (8 * i));
    }
    uint16_t crc = 0;
    // Only the first call passes true; the rest continue over the same crc in a fixed order.
    // Changing the order or the fields would change every checksum compared with m_savedChecksum.
    CRC16(reserved, sizeof(reserved), &crc, true);
    CRC16(m_name.Data(), kNameWidth, &crc, false);
    CRC16(m_canChannel.Data(), kCanChannelWidth, &crc, false);
    CRC16(m_block.Data(), static_cast<uint16_t>(m_block.Size()), &crc, false);
    CRC16(frequency, sizeof(frequency), &crc, false);
    return m_signals.ContinueChecksum(crc);
}

int CZelDevice::Changed() const
{
    // Any difference in the combined CRC gives 1. The answer is 2 only when the CRC matches but
    // the signals' own check still reports a change.
    if (ChangeChecksum() != m_savedChecksum)
        return 1;
    return m_signals.Changed() != 0 ? 2 : 0;
}

void CZelDevice::StoreChecksum()
{
    m_savedChecksum = ChangeChecksum();
    m_signals.StoreChecksum();
}

uint16_t CZelDevice::ComputeConfigurationChecksum()
{
    m_configurationChecksum = CombineConfigurationChecksum(m_block.Checksum(), m_signals.ModuleChecksum());
    // The stored checksum now stands for the current state, so the modified flags are cleared
    // here.
    ClearModified();
    return m_configurationChecksum;
}

int CZelDevice::CompareChecksums()
{
    m_parametersEqual = false;
    // A checksum of 0 is one not yet computed or read, so no comparison is made.
    if (m_configurationChecksum == 0 || m_moduleChecksum == 0)
        return -1;
    if (m_configurationChecksum != m_moduleChecksum)
        return 1;
    m_parametersEqual = true;
    return 0;
}

int CZelDevice::ReceiveWaiting(uint32_t maxFrames)
{
    if (!m_channel)
        return -1;
    int decoded = 0;
    for (uint32_t n = 0; n < maxFrames; ++n) {
        CanRxFrame frame;
        const int read = m_channel->Read(&frame);
        // A result of -2 stops reading and returns what has been decoded so far.
        if (read == -2)
            break;
        // -3 is a frame with a bad length; anything else means the channel cannot be read.
        if (read != 0 && read != -3)
            return decoded > 0 ? decoded : -1;
        // Frames with a bad length are skipped and not counted.
        if (read == 0) {
            DecodeFrame(frame);
            ++decoded;
        }
    }
    return decoded;
}

void CZelDevice::DecodeFrame(const CanRxFrame& frame)
{
    // Every frame goes to the raw side first, before the identifier checks, so extended and remote
    // frames are recorded too.
    const double seconds = HandRawFrame(frame);
    // Only standard data frames carry signals: a 29-bit identifier of the same value is another frame.
    if (!frame.IsStandardData() || frame.id < 0 || frame.id >= static_cast<int32_t>(CZelCanIdTable::kIdentifiers))
        return;
    const auto canId = static_cast<uint32_t>(frame.id);
    const uint8_t count = m_canIdTable.Count(canId);
    std::array<LiveValue, CZelCanIdTable::kSignalsPerId> values;
    // The table holds at most 8 signals per identifier, which matches the size of the values
    // array.
    for (uint8_t k = 0; k < count; ++k) {
        CZelSignal& signal = *m_canIdTable.At(canId, k);
        signal.Decode(frame.data, ByteOrder());
        values[k] = {signal.Number(), signal.PhysicalValue()};
    }
    // A frame whose identifier has no signals reaches only the raw side.
    if (m_liveSink != nullptr && count > 0)
        m_liveSink->OnFrame(seconds, std::span(values.data(), count));
}

std::string CZelDevice::LogInterfaceName() const
{
    return m_channel != nullptr ? m_channel->LogInterfaceName() : CanChannel();
}

double CZelDevice::HandRawFrame(const CanRxFrame& frame)
{
    if (m_liveSink == nullptr)
        return 0.0;
    // The frame clock is consulted only when there is a sink.
    const double seconds = m_frameClock.Seconds(frame.time);
    m_liveSink->OnRawFrame(seconds, frame);
    return seconds;
}

void CZelDevice::SetLiveSink(ILiveFrameSink* sink)
{
    m_liveSink = sink;
    // Restarting the clock makes the new sink's times start from zero.
    m_frameClock.Reset();
}

std::string CZelDevice::LostChannelText() const
{
    // A channel started and no longer bus-on has lost its interface under the live reading.
    if (m_channel == nullptr || !m_channel->IsStarted() || m_channel->IsBusOn())
        return {};
    return m_channel->FaultCause();
}

int CZelDevice::Receive(uint32_t budgetMs)
{
    // Bounds one call when frames arrive as fast as they are read; what is left stays queued.
    constexpr uint32_t kMaxFramesPerCall = 1u << 16;
    // Asking the clock costs more than decoding a frame, so it is asked every few frames.
    constexpr uint32_t kFramesPerClockLook = 16;
    if (!m_channel)
        return -1;
    // A channel that is not bus-on is left unread, and its frames stay queued.
    if (!m_channel->IsBusOn())
        return 0;
    IClock& clock = *Platform().clock;
    const uint32_t start = clock.Milliseconds();
    bool inBudget = true;
    // For example, with a 20 ms budget the clock is checked after frames 16, 32 and so on. Once 20
    // ms have passed, the remaining frames, up to 65536 in all, are only handed to the raw side
    // and counted as skipped.
    for (uint32_t n = 1; n <= kMaxFramesPerCall; ++n) {
        CanRxFrame frame;
        const int read = m_channel->Read(&frame);
        // -3 is a frame the driver could not hand over whole; anything else ends this call.
        if (read == -3)
            continue;
        if (read != 0)
            break;
        if (inBudget) {
            DecodeFrame(frame);
            ++m_decodedFrames;
            if (n % kFramesPerClockLook == 0)
                inBudget = clock.Milliseconds() - start < budgetMs;
        } else {
            // Not decoded, but the raw recording still gets every frame read.
            HandRawFrame(frame);
            ++m_skippedFrames;
        }
    }
    // Reading the status brings the channel's bus state up to date: the next tick and the
    // lost-interface check look at it.
    uint32_t status = 0;
    m_channel->ReadStatus(&status);
    return 1;
}

uint64_t CZelDevice::DroppedFrames() const
{
    // Subtracting the counts stored at open leaves only the driver's losses since then.
    const uint64_t driverLost = m_channel != nullptr ? m_channel->LostFrames() - m_driverLostAtOpen : 0;
    return m_skippedFrames + driverLost;
}

uint64_t CZelDevice::DroppedOverruns() const
{
    return m_channel != nullptr ? m_channel->Overruns() - m_driverOverrunsAtOpen : 0;
}

std::string CZelDevice::DroppedText(const std::string& words) const
{
    const std::string frames = std::to_string(DroppedFrames()) + words;
    const uint64_t overruns = DroppedOverruns();
    if (overruns == 0)
        return frames;
    // For example, 12 dropped frames and 3 overruns with words " frames dropped" give "at least 12
    // frames dropped (3 overruns)".
    return "at least " + frames + " (" + std::to_string(overruns) + (overruns == 1 ? " overrun)" : " overruns)");
}

CZelDevice::Settings CZelDevice::HeldSettings() const
{
    return {m_reserved, m_name, m_canChannel, m_block, m_frequencyHz};
}

void CZelDevice::RestoreSettings(const Settings& settings)
{
    // Only a different channel name closes the channel; the same name keeps it open.
    if (m_channel && !(settings.canChannel == m_canChannel))
        CloseChannel();
    m_reserved = settings.reserved;
    m_name = settings.name;
    m_canChannel = settings.canChannel;
    m_block = settings.block;
    m_frequencyHz = settings.frequencyHz;
    m_modified = true;
    // Recalculate brings the counts and bus figures in line with the restored block and frequency.
    Recalculate();
}
