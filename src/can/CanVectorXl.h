#pragma once

// The XL Driver Library as this program declares it: the records it exchanges, the status,
// tag and parameter values the adapter relies on, and the signatures of the entry points it
// calls. A library loaded in its place (the simulation's stand-in) includes this header too,
// so both sides agree on every layout.

#include <cstdint>

using XLstatus = int32_t;
using XLportHandle = int32_t;
using XLaccess = uint64_t;
// The notification: a file descriptor that is readable while the port's receive queue
// holds events (the library keeps it so); wait on it with poll().
using XLhandle = int32_t;

struct XLchannelConfig {
    char name[32];
    uint32_t hwType;
    uint32_t hwIndex;
    uint32_t hwChannel;
    uint32_t transceiverType;
    uint32_t serialNumber;
    uint32_t channelIndex;
    uint64_t channelMask;
};

struct XLdriverConfig {
    static constexpr int kMaxChannels = 64;

    uint32_t dllVersion;
    // The number of channels the driver reports; at most kMaxChannels entries are filled.
    int32_t channelCount;
    XLchannelConfig channel[kMaxChannels];
};

struct XLcanMsg {
    uint32_t id;
    uint16_t flags;
    uint16_t dlc;
    uint8_t data[8];
};

struct XLevent {
    uint8_t tag;
    uint8_t chanIndex;
    uint16_t transId;
    XLportHandle portHandle;
    uint64_t timeStamp;
    XLcanMsg msg;
};

namespace VectorXl {

constexpr XLstatus kSuccess = 0;
constexpr XLstatus kQueueIsEmpty = 10;
constexpr XLstatus kWrongParameter = 101;
constexpr XLstatus kInvalidAccess = 112;
constexpr XLstatus kInvalidPort = 118;
// What the loader reports when the library or one of its entry points is missing.
constexpr XLstatus kLibraryNotLoaded = 201;

constexpr XLportHandle kNoPort = -1;

constexpr uint8_t kTagReceiveMessage = 1;
constexpr uint8_t kTagTransmitMessage = 10;

constexpr unsigned kBusTypeCan = 1;
constexpr unsigned kInterfaceVersion = 3;
constexpr unsigned kActivateResetClock = 8;
constexpr unsigned kStandardIdentifiers = 1;

} // namespace VectorXl

// Signatures of the entry points the adapter calls.
extern "C" {
using XlOpenDriverFn = XLstatus (*)();
using XlCloseDriverFn = XLstatus (*)();
using XlGetDriverConfigFn = XLstatus (*)(XLdriverConfig*);
using XlGetChannelMaskFn = XLaccess (*)(int hwType, int hwIndex, int hwChannel);
using XlOpenPortFn = XLstatus (*)(XLportHandle*, const char* userName, XLaccess accessMask, XLaccess* permissionMask,
                                  unsigned rxQueueSize, unsigned interfaceVersion, unsigned busType);
using XlCanSetChannelBitrateFn = XLstatus (*)(XLportHandle, XLaccess, unsigned long bitsPerSecond);
using XlResetClockFn = XLstatus (*)(XLportHandle);
using XlSetNotificationFn = XLstatus (*)(XLportHandle, XLhandle*, int queueLevel);
using XlCanResetAcceptanceFn = XLstatus (*)(XLportHandle, XLaccess, unsigned idRange);
using XlCanSetChannelAcceptanceFn = XLstatus (*)(XLportHandle, XLaccess, unsigned long code, unsigned long mask,
                                                 unsigned idRange);
using XlCanFlushTransmitQueueFn = XLstatus (*)(XLportHandle, XLaccess);
using XlFlushReceiveQueueFn = XLstatus (*)(XLportHandle);
using XlActivateChannelFn = XLstatus (*)(XLportHandle, XLaccess, unsigned busType, unsigned flags);
using XlDeactivateChannelFn = XLstatus (*)(XLportHandle, XLaccess);
using XlClosePortFn = XLstatus (*)(XLportHandle);
using XlCanTransmitFn = XLstatus (*)(XLportHandle, XLaccess, unsigned* messageCount, void* messages);
using XlReceiveFn = XLstatus (*)(XLportHandle, unsigned* eventCount, XLevent* events);
}
