// Stand-in for Kvaser CANlib on the simulated world: the entry points the adapter looks up,
// with CANlib's calling conventions (handles and statuses int, identifiers long).

#include "SimWorld.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <map>

// extern "C" keeps the names unmangled and default visibility exports them, so each entry point
// can be looked up by name in the shared library.
#define CANLIB_SIM_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using canStatus = int;
using canHandle = int;

// Each status below has its own text in canGetErrorText; all failures are negative.
constexpr canStatus canOK = 0;
constexpr canStatus canERR_PARAM = -1;
constexpr canStatus canERR_NOMSG = -2;
constexpr canStatus canERR_NOTFOUND = -3;
constexpr canStatus canERR_NOCHANNELS = -5;
constexpr canStatus canERR_TIMEOUT = -7;
constexpr canStatus canERR_NOTINITIALIZED = -8;
constexpr canStatus canERR_INVHANDLE = -10;
constexpr canStatus canERR_HARDWARE = -15;
constexpr canStatus canERR_NOT_IMPLEMENTED = -32;

// The only open flag canOpenChannel looks at.
constexpr int canOPEN_EXCLUSIVE = 8;
// Every frame read reports a standard identifier; canWrite refuses any identifier above 0x7FF.
constexpr unsigned canMSG_STD = 0x0002;
// The driver's own queue overflowed before this frame.
constexpr unsigned canMSGERR_SW_OVERRUN = 0x0400;
// canReadStatus reports exactly one of these two flags.
constexpr unsigned long canSTAT_BUS_OFF = 0x0002;
constexpr unsigned long canSTAT_ERROR_ACTIVE = 0x0008;
// canIoCtl handles only these five function codes; any other gives canERR_NOT_IMPLEMENTED.
constexpr unsigned canIOCTL_CLEAR_ERROR_COUNTERS = 5;
constexpr unsigned canIOCTL_SET_TIMER_SCALE = 6;
constexpr unsigned canIOCTL_GET_TIMER_SCALE = 12;
// The finest resolution of the simulated hardware's clock, in microseconds per tick; the
// library starts at a millisecond.
constexpr uint32_t kFinestTimerScaleUs = 10;
constexpr uint32_t kDefaultTimerScaleUs = 1000;
constexpr unsigned canIOCTL_FLUSH_RX_BUFFER = 10;
constexpr unsigned canIOCTL_FLUSH_TX_BUFFER = 11;

constexpr unsigned short kVersion = 0x0801;
constexpr uint32_t kCardTypeVirtual = 1;
constexpr uint32_t kCardSerialNumber = 12345;

// Per-handle settings, keyed by the port number the world gave when the handle was opened.
struct HandleState {
    int channel = 0;
    bool exclusive = false;
    // canBusOn refuses with canERR_NOTINITIALIZED until canSetBusParams has set this.
    bool busParamsSet = false;
    // This value is what canGetBusParams reports before any canSetBusParams call.
    long bitrate = -2;
    // Stored and returned only; it changes nothing on the simulated bus.
    unsigned outputMode = 0;
    // Microseconds per tick for canRead and canReadTimer timestamps.
    uint32_t timerScaleUs = kDefaultTimerScaleUs;
};

std::map<canHandle, HandleState>& Handles()
{
    static std::map<canHandle, HandleState> handles;
    return handles;
}

CSimWorld& World()
{
    return CSimWorld::Instance();
}

// The handle's state while its port is still open in the world.
HandleState* Find(canHandle handle)
{
    // An entry whose port the world has closed, such as after a world reset, is erased here, so
    // its handle stays invalid from then on.
    auto& handles = Handles();
    const auto found = handles.find(handle);
    if (found == handles.end())
        return nullptr;
    if (!World().IsPort(handle)) {
        handles.erase(found);
        return nullptr;
    }
    return &found->second;
}

// An open fails when another live port on the channel exists and either the new request or that
// port is exclusive: two shared opens of channel 0 both succeed, an exclusive one after either
// fails; entries of closed ports are skipped but not erased.
bool ChannelTaken(int channel, bool exclusive)
{
    for (const auto& [handle, state] : Handles()) {
        if (state.channel == channel && World().IsPort(handle) && (exclusive || state.exclusive))
            return true;
    }
    return false;
}

// Writes the 4 bytes in host byte order; a smaller buffer is refused without being touched.
canStatus CopyNumber(uint32_t value, void* buffer, std::size_t size)
{
    if (size < sizeof value)
        return canERR_PARAM;
    std::memcpy(buffer, &value, sizeof value);
    return canOK;
}

