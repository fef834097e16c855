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

} // namespace

int CZelDevice::FailWith(CErrorText& component, const std::string& fallback)
{
    std::string text = component.Take();
    Append(text.empty() ? fallback : text);
    return -1;
}

int CZelDevice::OpenChannel(CCanList& channels)
{
    Recalculate();
    ClearError();
    m_channel = channels.FindChannel(CanChannel().c_str());
    if (m_channel == nullptr)
        return FailWith(channels, "CAN channel <" + CanChannel() + "> not found");
    if (m_channel->Start(CanBaudrate()) < 1)
        return FailWith(*m_channel, "CAN channel <" + CanChannel() + "> cannot be started");
    m_decodedFrames = 0;
    m_skippedFrames = 0;
    // What an earlier connection received is no measurement of this one.
    m_signals.ForgetReceived();
    m_driverLostAtOpen = m_channel->LostFrames();
    m_driverOverrunsAtOpen = m_channel->Overruns();
    return 1;
}

int CZelDevice::Connect(const ZelModuleLink& link)
{
    if (OpenChannel(link.channels) < 1)
        return -1;

    CCcpZelCan& session = link.session;
    // The master takes its identifiers when it is built, so they are set first: the configuration's
    // own are in force from this connect on.
    const CCcpSettings& settings = link.ccp;
    session.SetStationAddress(settings.GetStationAddress());
    session.SetCroId(settings.GetCroId());
    session.SetDtoId(settings.GetDtoId());
    if (session.Create(m_channel) < 1)
        return FailWith(session, session.StatusLine());
    m_session = &session;
    m_sessionConnection = session.Connection();
    session.SetCcpName(kCcpName);
    session.SetConnectTimeout(kConnectTimeoutMs);
    // A module with another ID text leaves no error text: the status line still tells what happened.
    if (session.Connect() < 1)
        return FailWith(session, session.StatusLine());
    if (ReadAndCompareModuleChecksum(session) < 1)
        return -1;
    if (session.ReadServiceBlock(link.ccp.ServiceBlock()) < 0)
        return FailWith(session, {});
    return 1;
}

bool CZelDevice::RefuseUnlessConnected()
{
    // The session moves records into the device it was connected for; any other device
    // (chosen after the Connect, or never connected) must not start a transfer.
    if (m_channel != nullptr && m_session != nullptr && m_sessionConnection == m_session->Connection())
        return false;
    ClearError();
    Append("Device <" + Name() + "> is not connected - Please Connect first");
    return true;
}

int CZelDevice::ReadModule()
{
    if (RefuseUnlessConnected())
        return ZEL_REPORT(-1, "Read module: device not connected");
    CCcpZelCan& session = *m_session;
    // Everything is read before anything is taken over: a failed read leaves the device as it was.
    CZelModuleImage module;
    const auto listCount = [this](const CZelConfigBlock&) { return m_signals.Count(); };
    if (session.ReadImage(module, listCount) < 1)
        return FailWith(session, {});
    if (const std::string refusal = ModuleValueRefusal(module); !refusal.empty()) {
        Append("The module's configuration is not taken over: " + refusal
               + " - a module that was never configured holds zeros; write a configuration into it");
        return ZEL_REPORT(-1, "Read module: " + refusal);
    }
    uint16_t checksum = 0;
    if (session.ReadModuleChecksum(&checksum) < 1)
        return FailWith(session, {});
    TakeOver(module);
    CompareWithModuleChecksum(checksum);
    return 1;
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

int CZelDevice::WriteModule()
{
    if (RefuseUnlessConnected())
        return ZEL_REPORT(-1, "Write module: device not connected");
    Recalculate();
    // A partly built task list would give the module frames and tasks that carry nothing.
    if (m_taskListBuilt < 0) {
        Append(Format("Task list cannot be built (Error %d) - nothing written to the module", m_taskListBuilt));
        return ZEL_REPORT(-1, "Write module: task list cannot be built");
    }
    CCcpZelCan& session = *m_session;
    if (session.WriteConfig(WriteImage()) < 1) {
        FailWith(session, {});
        RecheckAfterFailedWrite(session);
        return -1;
    }
    // Written all the same; without the module's checksum the parameters count as different.
    if (ReadAndCompareModuleChecksum(session) < 1)
        m_parametersEqual = false;
    return 1;
}

// A write can fail after the module took everything over (a lost store acknowledgement), so
// only the module can tell. The write's own failure stays the one shown.
void CZelDevice::RecheckAfterFailedWrite(CCcpZelCan& session)
{
    m_parametersEqual = false;
    uint16_t checksum = 0;
    if (session.ReadModuleChecksum(&checksum, CCcpZelCan::FailureBox::Quiet) < 1) {
        session.Take();
        return;
    }
    CompareWithModuleChecksum(checksum);
}

int CZelDevice::CompareWithModule(std::vector<ZelDifference>& differences)
{
    if (RefuseUnlessConnected())
        return ZEL_REPORT(-1, "Compare with module: device not connected");
    CCcpZelCan& session = *m_session;
    CZelModuleImage module;
    // The signals the module delivers, as its own block counts them.
    const auto moduleCount = [](const CZelConfigBlock& block) -> uint32_t { return block.SignalCount(); };
    if (session.ReadImage(module, moduleCount, CCcpZelCan::ImageParts::WithTaskList) < 1)
        return FailWith(session, {});
    differences = CompareConfiguration(*this, module);
    return 1;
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

int CZelDevice::CloseChannel()
{
    if (m_channel == nullptr) {
        ClearError();
        Append("CAN Channel <" + CanChannel() + "> Is Not Available\n\nPlease Check <CAN Interface List>");
        return ZEL_REPORT(-1, "Close channel: device has no CAN channel");
    }
    // The session's DISCONNECT still needs the channel on the bus. A session that another device
    // connected since is that device's to end.
    if (m_session != nullptr && m_sessionConnection == m_session->Connection())
        m_session->Release();
    m_session = nullptr;
    if (m_channel->Stop() < 1) {
        Append(m_channel->Take());
        return ZEL_REPORT(-1, "Close channel: stop failed");
    }
    m_channel = nullptr;
    return 1;
}

int CZelDevice::ReadAndCompareModuleChecksum(CCcpZelCan& session)
{
    uint16_t checksum = 0;
    if (session.ReadModuleChecksum(&checksum) < 1)
        return FailWith(session, {});
    CompareWithModuleChecksum(checksum);
    return 1;
}

void CZelDevice::CompareWithModuleChecksum(uint16_t checksum)
{
    SetModuleChecksum(checksum);
    ComputeConfigurationChecksum();
    CompareChecksums();
}
