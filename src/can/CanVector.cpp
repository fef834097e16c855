/*
 * Loads the XL Driver Library at run time, binds the entry points the adapter calls and offers its
 * CAN channels through it. CVectorXlLibrary opens the file named by ZELCAN_VECTOR_LIB or the
 * default name, requires every listed symbol and keeps a table of function pointers that reads as
 * null once the library is freed. CCanVectorDriver opens the driver, reads its configuration into
 * a heap record and adds each channel with a positive transceiver type to the list. A
 * CCanVectorChannel opens its own port in Start, sets the rate, notification and acceptance,
 * flushes both queues and activates; Write, Read and ReadSpecific then use that port until Stop
 * deactivates and closes it. Channels reach the library only through the driver's Api(), so they
 * see a null table after the driver is closed.
 */
#include "CanVector.h"

#include "TextFormat.h"

#include <dlfcn.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Every published entry point is required, though only the first 17 are called.
constexpr const char* kEntryPoints[] = {
    // called
    "xlOpenDriver", "xlCloseDriver", "xlGetDriverConfig", "xlGetChannelMask", "xlOpenPort",
    "xlCanSetChannelBitrate", "xlResetClock", "xlSetNotification", "xlCanResetAcceptance",
    "xlCanSetChannelAcceptance", "xlCanFlushTransmitQueue", "xlFlushReceiveQueue", "xlActivateChannel",
    "xlDeactivateChannel", "xlClosePort", "xlCanTransmit", "xlReceive",
    // general and CAN
    "xlGetApplConfig", "xlSetApplConfig", "xlGetChannelIndex", "xlSetTimerRate", "xlGetReceiveQueueLevel",
    "xlGetEventString", "xlGetErrorString", "xlGenerateSyncPulse", "xlGetSyncTime", "xlPopupHwConfig",
    "xlSetTimerBasedNotify", "xlSetTimerRateAndChannel", "xlCanSetChannelOutput", "xlCanSetChannelMode",
    "xlCanSetReceiveMode", "xlCanSetChannelTransceiver", "xlCanSetChannelParams", "xlCanSetChannelParamsC200",
    "xlCanAddAcceptanceRange", "xlCanRemoveAcceptanceRange", "xlCanRequestChipState",
    // LIN
    "xlLinSetChannelParams", "xlLinSetDLC", "xlLinSetSlave", "xlLinSendRequest", "xlLinSetSleepMode",
    "xlLinWakeUp", "xlLinSetChecksum", "xlLinSwitchSlave",
    // DAIO
    "xlDAIOSetPWMOutput", "xlDAIOSetDigitalOutput", "xlDAIOSetAnalogOutput", "xlDAIORequestMeasurement",
    "xlDAIOSetDigitalParameters", "xlDAIOSetAnalogParameters", "xlDAIOSetAnalogTrigger",
    "xlDAIOSetMeasurementFrequency",
    // MOST
    "xlMostReceive", "xlMostCtrlTransmit", "xlMostSwitchEventSources", "xlMostSetAllBypass",
    "xlMostGetAllBypass", "xlMostSetTimingMode", "xlMostGetTimingMode", "xlMostSetFrequency",
    "xlMostGetFrequency", "xlMostWriteRegister", "xlMostReadRegister", "xlMostWriteRegisterBit",
    "xlMostSyncGetAllocTable", "xlMostCtrlSyncAudio", "xlMostCtrlSyncAudioEx", "xlMostSyncVolume",
    "xlMostSyncMute", "xlMostSyncGetVolumeStatus", "xlMostSyncGetMuteStatus", "xlMostGetRxLight",
    "xlMostSetTxLight", "xlMostGetTxLight", "xlMostSetLightPower", "xlMostGetLockStatus",
    "xlMostGenerateLightError", "xlMostGenerateLockError", "xlMostCtrlRxBuffer", "xlMostTwinklePowerLed",
    "xlMostAsyncTransmit", "xlMostCtrlConfigureBusload", "xlMostCtrlGenerateBusload",
    "xlMostAsyncConfigureBusload", "xlMostAsyncGenerateBusload", "xlMostStreamOpen", "xlMostStreamClose",
    "xlMostStreamStart", "xlMostStreamStop", "xlMostStreamBufferAllocate", "xlMostStreamBufferDeallocateAll",
    "xlMostStreamBufferSetNext", "xlMostStreamGetInfo", "xlMostStreamBufferClearAll",
    // FlexRay
    "xlFrSetConfiguration", "xlFrGetChannelConfiguration", "xlFrSetMode", "xlFrInitStartupAndSync",
    "xlFrSetupSymbolWindow", "xlFrReceive", "xlFrTransmit", "xlFrSetTransceiverMode", "xlFrSendSymbolWindow",
    "xlFrActivateSpy",
};
constexpr int kEntryPointCount = static_cast<int>(std::size(kEntryPoints));
// LookUpEntryPoints binds by position, so the first 17 names must stay in the order of the slots;
// the assertion breaks the build when a name is added or dropped anywhere in the list.
static_assert(kEntryPointCount == 106);