// Needs room for all 8 bytes, else nothing is written.
canStatus CopyParts(const uint16_t (&parts)[4], void* buffer, std::size_t size)
{
    if (size < sizeof parts)
        return canERR_PARAM;
    std::memcpy(buffer, parts, sizeof parts);
    return canOK;
}

// Versions fill all four 16-bit words, the major one most significant.
canStatus CopyVersion(uint16_t major, uint16_t minor, void* buffer, std::size_t size)
{
    // Version 8.1, for example, is written as the words 0, 0, 1, 8.
    return CopyParts({0, 0, minor, major}, buffer, size);
}

// The hardware revision is two 16-bit words in the low half of the 8 bytes.
canStatus CopyHardwareRevision(uint16_t major, uint16_t minor, void* buffer, std::size_t size)
{
    return CopyParts({minor, major, 0, 0}, buffer, size);
}

canStatus CopyText(const char* text, void* buffer, std::size_t size)
{
    // Zero bytes leave no room even for the terminator.
    if (size == 0)
        return canERR_PARAM;
    char* out = static_cast<char*>(buffer);
    // Long texts are cut to fit: a 10-byte buffer gets 9 characters and the terminator.
    const std::size_t length = std::min(std::strlen(text), size - 1);
    std::memcpy(out, text, length);
    out[length] = '\0';
    return canOK;
}

// The hardware's clock in ticks of the handle's scale; 32 bits wide, so it wraps around.
unsigned long TimerTicks(const HandleState& state, uint64_t nanoseconds)
{
    // At the default 1000 µs scale, 2.5 s of world time is 2500000000 ns / 1000000 = 2500 ticks;
    // at the finest 10 µs scale the 32-bit count wraps after about 42950 s.
    return static_cast<uint32_t>(nanoseconds / (uint64_t{state.timerScaleUs} * 1000u));
}

// Each output pointer may be null and is then skipped; msg gets only dlc bytes.
canStatus ReadFrame(const HandleState& state, long* id, void* msg, unsigned* dlc, unsigned* flags,
                    unsigned long* time, const SimReceived& received)
{
    if (id != nullptr)
        *id = static_cast<long>(received.frame.id);
    if (msg != nullptr)
        std::memcpy(msg, received.frame.data, received.frame.dlc);
    if (dlc != nullptr)
        *dlc = received.frame.dlc;
    // The overrun flag is set on the first frame read after the world's queue for the port
    // overflowed.
    if (flags != nullptr)
        *flags = canMSG_STD | (received.afterOverrun ? canMSGERR_SW_OVERRUN : 0u);
    if (time != nullptr)
        *time = TimerTicks(state, received.timeNs);
    return canOK;
}

} // namespace

// Gives a caller of this library the world instance the entry points act on.
CANLIB_SIM_EXPORT ZelSimWorld* zelsim_world()
{
    return &World();
}

CANLIB_SIM_EXPORT void canInitializeLibrary(void)
{
    // Only makes sure the world singleton exists; it is also created on first use by any other
    // entry point.
    World();
}

CANLIB_SIM_EXPORT unsigned short canGetVersion(void)
{
    return kVersion;
}

CANLIB_SIM_EXPORT canStatus canGetNumberOfChannels(int* channelCount)
{
    if (channelCount == nullptr)
        return canERR_PARAM;
    *channelCount = World().ChannelCount();
    return canOK;
}

CANLIB_SIM_EXPORT canStatus canGetChannelData(int channel, int item, void* buffer, std::size_t size)
{
    // Channel and buffer are checked before the item, so a bad channel gives canERR_PARAM for
    // every item.
    if (channel < 0 || channel >= World().ChannelCount() || buffer == nullptr)
        return canERR_PARAM;
    switch (item) {
    case 1: // channel capabilities
        return CopyNumber(0x0001, buffer, size);
    case 2: // transceiver capabilities
        return CopyNumber(0x0001, buffer, size);
    case 4: // card type
        return CopyNumber(kCardTypeVirtual, buffer, size);
    case 5: // card number
        return CopyNumber(0, buffer, size);
    case 6: // channel on the card
        return CopyNumber(static_cast<uint32_t>(channel), buffer, size);
    case 7: // card serial number
        return CopyNumber(kCardSerialNumber, buffer, size);
    case 8: // transceiver serial number
        return CopyNumber(0, buffer, size);
    case 17: // transceiver type
        // A transceiver type of 0 makes canBusOn fail on this channel.
        return CopyNumber(World().TransceiverType(channel), buffer, size);
    case 9: // firmware revision
        return CopyVersion(1, 0, buffer, size);
    case 10: // hardware revision
        return CopyHardwareRevision(1, 0, buffer, size);
    case 14: // library file version
    case 15: // library product version
    case 21: // driver file version
    case 22: // driver product version
        return CopyVersion(8, 1, buffer, size);
    case 24:
        return CopyText("ZelCanConfig simulation", buffer, size);
    case 26:
        return CopyText("Simulated CAN channel", buffer, size);
    default:
        return canERR_PARAM;
    }
}

