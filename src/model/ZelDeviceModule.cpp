#include "ZelDevice.h"

#include "CanList.h"
#include "CcpSettings.h"
#include "CcpZelCan.h"
#include "ReportFile.h"
#include "TextFormat.h"
#include "ZelModuleCompare.h"
#include "ZelModuleImage.h"
#include "ZelOverlaps.h"
#include "ZelValueRules.h"

namespace {

constexpr const char* kCcpName = "ZEL_CAN";
constexpr uint32_t kConnectTimeoutMs = 100;

// The component's text (or the fallback when it has none) as the cause of a failure.
ZelResult FailureFrom(CErrorText& component, const std::string& fallback)
{
    std::string text = component.Take();
    return ZelResult::Failure(ZelOutcome::Failed, -1, text.empty() ? fallback + "\n" : text);
}

ZelResult Refused(ZelOutcome outcome, const std::string& cause)
{
    return ZelResult::Failure(outcome, -1, cause + "\n");
}

} // namespace

ZelResult CZelDevice::OpenChannel(CCanList& channels)
{
    Recalculate();
    m_channel = channels.FindChannel(CanChannel().c_str());
    if (m_channel == nullptr)
        return FailureFrom(channels, "CAN channel <" + CanChannel() + "> not found");
    if (m_channel->Start(CanBaudrate()) < 1)
        return FailureFrom(*m_channel, "CAN channel <" + CanChannel() + "> cannot be started");
    m_decodedFrames = 0;
    m_skippedFrames = 0;
    // What an earlier connection received is no measurement of this one.
    m_signals.ForgetReceived();
    m_driverLostAtOpen = m_channel->LostFrames();
    m_driverOverrunsAtOpen = m_channel->Overruns();
    return ZelResult::Success();
}

ZelResult CZelDevice::Connect(const ZelModuleLink& link)
{
    if (ZelResult opened = OpenChannel(link.channels); !opened.Ok())
        return opened;

    CCcpZelCan& session = link.session;
    // The master takes its identifiers when it is built, so they are set first: the configuration's
    // own are in force from this connect on.
    const CCcpSettings& settings = link.ccp;
    session.SetStationAddress(settings.GetStationAddress());
    session.SetCroId(settings.GetCroId());
    session.SetDtoId(settings.GetDtoId());
    if (ZelResult created = session.Create(m_channel); !created.Ok())
        return created;
    m_session = &session;
    m_sessionConnection = session.Connection();
    session.SetCcpName(kCcpName);
    session.SetConnectTimeout(kConnectTimeoutMs);
    if (ZelResult connected = session.Connect(); !connected.Ok())
        return connected;
    if (ZelResult compared = ReadAndCompareModuleChecksum(session); !compared.Ok())
        return compared;
    return session.ReadServiceBlock(link.ccp.ServiceBlock());
}

bool CZelDevice::IsConnected() const
{
    // The session moves records into the device it was connected for; any other device
    // (chosen after the Connect, or never connected) must not start a transfer.
    return m_channel != nullptr && m_session != nullptr && m_sessionConnection == m_session->Connection();
}

ZelResult CZelDevice::NotConnected(const char* operation) const
{
    ZEL_REPORT(-1, std::string(operation) + ": device not connected");
    return Refused(ZelOutcome::NotConnected, "Device <" + Name() + "> is not connected - Please Connect first");
}

ZelResult CZelDevice::ReadModule()
{
    if (!IsConnected())
        return NotConnected("Read module");
    CCcpZelCan& session = *m_session;
    // Everything is read before anything is taken over: a failed read leaves the device as it was.
    CZelModuleImage module;
    const auto listCount = [this](const CZelConfigBlock&) { return m_signals.Count(); };
    if (ZelResult read = session.ReadImage(module, listCount); !read.Ok())
        return read;
    if (const std::string refusal = ModuleValueRefusal(module); !refusal.empty()) {
        ZEL_REPORT(-1, "Read module: " + refusal);
        return Refused(ZelOutcome::Refused,
                       "The module's configuration is not taken over: " + refusal
                           + " - a module that was never configured holds zeros; write a configuration into it");
    }
    uint16_t checksum = 0;
    if (ZelResult read = session.ReadModuleChecksum(&checksum); !read.Ok())
        return read;
    TakeOver(module);
    CompareWithModuleChecksum(checksum);
    return ZelResult::Success();
}

std::vector<std::string> CZelDevice::WriteQuestions() const
{
    std::vector<std::string> questions;
    if (BusLoadNeedsConfirmation())
        questions.emplace_back("CAN Bus Load > 100% ! Continue Writing ?");
    if (std::string overlaps = OverlapQuestion(m_signals); !overlaps.empty())
        questions.push_back(std::move(overlaps));
    return questions;
}