// A notification wait never lasts longer, so a reply that came without a signal is still seen.
constexpr uint32_t kMaxEventWaitMs = 100;
// ReadSpecific takes a frame as the reply only when its first data byte equals this.
constexpr uint8_t kCommandReturnPacket = 0xFF;
// What ReadStatus returns while the channel is on the bus.
constexpr int kReadStatusBusOn = 255;

// Hardware type numbers with the names used in channel names; a type not listed gets AddChannel's
// fallback name.
constexpr HardwareTypeName kHardwareTypes[] = {
    {1, "Virtual"},     {2, "CANCARDX"},    {6, "CANAC2PCI"},       {12, "CANCARDY"},   {15, "CANCARDXL"},
    {21, "CANCASEXL"},  {25, "CANBOARDXL"}, {27, "CANBOARDXL_PXI"}, {43, "CANCARDXLE"},
};

template <class Function>
void Bind(Function& slot, void* symbol)
{
    // The slot's function-pointer type is deduced from the slot, so each symbol takes the
    // signature of the member it is stored in.
    slot = reinterpret_cast<Function>(symbol);
}

using SteadyClock = std::chrono::steady_clock;

// The driver's own name of a channel; the field need not end in a zero.
std::string DriverChannelName(const XLchannelConfig& config)
{
    // strnlen stops at kNameSize, so a name that fills all 32 bytes is read without running past
    // the field.
    return std::string(config.name, strnlen(config.name, XLchannelConfig::kNameSize));
}

} // namespace

CVectorXlLibrary::~CVectorXlLibrary()
{
    // Unloading also clears the table, so no pointer into the unloaded module is kept.
    Free();
}

std::string CVectorXlLibrary::ConfiguredFile()
{
    const char* configured = std::getenv("ZELCAN_VECTOR_LIB");
    // An empty value counts as unset, so the default name is used.
    return (configured != nullptr && *configured != '\0') ? configured : kDefaultFile;
}

XLstatus CVectorXlLibrary::OpenDriver()
{
    // Load returns at once when the module is already open, so a repeated call reuses it but looks
    // up the entry points again.
    if (!Load())
        return VectorXl::kLibraryNotLoaded;
    if (!LookUpEntryPoints()) {
        // A library that lacks any entry point is unloaded at once, so Api() stays null and no
        // half-bound table is ever used.
        Free();
        return VectorXl::kLibraryNotLoaded;
    }
    return m_api.xlOpenDriver();
}