CANLIB_SIM_EXPORT canHandle canOpenChannel(int channel, int flags)
{
    if (channel < 0 || channel >= World().ChannelCount())
        return canERR_NOTFOUND;
    const bool exclusive = (flags & canOPEN_EXCLUSIVE) != 0;
    if (ChannelTaken(channel, exclusive))
        return canERR_NOCHANNELS;
    // The world's port number becomes the handle; a negative port means the channel could not be
    // opened.
    const int port = World().OpenPort(channel);
    if (port < 0)
        return canERR_NOTFOUND;
    // Every other field takes its default, so a new handle must have its bus parameters set again;
    // a stale entry of the same number is overwritten.
    Handles()[port] = HandleState{channel, exclusive};
    return port;
}

CANLIB_SIM_EXPORT canStatus canClose(canHandle handle)
{
    if (Find(handle) == nullptr)
        return canERR_INVHANDLE;
    // The world port is closed before the entry is erased; later calls with this handle fail in
    // Find.
    World().ClosePort(handle);
    Handles().erase(handle);
    return canOK;
}

CANLIB_SIM_EXPORT canStatus canSetBusParams(canHandle handle, long freq, unsigned, unsigned, unsigned, unsigned,
                                            unsigned)
{
    HandleState* state = Find(handle);
    if (state == nullptr)
        return canERR_INVHANDLE;
    // Only values from -9 to -1 are taken; any positive frequency is refused, and the timing
    // arguments are ignored.
    if (freq < -9 || freq > -1)
        return canERR_PARAM;
    state->bitrate = freq;
    state->busParamsSet = true;
    return canOK;
}

CANLIB_SIM_EXPORT canStatus canGetBusParams(canHandle handle, long* freq, unsigned* tseg1, unsigned* tseg2,
                                            unsigned* sjw, unsigned* noSamp, unsigned* syncmode)
{
    HandleState* state = Find(handle);
    if (state == nullptr)
        return canERR_INVHANDLE;
    if (freq != nullptr)
        *freq = state->bitrate;
    // The timing values are not kept, so each one read back is 0.
    for (unsigned* value : {tseg1, tseg2, sjw, noSamp, syncmode}) {
        if (value != nullptr)
            *value = 0;
    }
    return canOK;
}

CANLIB_SIM_EXPORT canStatus canSetBusOutputControl(canHandle handle, unsigned drivertype)
{
    HandleState* state = Find(handle);
    if (state == nullptr)
        return canERR_INVHANDLE;
    state->outputMode = drivertype;
    return canOK;
}

CANLIB_SIM_EXPORT canStatus canGetBusOutputControl(canHandle handle, unsigned* drivertype)
{
    HandleState* state = Find(handle);
    if (state == nullptr)
        return canERR_INVHANDLE;
    if (drivertype == nullptr)
        return canERR_PARAM;
    *drivertype = state->outputMode;
    return canOK;
}

CANLIB_SIM_EXPORT canStatus canBusOn(canHandle handle)
{
    HandleState* state = Find(handle);
    if (state == nullptr)
        return canERR_INVHANDLE;
    // Checks run in order: valid handle, bus parameters set, then a transceiver on the channel.
    if (!state->busParamsSet)
        return canERR_NOTINITIALIZED;
    // Without a transceiver the channel cannot drive the bus.
    if (World().TransceiverType(state->channel) == 0)
        return canERR_HARDWARE;
    World().SetPortActive(handle, true);
    return canOK;
}

CANLIB_SIM_EXPORT canStatus canBusOff(canHandle handle)
{
    if (Find(handle) == nullptr)
        return canERR_INVHANDLE;
    // Taking a port off the bus does not require bus parameters.
    World().SetPortActive(handle, false);
    return canOK;
}

