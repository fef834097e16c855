#pragma once

#include "CanChannel.h"
#include "CanList.h"
#include "CanVectorXl.h"

#include <cstdint>
#include <string>

// The XL entry points the adapter calls.
struct VectorXlApi {
    XlOpenDriverFn xlOpenDriver = nullptr;
    XlCloseDriverFn xlCloseDriver = nullptr;
    XlGetDriverConfigFn xlGetDriverConfig = nullptr;
    XlGetChannelMaskFn xlGetChannelMask = nullptr;
    XlOpenPortFn xlOpenPort = nullptr;
    XlCanSetChannelBitrateFn xlCanSetChannelBitrate = nullptr;
    XlResetClockFn xlResetClock = nullptr;
    XlSetNotificationFn xlSetNotification = nullptr;
    XlCanResetAcceptanceFn xlCanResetAcceptance = nullptr;
    XlCanSetChannelAcceptanceFn xlCanSetChannelAcceptance = nullptr;
    XlCanFlushTransmitQueueFn xlCanFlushTransmitQueue = nullptr;
    XlFlushReceiveQueueFn xlFlushReceiveQueue = nullptr;
    XlActivateChannelFn xlActivateChannel = nullptr;
    XlDeactivateChannelFn xlDeactivateChannel = nullptr;
    XlClosePortFn xlClosePort = nullptr;
    XlCanTransmitFn xlCanTransmit = nullptr;
    XlReceiveFn xlReceive = nullptr;
};

// Loads the XL Driver Library, requires every published entry point and opens the driver.
class CVectorXlLibrary {
public:
    static constexpr const char* kDefaultFile = "libvxlapi.so";

    CVectorXlLibrary() = default;
    ~CVectorXlLibrary();
    CVectorXlLibrary(const CVectorXlLibrary&) = delete;
    CVectorXlLibrary& operator=(const CVectorXlLibrary&) = delete;

    // The library file to load: ZELCAN_VECTOR_LIB when set, else the vendor's name.
    static std::string ConfiguredFile();

    // The status of xlOpenDriver, or kLibraryNotLoaded when the library or an entry point is missing.
    XLstatus OpenDriver();
    // Forgets every entry point; 0, or the loader's error when the library stays loaded.
    int Free();

    bool IsLoaded() const { return m_module != nullptr; }
    const std::string& File() const { return m_file; }
    // Why the library could not be loaded; empty when it was or before the first try.
    const std::string& LoadError() const { return m_loadError; }
    // Null while the library is not loaded.
    const VectorXlApi* Api() const { return m_module != nullptr ? &m_api : nullptr; }

private:
    bool Load();
    bool LookUpEntryPoints();

    std::string m_file;
    std::string m_loadError;
    void* m_module = nullptr;
    VectorXlApi m_api;
};

// Opens the XL driver, reads its configuration and puts the usable channels into the list.
class CCanVectorDriver : public ICanDriver {
public:
    int Open(CCanList& list) override;
    int Close() override;
    std::optional<CanAbsentLibrary> AbsentLibrary() const override;

    bool IsOpened() const { return m_opened != 0; }
    bool IsLoaded() const { return m_library.IsLoaded(); }
    uint32_t ChannelsListed() const { return m_channelsListed; }
    int32_t ChannelCount() const { return m_channelCount; }
    uint32_t LibraryVersion() const { return m_libraryVersion; }
    const std::string& DriverLog() const { return m_log; }
    // Null while the library is not loaded.
    const VectorXlApi* Api() const { return m_library.Api(); }

    void Log(const std::string& line) { m_log += line; }

private:
    void AddChannel(CCanList& list, int index, const XLchannelConfig& config);

    uint32_t m_opened = 0;
    uint32_t m_channelsListed = 0;
    int32_t m_channelCount = 0;
    uint32_t m_libraryVersion = 0;
    CanChannelInfo m_info;
    std::string m_log;
    CVectorXlLibrary m_library;
};

// One XL channel, reached through a port of its own.
class CCanVectorChannel : public CCanChannel {
public:
    static constexpr const char* kUserName = "ZELCAN";
    // Events the port's receive queue holds: a whole 100 ms tick at the highest frame rate of a
    // 1 Mbit/s bus (about 800 frames) ten times over; the library takes powers of two.
    static constexpr unsigned kReceiveQueueSize = 8192;

    CCanVectorChannel(CCanVectorDriver& driver, const char* name, uint32_t channelIndex);

    int Write(uint32_t id, const uint8_t* data, uint8_t dlc, uint8_t flags, uint32_t waitMs) override;
    int ReadSpecific(uint32_t id, uint32_t timeoutMs, CanMessage* out) override;
    int Start(uint32_t bitsPerSecond) override;
    int Stop() override;
    int ReadStatus(uint32_t* statusFlags) override;
    int Read(CanRxFrame* out) override;
    int ResetAcceptance() override;
    int SetAcceptance(uint32_t code, uint32_t mask) override;
    int FlushReceive() override;
    std::string FaultCause() const override;
    std::string LogInterfaceName() const override { return VendorLogName("vx"); }

    // The rate the port was set to; 0 while it is closed.
    uint32_t Bitrate() const { return m_bitrate; }
    XLaccess ChannelMask() const { return m_channelMask; }
    XLaccess PermissionMask() const { return m_permissionMask; }
    // "Transmit, mc: %d, channel: %d, stat: %d" of the last transmission; empty before the first.
    std::string TransmitReport() const;

private:
    bool IsReady() const;
    int OpenPort(const VectorXlApi& api, uint32_t bitsPerSecond);
    int FailStart(const VectorXlApi& api);
    // Waits until the notification signals or the time has passed.
    void WaitForEvents(uint32_t milliseconds) const;
    // A received event as a frame: its kind from the message flags, its time on the wall clock.
    void TakeEvent(const XLevent& event, CanRxFrame* out);

    CCanVectorDriver& m_driver;
    XLaccess m_channelMask = 0;
    XLaccess m_accessMask = 0;
    XLaccess m_permissionMask = 0;
    XLhandle m_notification = VectorXl::kNoNotification;
    // Kept as numbers: the report is composed only when someone reads it.
    bool m_transmitted = false;
    unsigned m_transmitCount = 0;
    XLstatus m_transmitStatus = VectorXl::kSuccess;
    uint32_t m_bitrate = 0;
    // The wall clock when the port's clock was reset: event stamps count nanoseconds from it.
    uint64_t m_clockZeroNs = 0;
};