bool CVectorXlLibrary::Load()
{
    if (m_module != nullptr)
        return true;
    m_file = ConfiguredFile();
    m_module = dlopen(m_file.c_str(), RTLD_NOW | RTLD_LOCAL);
    // dlerror is read only after a failure; when it gives no message the file name serves as the
    // reason.
    const char* reason = m_module == nullptr ? dlerror() : nullptr;
    // Success clears the reason, which is how AbsentLibrary tells a loaded library from a missing
    // one.
    m_loadError = m_module != nullptr ? "" : reason != nullptr ? reason : m_file;
    return m_module != nullptr;
}

bool CVectorXlLibrary::LookUpEntryPoints()
{
    // Every symbol is looked up before any slot is bound, so a missing one leaves the table as it
    // was.
    void* found[kEntryPointCount] = {};
    for (int i = 0; i < kEntryPointCount; ++i) {
        found[i] = dlsym(m_module, kEntryPoints[i]);
        if (found[i] == nullptr)
            return false;
    }
    // The indices follow the order of the first 17 names in kEntryPoints.
    Bind(m_api.xlOpenDriver, found[0]);
    Bind(m_api.xlCloseDriver, found[1]);
    Bind(m_api.xlGetDriverConfig, found[2]);
    Bind(m_api.xlGetChannelMask, found[3]);
    Bind(m_api.xlOpenPort, found[4]);
    Bind(m_api.xlCanSetChannelBitrate, found[5]);
    Bind(m_api.xlResetClock, found[6]);
    Bind(m_api.xlSetNotification, found[7]);
    Bind(m_api.xlCanResetAcceptance, found[8]);
    Bind(m_api.xlCanSetChannelAcceptance, found[9]);
    Bind(m_api.xlCanFlushTransmitQueue, found[10]);
    Bind(m_api.xlFlushReceiveQueue, found[11]);
    Bind(m_api.xlActivateChannel, found[12]);
    Bind(m_api.xlDeactivateChannel, found[13]);
    Bind(m_api.xlClosePort, found[14]);
    Bind(m_api.xlCanTransmit, found[15]);
    Bind(m_api.xlReceive, found[16]);
    return true;
}

int CVectorXlLibrary::Free()
{
    if (m_module == nullptr)
        return 0;
    // The module pointer and the table are cleared even when dlclose fails; only the return value
    // tells of the failure.
    const int result = dlclose(m_module);
    m_module = nullptr;
    m_api = VectorXlApi{};
    return result;
}

int CCanVectorDriver::Open(CCanList& list)
{
    // A second Open before Close is refused with -1 and changes nothing.
    if (m_opened != 0)
        return -1;
    // The log restarts with each open, so DriverLog holds only the latest attempt.
    m_log.clear();
    const XLstatus opened = m_library.OpenDriver();
    if (opened != VectorXl::kSuccess) {
        Append(Format("Error LoadLibrary - Dll <%s> Not Loaded %d\n", m_library.File().c_str(), opened));
        return -2;
    }
    Log(Format("Vector Driver - Dll <%s> was Loaded\n", m_library.File().c_str()));

    // Too large for the stack of a caller that may already be deep.
    auto config = std::make_unique<XLdriverConfig>();
    const XLstatus status = m_library.Api()->xlGetDriverConfig(config.get());
    if (status != VectorXl::kSuccess) {
        Append(Format("Error xlGetDriverConfig: %d\n", status));
        return -3;
    }
    // The count is clamped to the record's room: a reported 70 channels are read as 64.
    const int count = static_cast<int>(std::min(config->channelCount, XLdriverConfig::kMaxChannels));
    m_channelCount = count;
    Log(Format("Vector Driver CanOpen - Channels Found %d\n", count));
    m_libraryVersion = config->dllVersion;
    for (int index = 0; index < count; ++index)
        AddChannel(list, index, config->channel[index]);
    m_opened = 1;
    Log("Vector Driver CanOpen - OK\n");
    return 0;
}

std::optional<CanAbsentLibrary> CCanVectorDriver::AbsentLibrary() const
{
    if (m_library.LoadError().empty())
        return std::nullopt;
    return CanAbsentLibrary{"Vector_", "Vector XL library not installed", m_library.LoadError(), "XL API",
                            Format("Dynamic XL Driver Library - not found (%s)", m_library.File().c_str())};
}