ZelResult CZelDevice::WriteModule()
{
    if (!IsConnected())
        return NotConnected("Write module");
    // The refusal carries what this recalculation's task-list build told, nothing older.
    ClearError();
    Recalculate();
    // A partly built task list would give the module frames and tasks that carry nothing.
    if (m_taskListBuilt < 0) {
        ZEL_REPORT(-1, "Write module: task list cannot be built");
        return Refused(ZelOutcome::Refused,
                       Take() + Format("Task list cannot be built (Error %d) - nothing written to the module",
                                       m_taskListBuilt));
    }
    CCcpZelCan& session = *m_session;
    ZelResult written = session.WriteConfig(WriteImage());
    if (!written.Ok()) {
        RecheckAfterFailedWrite(session);
        return written;
    }
    // Written all the same; without the module's checksum the parameters count as different.
    if (!ReadAndCompareModuleChecksum(session).Ok())
        m_parametersEqual = false;
    return written;
}

// A write can fail after the module took everything over (a lost store acknowledgement), so
// only the module can tell. The write's own failure stays the one shown.
void CZelDevice::RecheckAfterFailedWrite(CCcpZelCan& session)
{
    m_parametersEqual = false;
    uint16_t checksum = 0;
    if (session.ReadModuleChecksum(&checksum, CCcpZelCan::FailureBox::Quiet).Ok())
        CompareWithModuleChecksum(checksum);
}

ZelResult CZelDevice::CompareWithModule(std::vector<ZelDifference>& differences)
{
    if (!IsConnected())
        return NotConnected("Compare with module");
    CCcpZelCan& session = *m_session;
    CZelModuleImage module;
    // The signals the module delivers, as its own block counts them.
    const auto moduleCount = [](const CZelConfigBlock& block) -> uint32_t { return block.SignalCount(); };
    if (ZelResult read = session.ReadImage(module, moduleCount, CCcpZelCan::ImageParts::WithTaskList); !read.Ok())
        return read;
    differences = CompareConfiguration(*this, module);
    return ZelResult::Success();
}

CZelWriteImage CZelDevice::WriteImage()
{
    CZelWriteImage image;
    // The tool holds zeros where the module keeps its own values, so the checksum is the one
    // the module will build over what it stores.
    m_block.ClearTransferFields();
    image.block = m_block;
    for (uint32_t k = 1; k <= m_signals.Count(); ++k)
        image.signals.push_back(m_signals.GetAt(k)->Record());
    image.hasTaskList = m_taskList != nullptr;
    if (image.hasTaskList) {
        for (uint32_t k = 1; k <= m_taskList->FrameCount(); ++k)
            image.frames.push_back(m_taskList->GetFrame(k)->Record());
        for (uint32_t k = 1; k <= m_taskList->EntryCount(); ++k)
            image.tasks.push_back(*m_taskList->GetEntry(k));
    }
    // What the module builds over the stored configuration; the device's own checksum state
    // changes only where a comparison with the module takes it.
    image.checksum = CombineConfigurationChecksum(m_block.Checksum(), m_signals.ModuleChecksum());
    return image;
}

void CZelDevice::TakeOver(const CZelModuleImage& image)
{
    m_block.TakeOver(image.block);
    for (uint32_t k = 1; k <= image.signals.size(); ++k) {
        if (CZelSignal* signal = m_signals.GetAt(k))
            signal->SetRecord(image.signals[k - 1]);
    }
}

ZelResult CZelDevice::CloseChannel()
{
    if (m_channel == nullptr) {
        ZEL_REPORT(-1, "Close channel: device has no CAN channel");
        return Refused(ZelOutcome::NotConnected,
                       "CAN Channel <" + CanChannel() + "> Is Not Available\n\nPlease Check <CAN Interface List>");
    }
    // The session's DISCONNECT still needs the channel on the bus. A session that another device
    // connected since is that device's to end.
    if (m_session != nullptr && m_sessionConnection == m_session->Connection())
        m_session->Release();
    m_session = nullptr;
    if (m_channel->Stop() < 1) {
        ZEL_REPORT(-1, "Close channel: stop failed");
        return FailureFrom(*m_channel, "CAN channel <" + CanChannel() + "> cannot be stopped");
    }
    m_channel = nullptr;
    return ZelResult::Success();
}

ZelResult CZelDevice::ReadAndCompareModuleChecksum(CCcpZelCan& session)
{
    uint16_t checksum = 0;
    ZelResult read = session.ReadModuleChecksum(&checksum);
    if (read.Ok())
        CompareWithModuleChecksum(checksum);
    return read;
}

void CZelDevice::CompareWithModuleChecksum(uint16_t checksum)
{
    SetModuleChecksum(checksum);
    ComputeConfigurationChecksum();
    CompareChecksums();
}
