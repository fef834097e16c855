#pragma once

// The XL Driver Library's published records and types, with the status, tag and parameter
// values the adapter relies on and the signatures of the entry points it calls. A real
// library fills and reads exactly these layouts (little-endian); every size and offset is
// pinned below. The simulation's stand-in includes this header too.

#include <cstddef>
#include <cstdint>

using XLstatus = int16_t;
using XLaccess = uint64_t;
using XLportHandle = int32_t;
// Pointer-sized; on this platform it carries a file descriptor that is readable while the
// port's receive queue holds events (wait on it with poll()).
using XLhandle = intptr_t;

// The CAN message member of an event's tag data.
struct XLcanMsg {
    // Bit 31 marks an extended identifier.
    uint32_t id;
    uint16_t flags;
    uint16_t dlc;
    uint64_t res1;
    uint8_t data[8];
    uint64_t res2;
};

union XLtagData {
    XLcanMsg msg;
    uint8_t raw[32];
};

struct XLevent {
    uint8_t tag;
    uint8_t chanIndex;
    uint16_t transId;
    uint16_t portHandle;
    uint8_t flags;
    uint8_t reserved;
    // Nanoseconds.
    uint64_t timeStamp;
    XLtagData tagData;
};

#pragma pack(push, 1)
// Only hwType, hwIndex, hwChannel, transceiverType, serialNumber and name are read; the other
// fields are declared so that every offset is right.
struct XLchannelConfig {
    static constexpr std::size_t kNameSize = 32;

    // Not necessarily zero-terminated.
    char name[kNameSize];
    uint8_t hwType;
    uint8_t hwIndex;
    uint8_t hwChannel;
    uint16_t transceiverType;
    uint16_t transceiverState;
    uint16_t configError;
    uint8_t channelIndex;
    uint64_t channelMask;
    uint32_t channelCapabilities;
    uint32_t channelBusCapabilities;
    uint8_t isOnBus;
    uint32_t connectedBusType;
    uint8_t busParams[32];
    uint32_t reservedBeforeVersions;
    uint32_t driverVersion;
    uint32_t interfaceVersion;
    uint32_t raw_data[10];
    uint32_t serialNumber;
    uint32_t articleNumber;
    char transceiverName[32];
    uint32_t specialCabFlags;
    uint32_t dominantTimeout;
    uint8_t dominantRecessiveDelay;
    uint8_t recessiveDominantDelay;
    uint8_t connectionInfo;
    uint8_t currentlyAvailableTimestamps;
    uint16_t minimalSupplyVoltage;
    uint16_t maximalSupplyVoltage;
    uint32_t maximalBaudrate;
    uint8_t fpgaCoreCapabilities;
    uint8_t specialDeviceStatus;
    uint16_t channelBusActiveCapabilities;
    uint16_t breakOffset;
    uint16_t delimiterOffset;
    uint32_t reserved[3];
};
#pragma pack(pop)

struct XLdriverConfig {
    // The record has room for no more; a larger channelCount is taken as this.
    static constexpr uint32_t kMaxChannels = 64;

    uint32_t dllVersion;
    uint32_t channelCount;
    uint32_t reserved[10];
    XLchannelConfig channel[kMaxChannels];
};

static_assert(sizeof(XLcanMsg) == 32);
static_assert(offsetof(XLcanMsg, flags) == 4 && offsetof(XLcanMsg, dlc) == 6 && offsetof(XLcanMsg, res1) == 8 &&
              offsetof(XLcanMsg, data) == 16 && offsetof(XLcanMsg, res2) == 24);
static_assert(sizeof(XLtagData) == 32);
static_assert(sizeof(XLevent) == 48);
static_assert(offsetof(XLevent, chanIndex) == 1 && offsetof(XLevent, transId) == 2 &&
              offsetof(XLevent, portHandle) == 4 && offsetof(XLevent, flags) == 6 && offsetof(XLevent, reserved) == 7 &&
              offsetof(XLevent, timeStamp) == 8 && offsetof(XLevent, tagData) == 16);