void CCanVectorDriver::AddChannel(CCanList& list, int index, const XLchannelConfig& config)
{
    // m_info is shared by all channels and reset for each one, so no field carries over from the
    // channel before.
    m_info = CanChannelInfo{};
    m_info.hardwareType = config.hwType;
    m_info.cardNumber = config.hwIndex;
    m_info.channelNumber = config.hwChannel;
    m_info.transceiverType = config.transceiverType;
    m_info.serialNumber = config.serialNumber;
    const char* typeName = HardwareTypeNameOf(kHardwareTypes, m_info.hardwareType, "Unknonwn");
    // At most one byte less than the field is copied, so a long name never overwrites the field's
    // last byte.
    std::strncpy(m_info.hardwareTypeName, typeName, sizeof m_info.hardwareTypeName - 1);
    // One-based numbers: hwType 21, hwIndex 0 and hwChannel 1 give "Vector_CANCASEXL_1_2".
    const std::string name = Format("Vector_%s_%d_%d", m_info.hardwareTypeName,
                                    static_cast<int>(m_info.cardNumber) + 1,
                                    static_cast<int>(m_info.channelNumber) + 1);
    // A channel without a positive transceiver type is neither logged, counted nor listed.
    if (static_cast<int32_t>(m_info.transceiverType) <= 0)
        return;

    Log(Format("Vector Driver CanOpen - Channel Info - Chan=%d HwType=%s CardNo=%d ChanNo=%d TransTyp=%d SerNo=%d\n",
               index, m_info.hardwareTypeName, static_cast<int>(m_info.cardNumber),
               static_cast<int>(m_info.channelNumber), static_cast<int>(m_info.transceiverType),
               static_cast<int>(m_info.serialNumber)));
    Log(Format("Vector Driver CanOpen - Channel Info - Chan=%d Name=%s\n", index, DriverChannelName(config).c_str()));
    ++m_channelsListed;
    // The channel keeps a reference to this driver and reaches the library only through it, so the
    // driver must outlive every listed channel.
    list.Add(std::make_unique<CCanVectorChannel>(*this, name.c_str(), static_cast<uint32_t>(index)), m_info);
}

int CCanVectorDriver::Close()
{
    // xlCloseDriver is called only after a successful Open; the library is freed in every case,
    // and a failing dlclose gives -2.
    if (m_opened != 0)
        m_library.Api()->xlCloseDriver();
    m_opened = 0;
    return m_library.Free() == 0 ? 0 : -2;
}

CCanVectorChannel::CCanVectorChannel(CCanVectorDriver& driver, const char* name, uint32_t channelIndex)
    : CCanChannel(name), m_driver(driver)
{
    m_channelIndex = channelIndex;
}

bool CCanVectorChannel::IsReady() const
{
    // Ready means the library is loaded and a port was opened and activated.
    return m_driver.Api() != nullptr && m_initialized != 0 && m_busOn != 0;
}

int CCanVectorChannel::Start(uint32_t bitsPerSecond)
{
    // The driver takes a new rate only on a channel it activates anew.
    if (m_initialized != 0 && (bitsPerSecond == 0 || bitsPerSecond == m_bitrate))
        return 1;
    Stop();
    const VectorXlApi* api = m_driver.Api();
    if (api == nullptr)
        return 0;
    return OpenPort(*api, bitsPerSecond);
}