CANLIB_SIM_EXPORT canStatus canIoCtl(canHandle handle, unsigned func, void* buffer, unsigned size)
{
    HandleState* state = Find(handle);
    if (state == nullptr)
        return canERR_INVHANDLE;
    switch (func) {
    case canIOCTL_SET_TIMER_SCALE: {
        uint32_t scale = 0;
        // The scale is read as 4 bytes; values below the finest scale are refused, and there is no
        // upper limit.
        if (buffer == nullptr || size < sizeof scale)
            return canERR_PARAM;
        std::memcpy(&scale, buffer, sizeof scale);
        if (scale < kFinestTimerScaleUs)
            return canERR_PARAM;
        state->timerScaleUs = scale;
        return canOK;
    }
    case canIOCTL_GET_TIMER_SCALE:
        return CopyNumber(state->timerScaleUs, buffer, size);
    case canIOCTL_FLUSH_RX_BUFFER:
        // Discards the frames waiting for this port.
        World().Flush(handle);
        return canOK;
    case canIOCTL_FLUSH_TX_BUFFER: // frames go out at once, nothing waits
    case canIOCTL_CLEAR_ERROR_COUNTERS: // the simulated bus makes no errors
        return canOK;
    default:
        return canERR_NOT_IMPLEMENTED;
    }
}

CANLIB_SIM_EXPORT canStatus canWrite(canHandle handle, long id, void* msg, unsigned dlc, unsigned)
{
    if (Find(handle) == nullptr)
        return canERR_INVHANDLE;
    // Parameters are checked before the bus state, so a bad frame on an inactive port gives
    // canERR_PARAM; a dlc of 0 may come with a null msg.
    if (dlc > 8 || (dlc > 0 && msg == nullptr) || id < 0 || id > 0x7FF)
        return canERR_PARAM;
    if (!World().IsPortActive(handle))
        return canERR_NOTINITIALIZED;
    ZelSimFrame frame;
    frame.id = static_cast<uint32_t>(id);
    frame.dlc = static_cast<uint8_t>(dlc);
    if (dlc > 0)
        std::memcpy(frame.data, msg, dlc);
    // A transmit the world refuses is reported as canERR_PARAM.
    return World().Transmit(handle, frame) ? canOK : canERR_PARAM;
}

CANLIB_SIM_EXPORT canStatus canWriteWait(canHandle handle, long id, void* msg, unsigned dlc, unsigned flags,
                                         unsigned long)
{
    // The timeout is ignored; the frame is written as by canWrite.
    return canWrite(handle, id, msg, dlc, flags);
}

CANLIB_SIM_EXPORT canStatus canWriteSync(canHandle handle, unsigned long)
{
    // Only checks the handle, since frames are handed to the world at once.
    return Find(handle) != nullptr ? canOK : canERR_INVHANDLE;
}

CANLIB_SIM_EXPORT canStatus canRead(canHandle handle, long* id, void* msg, unsigned* dlc, unsigned* flags,
                                    unsigned long* time)
{
    const HandleState* state = Find(handle);
    if (state == nullptr)
        return canERR_INVHANDLE;
    SimReceived received;
    // canERR_NOMSG when the world has no frame for the port.
    if (!World().Receive(handle, &received))
        return canERR_NOMSG;
    return ReadFrame(*state, id, msg, dlc, flags, time, received);
}

CANLIB_SIM_EXPORT canStatus canReadSyncSpecific(canHandle handle, long id, unsigned long timeout)
{
    if (Find(handle) == nullptr)
        return canERR_INVHANDLE;
    // The identifier and the timeout are narrowed to 32 bits for the world's wait.
    return World().WaitFor(handle, static_cast<uint32_t>(id), static_cast<uint32_t>(timeout)) ? canOK
                                                                                             : canERR_TIMEOUT;
}

CANLIB_SIM_EXPORT canStatus canReadSpecificSkip(canHandle handle, long id, void* msg, unsigned* dlc,
                                                unsigned* flags, unsigned long* time)
{
    const HandleState* state = Find(handle);
    if (state == nullptr)
        return canERR_INVHANDLE;
    SimReceived received;
    if (!World().ReceiveId(handle, static_cast<uint32_t>(id), &received))
        return canERR_NOMSG;
    // The identifier is not written back; the caller asked for it.
    return ReadFrame(*state, nullptr, msg, dlc, flags, time, received);
}

CANLIB_SIM_EXPORT canStatus canReadStatus(canHandle handle, unsigned long* flags)
{
    if (Find(handle) == nullptr)
        return canERR_INVHANDLE;
    if (flags == nullptr)
        return canERR_PARAM;
    // On the bus means the port is active and its channel is not bus-off; anything else reports
    // bus-off.
    const bool onBus = World().IsPortActive(handle) && !World().IsBusOff(World().PortChannel(handle));
    *flags = onBus ? canSTAT_ERROR_ACTIVE : canSTAT_BUS_OFF;
    return canOK;
}