static_assert(sizeof(XLchannelConfig) == 227);
static_assert(offsetof(XLchannelConfig, hwType) == 32 && offsetof(XLchannelConfig, hwIndex) == 33 &&
              offsetof(XLchannelConfig, hwChannel) == 34 && offsetof(XLchannelConfig, transceiverType) == 35 &&
              offsetof(XLchannelConfig, transceiverState) == 37 && offsetof(XLchannelConfig, configError) == 39 &&
              offsetof(XLchannelConfig, channelIndex) == 41 && offsetof(XLchannelConfig, channelMask) == 42 &&
              offsetof(XLchannelConfig, channelCapabilities) == 50 &&
              offsetof(XLchannelConfig, channelBusCapabilities) == 54 && offsetof(XLchannelConfig, isOnBus) == 58 &&
              offsetof(XLchannelConfig, connectedBusType) == 59 && offsetof(XLchannelConfig, busParams) == 63 &&
              offsetof(XLchannelConfig, reservedBeforeVersions) == 95 &&
              offsetof(XLchannelConfig, driverVersion) == 99 && offsetof(XLchannelConfig, interfaceVersion) == 103 &&
              offsetof(XLchannelConfig, raw_data) == 107 && offsetof(XLchannelConfig, serialNumber) == 147 &&
              offsetof(XLchannelConfig, articleNumber) == 151 && offsetof(XLchannelConfig, transceiverName) == 155 &&
              offsetof(XLchannelConfig, specialCabFlags) == 187 && offsetof(XLchannelConfig, dominantTimeout) == 191 &&
              offsetof(XLchannelConfig, dominantRecessiveDelay) == 195 &&
              offsetof(XLchannelConfig, recessiveDominantDelay) == 196 &&
              offsetof(XLchannelConfig, connectionInfo) == 197 &&
              offsetof(XLchannelConfig, currentlyAvailableTimestamps) == 198 &&
              offsetof(XLchannelConfig, minimalSupplyVoltage) == 199 &&
              offsetof(XLchannelConfig, maximalSupplyVoltage) == 201 &&
              offsetof(XLchannelConfig, maximalBaudrate) == 203 &&
              offsetof(XLchannelConfig, fpgaCoreCapabilities) == 207 &&
              offsetof(XLchannelConfig, specialDeviceStatus) == 208 &&
              offsetof(XLchannelConfig, channelBusActiveCapabilities) == 209 &&
              offsetof(XLchannelConfig, breakOffset) == 211 && offsetof(XLchannelConfig, delimiterOffset) == 213 &&
              offsetof(XLchannelConfig, reserved) == 215);
static_assert(sizeof(XLdriverConfig) == 14576);
static_assert(offsetof(XLdriverConfig, channelCount) == 4 && offsetof(XLdriverConfig, reserved) == 8 &&
              offsetof(XLdriverConfig, channel) == 48);

namespace VectorXl {

constexpr XLstatus kSuccess = 0;
constexpr XLstatus kQueueIsEmpty = 10;
constexpr XLstatus kQueueIsFull = 11;
constexpr XLstatus kWrongParameter = 101;
constexpr XLstatus kInvalidAccess = 112;
constexpr XLstatus kInvalidPort = 118;
// What the loader reports when the library or one of its entry points is missing.
constexpr XLstatus kLibraryNotLoaded = 201;

constexpr XLportHandle kNoPort = -1;
constexpr XLhandle kNoNotification = -1;

constexpr uint8_t kTagReceiveMessage = 1;
constexpr uint8_t kTagTransmitMessage = 10;
// Message flags of a received frame: an error frame; the receive queue overflowed before it;
// a remote frame.
constexpr uint16_t kMessageErrorFrame = 0x01;
constexpr uint16_t kMessageOverrun = 0x02;
constexpr uint16_t kMessageRemoteFrame = 0x10;
// Bit 31 of a message identifier: an extended (29-bit) identifier.
constexpr uint32_t kExtendedIdentifier = 0x80000000u;

constexpr unsigned kBusTypeCan = 1;
constexpr unsigned kInterfaceVersion = 3;
constexpr unsigned kActivateResetClock = 8;
constexpr unsigned kStandardIdentifiers = 1;

} // namespace VectorXl

// Signatures of the entry points the adapter calls. The published `unsigned long` parameters
// (bit rate, acceptance code and mask) are 32 bits wide in the library's interface.
extern "C" {
using XlOpenDriverFn = XLstatus (*)();
using XlCloseDriverFn = XLstatus (*)();
using XlGetDriverConfigFn = XLstatus (*)(XLdriverConfig*);
using XlGetChannelMaskFn = XLaccess (*)(int hwType, int hwIndex, int hwChannel);
using XlOpenPortFn = XLstatus (*)(XLportHandle*, const char* userName, XLaccess accessMask, XLaccess* permissionMask,
                                  unsigned rxQueueSize, unsigned interfaceVersion, unsigned busType);
using XlCanSetChannelBitrateFn = XLstatus (*)(XLportHandle, XLaccess, uint32_t bitsPerSecond);
using XlResetClockFn = XLstatus (*)(XLportHandle);
using XlSetNotificationFn = XLstatus (*)(XLportHandle, XLhandle*, int queueLevel);
using XlCanResetAcceptanceFn = XLstatus (*)(XLportHandle, XLaccess, unsigned idRange);
using XlCanSetChannelAcceptanceFn = XLstatus (*)(XLportHandle, XLaccess, uint32_t code, uint32_t mask,
                                                 unsigned idRange);
using XlCanFlushTransmitQueueFn = XLstatus (*)(XLportHandle, XLaccess);
using XlFlushReceiveQueueFn = XLstatus (*)(XLportHandle);
using XlActivateChannelFn = XLstatus (*)(XLportHandle, XLaccess, unsigned busType, unsigned flags);
using XlDeactivateChannelFn = XLstatus (*)(XLportHandle, XLaccess);
using XlClosePortFn = XLstatus (*)(XLportHandle);
using XlCanTransmitFn = XLstatus (*)(XLportHandle, XLaccess, unsigned* messageCount, void* messages);
using XlReceiveFn = XLstatus (*)(XLportHandle, unsigned* eventCount, XLevent* events);
}