int CCanVectorChannel::OpenPort(const VectorXlApi& api, uint32_t bitsPerSecond)
{
    // The mask of the channel's hardware triple; 0 means the driver has no such channel.
    m_channelMask = api.xlGetChannelMask(static_cast<int>(m_info.hardwareType), static_cast<int>(m_info.cardNumber),
                                         static_cast<int>(m_info.channelNumber));
    if (m_channelMask == 0)
        return FailStart(api);
    // Init access is asked for the same channel; xlOpenPort writes back in m_permissionMask the
    // channels it grants that access to.
    m_accessMask = m_channelMask;
    m_permissionMask = m_channelMask;
    XLportHandle port = VectorXl::kNoPort;
    const XLstatus opened = api.xlOpenPort(&port, kUserName, m_accessMask, &m_permissionMask, kReceiveQueueSize,
                                           VectorXl::kInterfaceVersion, VectorXl::kBusTypeCan);
    // The handle is stored before the check so FailStart can close a port that was opened.
    m_handle = port;
    if (port == VectorXl::kNoPort || opened == VectorXl::kInvalidAccess)
        return FailStart(api);

    // Without init access the channel runs at the rate of the program that holds it.
    const XLstatus rate = api.xlCanSetChannelBitrate(port, m_accessMask, bitsPerSecond);
    // A refused rate fails the start only with init access; with a zero permission mask the start
    // goes on.
    if (rate != VectorXl::kSuccess && m_permissionMask != 0) {
        Append(Format("Vector CAN Channel %s: the driver does not take %u bit/s (status %d)", m_name,
                      static_cast<unsigned>(bitsPerSecond), rate));
        return FailStart(api);
    }
    m_bitrate = bitsPerSecond;
    api.xlResetClock(port);
    // Queue level 1: the notification signals as soon as one event waits.
    api.xlSetNotification(port, &m_notification, 1);
    // Accept every standard identifier until SetAcceptance narrows it.
    api.xlCanResetAcceptance(port, m_accessMask, VectorXl::kStandardIdentifiers);
    if (api.xlCanFlushTransmitQueue(port, m_accessMask) != VectorXl::kSuccess)
        return FailStart(api);
    if (api.xlFlushReceiveQueue(port) != VectorXl::kSuccess)
        return FailStart(api);
    // The port's clock restarts at activation, so the wall clock is read right after; TakeEvent
    // adds event stamps to it.
    api.xlActivateChannel(port, m_accessMask, VectorXl::kBusTypeCan, VectorXl::kActivateResetClock);
    m_clockZeroNs = WallClockNanoseconds();
    // These flags are set only after every step above succeeded, so IsReady stays false after a
    // failed start.
    m_busOn = 1;
    m_initialized = 1;
    m_started = 1;
    return 1;
}

// A port opened by a failed start is closed again; nothing else would ever close it.
int CCanVectorChannel::FailStart(const VectorXlApi& api)
{
    if (m_handle != VectorXl::kNoPort)
        api.xlClosePort(m_handle);
    m_handle = VectorXl::kNoPort;
    // With the handle cleared, the Stop below never closes the port a second time.
    m_notification = VectorXl::kNoNotification;
    Stop();
    return 0;
}

int CCanVectorChannel::Stop()
{
    // Stopping a channel that is not initialized is no error and returns 1.
    if (m_initialized == 0)
        return 1;
    XLstatus deactivated = VectorXl::kSuccess;
    const VectorXlApi* api = m_driver.Api();
    if (api != nullptr && m_handle != VectorXl::kNoPort) {
        // Only the deactivation status decides the result; the close status is not checked.
        deactivated = api->xlDeactivateChannel(m_handle, m_accessMask);
        api->xlClosePort(m_handle);
    }
    m_handle = VectorXl::kNoPort;
    m_notification = VectorXl::kNoNotification;
    m_initialized = 0;
    m_busOn = 0;
    m_started = 0;
    // A zero rate also makes the next Start reopen the port for any rate it is given.
    m_bitrate = 0;
    return deactivated == VectorXl::kSuccess ? 1 : -1;
}

