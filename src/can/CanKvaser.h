#pragma once

#include "CanChannel.h"
#include "CanList.h"
#include "CanTimerTicks.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The CANlib entry points the adapter uses, declared from the vendor's published C interface.
// Handles and statuses are int; identifiers long; time stamps unsigned long.
struct KvaserApi {
    using Status = int;
    using Handle = int;

    void (*canInitializeLibrary)(void) = nullptr;
    Status (*canClose)(Handle) = nullptr;
    unsigned short (*canGetVersion)(void) = nullptr;
    Status (*canBusOn)(Handle) = nullptr;
    Status (*canBusOff)(Handle) = nullptr;
    Status (*canSetBusParams)(Handle, long, unsigned, unsigned, unsigned, unsigned, unsigned) = nullptr;
    Status (*canSetBusOutputControl)(Handle, unsigned) = nullptr;
    Status (*canGetBusOutputControl)(Handle, unsigned*) = nullptr;
    Status (*canReadStatus)(Handle, unsigned long*) = nullptr;
    Status (*canWrite)(Handle, long, void*, unsigned, unsigned) = nullptr;
    Status (*canWriteWait)(Handle, long, void*, unsigned, unsigned, unsigned long) = nullptr;
    Status (*canRead)(Handle, long*, void*, unsigned*, unsigned*, unsigned long*) = nullptr;
    Status (*canReadSyncSpecific)(Handle, long, unsigned long) = nullptr;
    Status (*canReadSpecificSkip)(Handle, long, void*, unsigned*, unsigned*, unsigned long*) = nullptr;
    Status (*canGetErrorText)(Status, char*, unsigned) = nullptr;
    Status (*canIoCtl)(Handle, unsigned, void*, unsigned) = nullptr;
    Status (*canReadTimer)(Handle, unsigned long*) = nullptr;
    Handle (*canOpenChannel)(int, int) = nullptr;
    Status (*canGetNumberOfChannels)(int*) = nullptr;
    Status (*canGetChannelData)(int, int, void*, std::size_t) = nullptr;
};

// Loads CANlib at run time, enumerates its channels and puts the usable ones into the channel list.
class CCanKvaserDriver : public ICanDriver {
public:
    static constexpr int kMaxChannels = 64;
    static constexpr const char* kDefaultLibrary = "libcanlib.so.1";

    CCanKvaserDriver() = default;
    ~CCanKvaserDriver() override;

    int Open(CCanList& list) override;
    int Close() override;
    std::optional<CanAbsentLibrary> AbsentLibrary() const override;

    // The library file to load: ZELCAN_KVASER_LIB when set, else the vendor's name.
    static std::string LibraryFile();

    bool IsOpened() const { return m_opened != 0; }
    bool IsLoaded() const { return m_library != nullptr; }
    uint32_t ChannelsListed() const { return m_channelsListed; }
    int32_t ChannelCount() const { return m_channelCount; }
    uint32_t LibraryVersion() const { return m_libraryVersion; }
    const char* LibraryName() const { return m_libraryName; }
    const std::string& DriverLog() const { return m_log; }
    // Null while the library is not loaded.
    const KvaserApi* Api() const { return m_library != nullptr ? &m_api : nullptr; }

    void Log(const std::string& line) { m_log += line; }

private:
    int LoadLibrary();
    int LookUpEntryPoints();
    int AddChannel(CCanList& list, int index);

    uint32_t m_opened = 0;
    uint32_t m_channelsListed = 0;
    int32_t m_channelCount = 0;
    char m_libraryName[80] = {};
    uint32_t m_libraryVersion = 0;
    CanChannelInfo m_info;
    std::string m_log;
    std::string m_libraryFile;
    std::string m_loadError;
    void* m_library = nullptr;
    KvaserApi m_api;
};

// One CANlib channel.
class CCanKvaserChannel : public CCanChannel {
public:
    CCanKvaserChannel(CCanKvaserDriver& driver, const char* name, uint32_t channelIndex);

    int Write(uint32_t id, const uint8_t* data, uint8_t dlc, uint8_t flags, uint32_t waitMs) override;
    int ReadSpecific(uint32_t id, uint32_t timeoutMs, CanMessage* out) override;
    int Start(uint32_t bitsPerSecond) override;
    int Stop() override;
    int ReadStatus(uint32_t* statusFlags) override;
    int Read(CanRxFrame* out) override;
    int FlushReceive() override;
    std::string FaultCause() const override;
    std::string LogInterfaceName() const override { return VendorLogName("kv"); }

    uint32_t OutputMode() const { return m_outputMode; }
    // Microseconds per tick of the channel's time stamps: the finest the library took.
    uint32_t TimerScaleMicroseconds() const { return m_timerScaleUs; }

private:
    bool IsReady() const;
    void FlushBuffers(const KvaserApi& api);
    void StoreDriverText(const KvaserApi& api, int status);
    // Puts the refused call, its status and the driver's text into the error text; returns result.
    int FailStart(const KvaserApi& api, int result, const char* call, int status);
    // Sets the finest time stamp resolution the library takes.
    void SetFinestTimerScale(const KvaserApi& api);
    // Ties the channel's timer to the wall clock, now that the channel is on the bus.
    void AnchorTimer(const KvaserApi& api);
    // A received stamp on the wall clock, in nanoseconds since 1970.
    uint64_t WallTime(unsigned long stamp);

    CCanKvaserDriver& m_driver;
    uint32_t m_outputMode = 0;
    int m_lastWriteStatus = 0;
    uint32_t m_timerScaleUs = 1000;
    uint64_t m_clockZeroNs = 0;
    CCanTimerTicks m_timer;
};