CANLIB_SIM_EXPORT canStatus canGetErrorText(canStatus err, char* buf, unsigned bufsiz)
{
    if (buf == nullptr || bufsiz == 0)
        return canERR_PARAM;
    // Unknown codes get this text; the text is cut to bufsiz and the call itself always succeeds.
    const char* text = "Unknown error";
    switch (err) {
    case canOK: text = "No error"; break;
    case canERR_PARAM: text = "Error in parameter"; break;
    case canERR_NOMSG: text = "No messages available"; break;
    case canERR_NOTFOUND: text = "Specified device not found"; break;
    case canERR_NOCHANNELS: text = "No channels available"; break;
    case canERR_TIMEOUT: text = "Timeout occurred"; break;
    case canERR_NOTINITIALIZED: text = "Channel not on bus"; break;
    case canERR_INVHANDLE: text = "Handle is invalid"; break;
    case canERR_HARDWARE: text = "A hardware error was detected"; break;
    case canERR_NOT_IMPLEMENTED: text = "Not implemented"; break;
    default: break;
    }
    CopyText(text, buf, bufsiz);
    return canOK;
}

// Looked up by the adapter but not used by it.

CANLIB_SIM_EXPORT canStatus canAccept(canHandle handle, long, unsigned)
{
    // A valid handle gets canERR_NOT_IMPLEMENTED and an invalid one canERR_INVHANDLE, as in
    // canReadSync, canSetNotify and canWaitForEvent.
    return Find(handle) != nullptr ? canERR_NOT_IMPLEMENTED : canERR_INVHANDLE;
}

CANLIB_SIM_EXPORT canStatus canReadErrorCounters(canHandle handle, unsigned* txErr, unsigned* rxErr,
                                                 unsigned* ovErr)
{
    if (Find(handle) == nullptr)
        return canERR_INVHANDLE;
    // The simulated bus makes no errors, so each counter given is set to 0.
    for (unsigned* counter : {txErr, rxErr, ovErr}) {
        if (counter != nullptr)
            *counter = 0;
    }
    return canOK;
}

CANLIB_SIM_EXPORT canStatus canReadWait(canHandle handle, long* id, void* msg, unsigned* dlc, unsigned* flags,
                                        unsigned long* time, unsigned long)
{
    // The timeout is ignored; this reads exactly as canRead does.
    return canRead(handle, id, msg, dlc, flags, time);
}

CANLIB_SIM_EXPORT canStatus canReadSpecific(canHandle handle, long id, void* msg, unsigned* dlc, unsigned* flags,
                                            unsigned long* time)
{
    return canReadSpecificSkip(handle, id, msg, dlc, flags, time);
}

CANLIB_SIM_EXPORT canStatus canReadSync(canHandle handle, unsigned long)
{
    return Find(handle) != nullptr ? canERR_NOT_IMPLEMENTED : canERR_INVHANDLE;
}

CANLIB_SIM_EXPORT canStatus canSetNotify(canHandle handle, void*, unsigned)
{
    return Find(handle) != nullptr ? canERR_NOT_IMPLEMENTED : canERR_INVHANDLE;
}

CANLIB_SIM_EXPORT int canTranslateBaud(long* freq, unsigned*, unsigned*, unsigned*, unsigned*, unsigned*)
{
    // Only checks that freq is one of -9 to -1; no timing value is written.
    return freq != nullptr && *freq >= -9 && *freq <= -1 ? canOK : canERR_PARAM;
}

CANLIB_SIM_EXPORT canStatus canReadTimer(canHandle handle, unsigned long* time)
{
    const HandleState* state = Find(handle);
    if (state == nullptr)
        return canERR_INVHANDLE;
    if (time == nullptr)
        return canERR_PARAM;
    *time = TimerTicks(*state, World().Nanoseconds());
    return canOK;
}

#ifndef ZELSIM_WITHOUT_WAIT_FOR_EVENT
// Exported only when ZELSIM_WITHOUT_WAIT_FOR_EVENT is not defined, so a build can leave this
// symbol out of the library.
CANLIB_SIM_EXPORT canStatus canWaitForEvent(canHandle handle, unsigned long)
{
    return Find(handle) != nullptr ? canERR_NOT_IMPLEMENTED : canERR_INVHANDLE;
}
#endif