int CCanVectorChannel::Write(uint32_t id, const uint8_t* data, uint8_t dlc, uint8_t flags, uint32_t)
{
    // A non-zero refusal is passed back unchanged and nothing is sent.
    if (const int refused = RefuseWrite(IsReady(), data, dlc); refused != 0)
        return refused;
    XLevent event{};
    event.tag = VectorXl::kTagTransmitMessage;
    XLcanMsg& message = event.tagData.msg;
    message.id = id;
    message.dlc = dlc;
    message.flags = flags;
    std::memcpy(message.data, data, dlc);
    // In and out: one message offered, the driver writes back how many it took.
    unsigned count = 1;
    const XLstatus status = m_driver.Api()->xlCanTransmit(m_handle, m_accessMask, &count, &event);
    m_transmitted = true;
    m_transmitCount = count;
    m_transmitStatus = status;
    // The driver's status as it is: 0 when queued, 11 when the transmit queue is full.
    return status;
}

std::string CCanVectorChannel::FaultCause() const
{
    // Only a full queue on the last transmission yields a cause; any other status gives an empty
    // one.
    if (!m_transmitted || m_transmitStatus != VectorXl::kQueueIsFull)
        return {};
    return Format("Vector CAN Channel %s: the transmit queue is full - no node acknowledges the frames (module "
                  "unpowered, wrong bit rate or missing termination?)",
                  m_name);
}

std::string CCanVectorChannel::TransmitReport() const
{
    if (!m_transmitted)
        return {};
    // The channel field is always reported as 1.
    return Format("Transmit, mc: %d, channel: %d, stat: %d", static_cast<int>(m_transmitCount), 1, m_transmitStatus);
}

void CCanVectorChannel::WaitForEvents(uint32_t milliseconds) const
{
    // The notification handle is used as a file descriptor; poll returns when it is readable or
    // the time is over, and its result is not checked.
    pollfd notification{static_cast<int>(m_notification), POLLIN, 0};
    poll(&notification, 1, static_cast<int>(milliseconds));
}

int CCanVectorChannel::ReadSpecific(uint32_t id, uint32_t timeoutMs, CanMessage* out)
{
    if (!IsReady() || out == nullptr)
        return -1;
    const VectorXlApi& api = *m_driver.Api();
    // The driver's own wait, like the other vendor's blocking read: real time, not the program's clock.
    const SteadyClock::time_point deadline = SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
    // Events already waiting are read before any wait, so a reply that is there costs no system call.
    for (;;) {
        XLevent event{};
        unsigned count = 1;
        // One event per call; a frame that does not match is consumed and the loop goes straight
        // on to the next.
        const XLstatus status = api.xlReceive(m_handle, &count, &event);
        const XLcanMsg& message = event.tagData.msg;
        // An extended identifier carries bit 31, so it never equals the standard one asked for.
        if (status == VectorXl::kSuccess && count == 1 && event.tag == VectorXl::kTagReceiveMessage &&
            message.id == id && (message.flags & (VectorXl::kMessageErrorFrame | VectorXl::kMessageRemoteFrame)) == 0 &&
            message.dlc > 0 && message.data[0] == kCommandReturnPacket) {
            // The copy is clipped to the buffer, while dlc reports what the frame carried.
            const uint32_t dlc = std::min<uint32_t>(message.dlc, sizeof out->data);
            std::memcpy(out->data, message.data, dlc);
            out->dlc = message.dlc;
            out->flags = message.flags;
            // The driver's own stamp cut to 32 bits, not the wall-clock time Read gives.
            out->time = static_cast<uint32_t>(event.timeStamp);
            return 0;
        }
        // Any status other than success or an empty queue ends the wait with -1.
        if (status != VectorXl::kSuccess && status != VectorXl::kQueueIsEmpty)
            return -1;
        const SteadyClock::time_point now = SteadyClock::now();
        if (now >= deadline)
            return -2;
        if (status == VectorXl::kQueueIsEmpty) {
            // Rounded up, so 0.4 ms left waits 1 ms rather than 0; with 250 ms left the wait is
            // capped at 100 ms and the loop checks again.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
            WaitForEvents(static_cast<uint32_t>(std::min<long long>(left, kMaxEventWaitMs)));
        }
    }
}

int CCanVectorChannel::Read(CanRxFrame* out)
{
    if (!IsReady() || out == nullptr)
        return -1;
    XLevent event{};
    unsigned count = 1;
    const XLstatus status = m_driver.Api()->xlReceive(m_handle, &count, &event);
    // -2 means nothing was waiting.
    if (status == VectorXl::kQueueIsEmpty || (status == VectorXl::kSuccess && count == 0))
        return -2;
    // An event that came with an error status is no frame.
    if (status != VectorXl::kSuccess)
        return status > 0 ? -status : status;
    // Chip states, timers and the like carry no frame.
    if (event.tag != VectorXl::kTagReceiveMessage)
        return -3;
    TakeEvent(event, out);
    if ((out->flags & kCanFrameAfterOverrun) != 0)
        TakeOverrunMark();
    // A data frame longer than 8 bytes gives -3, though out has already been filled.
    if ((out->flags & kCanFrameError) == 0 && out->dlc > 8)
        return -3;
    return 0;
}

void CCanVectorChannel::TakeEvent(const XLevent& event, CanRxFrame* out)
{
    const XLcanMsg& message = event.tagData.msg;
    const bool extended = (message.id & VectorXl::kExtendedIdentifier) != 0;
    const bool error = (message.flags & VectorXl::kMessageErrorFrame) != 0;
    out->flags = (extended ? kCanFrameExtended : 0u) |
                 ((message.flags & VectorXl::kMessageRemoteFrame) != 0 ? kCanFrameRemote : 0u) |
                 (error ? kCanFrameError : 0u) |
                 ((message.flags & VectorXl::kMessageOverrun) != 0 ? kCanFrameAfterOverrun : 0u);
    // The driver's error frame tells no class: a bus error, as the Linux CAN stack would name it.
    out->id = error ? kCanErrorClassBusError
                    : static_cast<int32_t>(message.id & (extended ? 0x1FFFFFFFu : 0x7FFu));
    // An error frame reports 8 bytes, all zero.
    out->dlc = error ? 8u : message.dlc;
    std::memset(out->data, 0, sizeof out->data);
    if (!error)
        std::memcpy(out->data, message.data, std::min<std::size_t>(message.dlc, sizeof out->data));
    // 64-bit nanoseconds since the port's clock was reset: no pause makes them wrap.
    out->time = m_clockZeroNs + event.timeStamp;
}

int CCanVectorChannel::ReadStatus(uint32_t*)
{
    if (m_initialized == 0)
        return -1;
    // m_busOn is set and cleared together with m_initialized, so an initialized channel reports
    // bus on.
    return m_busOn != 0 ? kReadStatusBusOn : -1;
}

int CCanVectorChannel::ResetAcceptance()
{
    const VectorXlApi* api = m_driver.Api();
    if (api == nullptr)
        return -1;
    return api->xlCanResetAcceptance(m_handle, m_accessMask, VectorXl::kStandardIdentifiers);
}

int CCanVectorChannel::SetAcceptance(uint32_t code, uint32_t mask)
{
    const VectorXlApi* api = m_driver.Api();
    if (api == nullptr)
        return -1;
    // The filter is set twice, first with code and mask 0xFFF, then with the caller's values; only
    // the second status is returned.
    api->xlCanSetChannelAcceptance(m_handle, m_accessMask, 0xFFF, 0xFFF, VectorXl::kStandardIdentifiers);
    return api->xlCanSetChannelAcceptance(m_handle, m_accessMask, code, mask, VectorXl::kStandardIdentifiers);
}

int CCanVectorChannel::FlushReceive()
{
    const VectorXlApi* api = m_driver.Api();
    if (api == nullptr)
        return -1;
    // The driver's status is returned as it is.
    return api->xlFlushReceiveQueue(m_handle);
}
