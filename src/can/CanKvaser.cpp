/*
 * Loads the Kvaser CANlib shared library at run time, binds its functions by name into m_api and
 * lists each channel that has a transceiver in the program's channel list. Each CCanKvaserChannel
 * then calls through its driver's table. Start opens the channel, sets the bus parameters and goes
 * bus on; Read turns library frames into CanRxFrame flags and wall-clock stamps; Stop goes bus off
 * and closes the handle. The driver must be opened before a channel starts. After Close the table
 * is empty, and the channel calls that check Api() do nothing.
 */
#include "CanKvaser.h"
#include "TextFormat.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Looked up in this order; a missing one gives the negative of its 1-based position.
constexpr const char* kEntryPoints[] = {
    "canInitializeLibrary", "canClose",          "canGetVersion",        "canBusOn",
    "canBusOff",            "canSetBusParams",   "canGetBusParams",      "canSetBusOutputControl",
    "canGetBusOutputControl", "canAccept",       "canReadStatus",        "canReadErrorCounters",
    "canWrite",             "canWriteSync",      "canWriteWait",         "canRead",
    "canReadWait",          "canReadSpecific",   "canReadSync",          "canReadSyncSpecific",
    "canReadSpecificSkip",  "canSetNotify",      "canTranslateBaud",     "canGetErrorText",
    "canIoCtl",             "canReadTimer",      "canOpenChannel",       "canGetNumberOfChannels",
    "canGetChannelData",    "canWaitForEvent",
};
// The static_assert pins the count at 30, so the fixed found[] indices in LookUpEntryPoints keep
// matching the names above.
constexpr int kEntryPointCount = static_cast<int>(std::size(kEntryPoints));
static_assert(kEntryPointCount == 30);

// Channel data items.
enum ChannelDataItem {
    kChannelCapabilities = 1,
    kTransceiverCapabilities = 2,
    kCardType = 4,
    kCardNumber = 5,
    kChannelOnCard = 6,
    kCardSerialNumber = 7,
    kTransceiverSerialNumber = 8,
    kFirmwareRevision = 9,
    kHardwareRevision = 10,
    kLibraryFileVersion = 14,
    kLibraryProductVersion = 15,
    kTransceiverType = 17,
    kDriverFileVersion = 21,
    kDriverProductVersion = 22,
    kManufacturerName = 24,
    kDeviceDescription = 26,
};

constexpr int kOpenExclusive = 8;
constexpr unsigned kOutputNormal = 4;
constexpr unsigned kIoFlushReceive = 10;
// canReadStatus flags and the write status of a full transmit buffer.
constexpr unsigned long kStatusErrorPassive = 0x0001;
constexpr unsigned long kStatusBusOff = 0x0002;
// As a write status it means the transmit buffer is full. FaultCause compares the last write's
// status with it.
constexpr int kTransmitBufferOverflow = -13;
constexpr unsigned kIoFlushTransmit = 11;
constexpr unsigned kIoClearErrorCounters = 5;
// Message flags of a received frame: its kind, and whether the hardware's or the driver's queue
// overflowed before it.
constexpr unsigned kMessageRemote = 0x0001;
constexpr unsigned kMessageExtended = 0x0004;
constexpr unsigned kMessageErrorFrame = 0x0020;
// Either bit alone counts as an overrun, because Read tests the masked value for nonzero.
constexpr unsigned kMessageOverrun = 0x0200 | 0x0400;
// Time stamp resolution in microseconds per tick; the library starts at a millisecond.
constexpr unsigned kIoSetTimerScale = 6;
// Tried finest first; the first scale the library accepts is kept.
constexpr uint32_t kTimerScalesUs[] = {1, 10, 100};
// Kept when the library refuses all three finer scales.
constexpr uint32_t kDefaultTimerScaleUs = 1000;

// Searched by HardwareTypeNameOf. A code that is not listed gets the unknown-type text.
constexpr HardwareTypeName kHardwareTypes[] = {
    {1, "Virtual"},        {2, "LAPcan"},           {3, "CANpari"},    {8, "PCcan"},
    {9, "PCIcan"},         {11, "USBcan"},          {40, "PCIcanII"},  {42, "USBcanII"},
    {44, "SImulated"},     {46, "Acquisitor"},      {48, "Leaf"},      {50, "PC104_PLUS"},
    {52, "PCICANX_II"},    {54, "MEMORATOR_II/PRO"}, {56, "USBCAN_PRO"}, {58, "IRIS/BLACKBIRD"},
};

// The host's steady clock, which tells the wraps of the library's timer across a pause.
int64_t HostNanoseconds()
{
    // Only differences of this value are used. The steady clock does not jump when the wall clock
    // is set, so tick wraps can be told apart across a pause.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

template <class Function>
void Bind(Function& slot, void* symbol)
{
    // The slot's type gives the target of the cast, so each table entry receives the signature it
    // is declared with.
    slot = reinterpret_cast<Function>(symbol);
}

// A version as four 16-bit parts, part 3 the most significant.
struct VersionParts {
    // Filled raw by canGetChannelData as 8 bytes.
    uint16_t part[4] = {};
};

} // namespace

// Close sets m_library to null after dlclose, so a closed driver is not unloaded a second time
// here.
CCanKvaserDriver::~CCanKvaserDriver()
{
    if (m_library != nullptr)
        dlclose(m_library);
}

std::string CCanKvaserDriver::LibraryFile()
{
    const char* configured = std::getenv("ZELCAN_KVASER_LIB");
    // A set but empty variable counts as unset, and the default library is used.
    return (configured != nullptr && *configured != '\0') ? configured : kDefaultLibrary;
}

// Returns -93 when dlopen fails, and only then keeps the reason in m_loadError. Returns -92 when
// the link map cannot be read; otherwise it returns LookUpEntryPoints' 0 or -1..-30. A library
// that is already loaded is reused, and only its functions are looked up again.
int CCanKvaserDriver::LoadLibrary()
{
    m_loadError.clear();
    if (m_library == nullptr) {
        m_libraryFile = LibraryFile();
        // RTLD_NOW resolves all symbols at load, so a library with missing dependencies fails here
        // rather than at the first call. RTLD_LOCAL keeps its symbols out of the global namespace.
        m_library = dlopen(m_libraryFile.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (m_library == nullptr) {
            const char* reason = dlerror();
            m_loadError = reason != nullptr ? reason : m_libraryFile;
            return -93;
        }
        link_map* map = nullptr;
        // On this failure m_loadError stays empty, so AbsentLibrary reports nothing for it.
        if (dlinfo(m_library, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr || map->l_name == nullptr) {
            dlclose(m_library);
            m_library = nullptr;
            return -92;
        }
    }
    return LookUpEntryPoints();
}

int CCanKvaserDriver::LookUpEntryPoints()
{
    // All names are resolved before any slot is bound, so a missing function leaves m_api as it
    // was. For example, a missing canWaitForEvent gives -30.
    void* found[kEntryPointCount] = {};
    for (int i = 0; i < kEntryPointCount; ++i) {
        found[i] = dlsym(m_library, kEntryPoints[i]);
        if (found[i] == nullptr) {
            dlclose(m_library);
            m_library = nullptr;
            // Closing here leaves m_loadError empty. Open then reports "GetProcAddress Not Found"
            // with this position.
            return -(i + 1);
        }
    }
    // The indices follow kEntryPoints; for example, found[7] is canSetBusOutputControl and
    // found[26] is canOpenChannel.
    Bind(m_api.canInitializeLibrary, found[0]);
    Bind(m_api.canClose, found[1]);
    Bind(m_api.canGetVersion, found[2]);
    Bind(m_api.canBusOn, found[3]);
    Bind(m_api.canBusOff, found[4]);
    Bind(m_api.canSetBusParams, found[5]);
    Bind(m_api.canSetBusOutputControl, found[7]);
    Bind(m_api.canGetBusOutputControl, found[8]);
    Bind(m_api.canReadStatus, found[10]);
    Bind(m_api.canWrite, found[12]);
    Bind(m_api.canWriteWait, found[14]);
    Bind(m_api.canRead, found[15]);
    Bind(m_api.canReadSyncSpecific, found[19]);
    Bind(m_api.canReadSpecificSkip, found[20]);
    Bind(m_api.canGetErrorText, found[23]);
    Bind(m_api.canIoCtl, found[24]);
    Bind(m_api.canReadTimer, found[25]);
    Bind(m_api.canOpenChannel, found[26]);
    Bind(m_api.canGetNumberOfChannels, found[27]);
    Bind(m_api.canGetChannelData, found[28]);
    return 0;
}

// A value comes only after a dlopen failure, because that is the only place m_loadError is filled.
// A loaded library, or a failure after dlopen, gives nullopt.
std::optional<CanAbsentLibrary> CCanKvaserDriver::AbsentLibrary() const
{
    if (m_library != nullptr || m_loadError.empty())
        return std::nullopt;
    return CanAbsentLibrary{"Kvaser_", "Kvaser CANlib library not installed", m_loadError, "CANlib",
                            Format("Kvaser CANlib Driver Library - not found (%s)", m_libraryFile.c_str())};
}

// Returns -99 when loading fails, -2 when the channel count cannot be read and -3 when the count
// is out of range; a negative AddChannel result is passed on. m_opened is set only after every
// channel is added.
int CCanKvaserDriver::Open(CCanList& list)
{
    m_log.clear();
    const int loaded = LoadLibrary();
    if (loaded < 0) {
        // Results below -90 come from dlopen or dlinfo. -1..-30 name the position of a missing
        // function.
        if (loaded < -90) {
            Append(Format("Error LoadLibrary - Dll <%s> Not Loaded %d\n", m_libraryFile.c_str(), loaded));
            if (!m_loadError.empty())
                Append(m_loadError);
        } else
            Append(Format("Error LoadLibrary - GetProcAddress Not Found %d\n", loaded));
        return -99;
    }
    Log(Format("Kvaser Driver - Dll <%s> was Loaded\n", m_libraryFile.c_str()));
    // Called on each Open before the version or any channel is queried.
    m_api.canInitializeLibrary();
    const unsigned version = m_api.canGetVersion();
    Log(Format("Kvaser Driver CanOpen - Dll Version: 0x%04X\n", version & 0xFFFFu));
    std::strncpy(m_libraryName, "canlib32", sizeof m_libraryName - 1);
    // Only the low 16 bits are kept: 0x12345 becomes 0x2345.
    m_libraryVersion = version & 0xFFFFu;

    int count = 0;
    const int status = m_api.canGetNumberOfChannels(&count);
    if (status < 0) {
        Append(Format("Error canGetNumberOfChannels: %d\n", status));
        return -2;
    }
    // Stored before the range check, so a rejected count is still recorded.
    m_channelCount = count;
    if (count < 0 || count > kMaxChannels) {
        Append(Format("Error nNumberOfChannels:  %d  Range <0..%d>\n", count, kMaxChannels));
        return -3;
    }
    Log(Format("Kvaser Driver CanOpen - Channels Found %d\n", count));
    for (int index = 0; index < count; ++index) {
        const int added = AddChannel(list, index);
        if (added < 0)
            return added;
    }
    m_opened = 1;
    Log("Kvaser Driver CanOpen - OK\n");
    return 0;
}

// Resets the driver's own m_info for each index, reads the numbers, versions and texts, and names
// the channel "Kvaser_<type>_<card+1>_<channel+1>". For example, type 48 with card 0 and channel 1
// gives "Kvaser_Leaf_1_2".
int CCanKvaserDriver::AddChannel(CCanList& list, int index)
{
    m_info = CanChannelInfo{};
    // Reads 4 bytes into each uint32_t field. The fields start at 0 from the reset above.
    auto number = [&](int item, uint32_t* value) { m_api.canGetChannelData(index, item, value, 4); };
    auto version = [&](int item) {
        VersionParts parts;
        m_api.canGetChannelData(index, item, parts.part, sizeof parts.part);
        return parts;
    };
    auto text = [&](int item) {
        char buffer[80] = {};
        m_api.canGetChannelData(index, item, buffer, sizeof buffer);
        // Ends the text in the last byte, so a name that fills all 80 bytes is still terminated.
        buffer[sizeof buffer - 1] = '\0';
        return std::string(buffer);
    };
    number(kChannelCapabilities, &m_info.channelCapabilities);
    number(kTransceiverCapabilities, &m_info.transceiverCapabilities);
    number(kCardType, &m_info.hardwareType);
    number(kCardNumber, &m_info.cardNumber);
    number(kChannelOnCard, &m_info.channelNumber);
    number(kTransceiverType, &m_info.transceiverType);
    number(kCardSerialNumber, &m_info.serialNumber);
    number(kTransceiverSerialNumber, &m_info.transceiverSerialNumber);
    const VersionParts firmware = version(kFirmwareRevision);
    const VersionParts hardware = version(kHardwareRevision);
    const VersionParts libraryFile = version(kLibraryFileVersion);
    const VersionParts libraryProduct = version(kLibraryProductVersion);
    const VersionParts driverFile = version(kDriverFileVersion);
    const VersionParts driverProduct = version(kDriverProductVersion);
    const std::string manufacturer = text(kManufacturerName);
    const std::string description = text(kDeviceDescription);

    const char* typeName = HardwareTypeNameOf(kHardwareTypes, m_info.hardwareType, "Hardware Type Unknonwn");
    std::strncpy(m_info.hardwareTypeName, typeName, sizeof m_info.hardwareTypeName - 1);
    const std::string name = Format("Kvaser_%s_%d_%d", m_info.hardwareTypeName,
                                    static_cast<int>(m_info.cardNumber) + 1,
                                    static_cast<int>(m_info.channelNumber) + 1);
    // Read as signed, so 0 and values such as 0xFFFFFFFF (-1) both skip the channel with result 0,
    // and it is not listed.
    if (static_cast<int32_t>(m_info.transceiverType) <= 0)
        return 0;

    Log(Format("Kvaser Driver CanOpen - Channel Info - Chan=%d HwType=%s CardNo=%d ChanNo=%d TransTyp=%d "
               "SerNo=%d\n",
               index, m_info.hardwareTypeName, static_cast<int>(m_info.cardNumber),
               static_cast<int>(m_info.channelNumber), static_cast<int>(m_info.transceiverType),
               static_cast<int>(m_info.serialNumber)));
    Log(Format("Kvaser Driver CanOpen - Channel Info - Chan=%d FWRev=%d.%d.%d.%d HWRev=%d.%d "
               "DllFileVer=%d.%d.%d DllProdVer=%d.%d DrvFileVer=%d.%d DrvProdVer=%d.%d\n",
               index, firmware.part[3], firmware.part[2], firmware.part[1], firmware.part[0],
               hardware.part[1], hardware.part[0], libraryFile.part[3], libraryFile.part[2],
               libraryFile.part[1], libraryProduct.part[3], libraryProduct.part[2], driverFile.part[3],
               driverFile.part[2], driverProduct.part[3], driverProduct.part[2]));
    Log(Format("Kvaser Driver CanOpen - Channel Info - Chan=%d Mfg=%s Device=%s\n", index,
               manufacturer.c_str(), description.c_str()));

    // Counts only the channels that reach the list; the list receives the channel together with
    // m_info.
    ++m_channelsListed;
    list.Add(std::make_unique<CCanKvaserChannel>(*this, name.c_str(), static_cast<uint32_t>(index)),
             m_info);
    return 0;
}

// Empties m_api so that no function pointer into the unloaded library remains. Returns -2 when
// dlclose reports an error. The log names LibraryFile() when nothing was ever loaded.
int CCanKvaserDriver::Close()
{
    m_log.clear();
    m_opened = 0;
    int result = 0;
    if (m_library != nullptr) {
        result = dlclose(m_library);
        m_library = nullptr;
        m_api = KvaserApi{};
    }
    const std::string file = m_libraryFile.empty() ? LibraryFile() : m_libraryFile;
    if (result != 0) {
        Log(Format("Kvaser Driver CanClose - Dll <%s> Not Unloaded - Error FreeLibrary Nr: %d\n",
                   file.c_str(), result));
        return -2;
    }
    Log(Format("Kvaser Driver CanClose - Dll <%s> Unloaded - OK\n", file.c_str()));
    return 0;
}

// The index is the channel's position in the driver's enumeration, and it is what canOpenChannel
// receives.
CCanKvaserChannel::CCanKvaserChannel(CCanKvaserDriver& driver, const char* name, uint32_t channelIndex)
    : CCanChannel(name), m_driver(driver)
{
    m_channelIndex = channelIndex;
}

// Write, Read, ReadSpecific and ReadStatus require all four conditions.
bool CCanKvaserChannel::IsReady() const
{
    return m_driver.Api() != nullptr && m_handle >= 0 && m_initialized != 0 && m_busOn != 0;
}

void CCanKvaserChannel::StoreDriverText(const KvaserApi& api, int status)
{
    // Cleared first, so the text is empty if canGetErrorText writes nothing; the last byte is then
    // forced to end the string.
    m_driverErrorText[0] = '\0';
    api.canGetErrorText(status, m_driverErrorText, sizeof m_driverErrorText);
    m_driverErrorText[sizeof m_driverErrorText - 1] = '\0';
}

// The caller shows the channel's text as the reason of a failed connection.
int CCanKvaserChannel::FailStart(const KvaserApi& api, int result, const char* call, int status)
{
    // Returns the caller's code after keeping the driver's text; for example, a failed canBusOn
    // gives -6.
    StoreDriverText(api, status);
    Append(Format("Kvaser CAN Channel: %s - Error %s Return=%d Err=%s", m_name, call, status, m_driverErrorText));
    return result;
}

// Flushes receive, then transmit, then clears the error counters, and stops at the first call that
// fails.
void CCanKvaserChannel::FlushBuffers(const KvaserApi& api)
{
    if (api.canIoCtl(m_handle, kIoFlushReceive, nullptr, 0) < 0)
        return;
    if (api.canIoCtl(m_handle, kIoFlushTransmit, nullptr, 0) < 0)
        return;
    api.canIoCtl(m_handle, kIoClearErrorCounters, nullptr, 0);
}

// Returns 1 on success. Failures return -1 (no library), -4 (canOpenChannel), -5 (canSetBusParams)
// or -6 (canBusOn). A repeated Start reuses the open handle and the bus-on state, and only
// reapplies the baud rate and the output mode.
int CCanKvaserChannel::Start(uint32_t bitsPerSecond)
{
    const KvaserApi* api = m_driver.Api();
    if (api == nullptr)
        return -1;
    if (m_initialized == 0) {
        const int handle = api->canOpenChannel(static_cast<int>(m_channelIndex), kOpenExclusive);
        if (handle < 0) {
            Append(Format("Kvaser CAN Channel: %s - Error canOpenChannel Return=%d Param=(%d, %d)\n", m_name,
                          handle, static_cast<int>(m_channelIndex), kOpenExclusive));
            return -4;
        }
        m_handle = handle;
        m_initialized = 1;
        // The timer scale is chosen once per opened handle, before the anchor that depends on it.
        SetFinestTimerScale(*api);
    }
    // Zero keeps the code already set, for example by SetBaudrateName.
    if (bitsPerSecond > 0)
        SetBaudrate(bitsPerSecond);
    // The code goes in as the first bus parameter, and the other five are 0.
    if (const int status = api->canSetBusParams(m_handle, m_baudrateCode, 0, 0, 0, 0, 0); status < 0)
        return FailStart(*api, -5, "canSetBusParams", status);
    api->canSetBusOutputControl(m_handle, kOutputNormal);
    unsigned mode = 0;
    // m_outputMode holds the mode the library reports back, not the one requested.
    api->canGetBusOutputControl(m_handle, &mode);
    m_outputMode = mode;
    if (m_busOn == 0) {
        const int status = api->canBusOn(m_handle);
        if (status < 0) {
            m_driver.Log(Format("Kvaser Driver Channel - %s - CanStart - Error canBusOn : %d\n", m_name, status));
            return FailStart(*api, -6, "canBusOn", status);
        }
        m_busOn = 1;
    }
    // Anchored first: every frame the flush leaves is stamped after the anchor.
    AnchorTimer(*api);
    FlushBuffers(*api);
    m_driver.Log(Format("Kvaser Driver Channel - %s - CanStart OK - Hnd= %d\n", m_name, m_handle));
    // Set last, so RefuseWrite answers -2 until every step above has succeeded.
    m_started = 1;
    return 1;
}

void CCanKvaserChannel::SetFinestTimerScale(const KvaserApi& api)
{
    // If all three finer scales are refused, a tick stays 1000 µs.
    m_timerScaleUs = kDefaultTimerScaleUs;
    for (uint32_t scale : kTimerScalesUs) {
        // For example, if 1 µs is refused and 10 µs accepted, m_timerScaleUs becomes 10.
        if (api.canIoCtl(m_handle, kIoSetTimerScale, &scale, sizeof scale) == 0) {
            m_timerScaleUs = scale;
            return;
        }
    }
}

void CCanKvaserChannel::AnchorTimer(const KvaserApi& api)
{
    // Pairs the library's timer reading with both the wall clock and the steady clock. The tick
    // length goes to m_timer in nanoseconds: 10 µs gives 10000.
    unsigned long now = 0;
    api.canReadTimer(m_handle, &now);
    m_clockZeroNs = WallClockNanoseconds();
    m_timer.Start(static_cast<uint32_t>(now), HostNanoseconds(), m_timerScaleUs * 1000);
}

uint64_t CCanKvaserChannel::WallTime(unsigned long stamp)
{
    // Ticks since the anchor are clamped at 0 and turned into nanoseconds. At 10 µs per tick, 250
    // ticks give the anchor plus 2,500,000 ns.
    const int64_t ticks = m_timer.Since(static_cast<uint32_t>(stamp), HostNanoseconds());
    return m_clockZeroNs + static_cast<uint64_t>(std::max<int64_t>(ticks, 0)) * m_timerScaleUs * 1000u;
}

// m_busOn and m_initialized are cleared before their calls. A failing canBusOff returns -1 before
// the handle is closed, and m_started keeps its value. m_handle is reset only after canClose
// succeeds.
int CCanKvaserChannel::Stop()
{
    const KvaserApi* api = m_driver.Api();
    if (api != nullptr && m_busOn != 0 && m_handle >= 0) {
        FlushBuffers(*api);
        m_busOn = 0;
        const int status = api->canBusOff(m_handle);
        if (status < 0) {
            m_driver.Log(Format("Kvaser Driver Channel - %s - CanStart - Error canBusOff : %d\n", m_name, status));
            return -1;
        }
    }
    if (api != nullptr && m_initialized != 0 && m_handle >= 0) {
        m_initialized = 0;
        const int status = api->canClose(m_handle);
        if (status < 0) {
            m_driver.Log(Format("Kvaser Driver Channel - %s - CanStart - Error canClose : %d\n", m_name, status));
            return -1;
        }
        m_handle = -1;
    }
    m_started = 0;
    return 1;
}

int CCanKvaserChannel::Write(uint32_t id, const uint8_t* data, uint8_t dlc, uint8_t flags, uint32_t waitMs)
{
    if (const int refused = RefuseWrite(IsReady(), data, dlc); refused != 0)
        return refused;
    // Safe to dereference, because IsReady checked Api() inside RefuseWrite.
    const KvaserApi& api = *m_driver.Api();
    uint8_t frame[8] = {};
    // RefuseWrite has bounded dlc to 8. The zeroed 8-byte copy means the library never reads past
    // the caller's dlc bytes.
    std::memcpy(frame, data, dlc);
    // With waitMs above 0 the write waits up to that long. The status is kept for FaultCause.
    m_lastWriteStatus = waitMs > 0 ? api.canWriteWait(m_handle, static_cast<long>(id), frame, dlc, flags, waitMs)
                                   : api.canWrite(m_handle, static_cast<long>(id), frame, dlc, flags);
    return m_lastWriteStatus;
}

// Returns -1 when the channel is not ready, out is null or the wait fails. Returns -2 when the
// frame cannot be read. The stamp stays the library's raw tick count cut to 32 bits; it is not
// converted by WallTime as in Read.
int CCanKvaserChannel::ReadSpecific(uint32_t id, uint32_t timeoutMs, CanMessage* out)
{
    if (!IsReady() || out == nullptr)
        return -1;
    const KvaserApi& api = *m_driver.Api();
    int status = api.canReadSyncSpecific(m_handle, static_cast<long>(id), timeoutMs);
    if (status != 0) {
        StoreDriverText(api, status);
        Append(Format("Error=%s", m_driverErrorText));
        return -1;
    }
    unsigned dlc = 0;
    unsigned flags = 0;
    unsigned long time = 0;
    status = api.canReadSpecificSkip(m_handle, static_cast<long>(id), out->data, &dlc, &flags, &time);
    if (status != 0) {
        StoreDriverText(api, status);
        Append(Format("Error: ReadSpecificSkip: Id=%d Ret=%d Err=%s", static_cast<int>(id), status,
                      m_driverErrorText));
        return -2;
    }
    out->dlc = dlc;
    out->flags = flags;
    out->time = static_cast<uint32_t>(time);
    return 0;
}

int CCanKvaserChannel::Read(CanRxFrame* out)
{
    if (!IsReady() || out == nullptr)
        return -1;
    long id = 0;
    unsigned dlc = 0;
    unsigned flags = 0;
    unsigned long time = 0;
    const int status = m_driver.Api()->canRead(m_handle, &id, out->data, &dlc, &flags, &time);
    // Any nonzero library status is returned as it is, and out keeps only what canRead wrote.
    if (status != 0)
        return status;
    const bool error = (flags & kMessageErrorFrame) != 0;
    out->flags = ((flags & kMessageExtended) != 0 ? kCanFrameExtended : 0u) |
                 ((flags & kMessageRemote) != 0 ? kCanFrameRemote : 0u) | (error ? kCanFrameError : 0u) |
                 ((flags & kMessageOverrun) != 0 ? kCanFrameAfterOverrun : 0u);
    // The library's error frame tells no class: a bus error, as the Linux CAN stack would name it.
    out->id = error ? kCanErrorClassBusError : static_cast<int32_t>(id);
    // Error frames carry 8 zeroed data bytes, because the library gives no class details for them.
    out->dlc = error ? 8u : dlc;
    if (error)
        std::memset(out->data, 0, sizeof out->data);
    // Every frame, error frames included, gets a wall-clock stamp.
    out->time = WallTime(time);
    // The driver marks the first frame after its queue or the controller overflowed.
    if ((flags & kMessageOverrun) != 0)
        TakeOverrunMark();
    return 0;
}

int CCanKvaserChannel::ReadStatus(uint32_t* statusFlags)
{
    if (!IsReady())
        return -1;
    unsigned long flags = 0;
    const int status = m_driver.Api()->canReadStatus(m_handle, &flags);
    // Written even when the library call fails; the flags then keep the 0 set above.
    if (statusFlags != nullptr)
        *statusFlags = static_cast<uint32_t>(flags);
    return status;
}

std::string CCanKvaserChannel::FaultCause() const
{
    unsigned long flags = 0;
    const KvaserApi* api = m_driver.Api();
    // Empty when the channel is not open or its status cannot be read.
    if (api == nullptr || m_handle < 0 || m_initialized == 0 || api->canReadStatus(m_handle, &flags) != 0)
        return {};
    // Bus off is tested before error-passive, so it wins when both bits are set.
    if ((flags & kStatusBusOff) != 0)
        return Format("Kvaser CAN Channel %s: bus off - the controller stopped after too many errors (wrong bit "
                      "rate, wiring or termination?)",
                      m_name);
    if ((flags & kStatusErrorPassive) != 0)
        return Format("Kvaser CAN Channel %s: controller error-passive - frames keep failing on the bus (wrong bit "
                      "rate, wiring or termination?)",
                      m_name);
    // The transmit-full case comes from the last Write's status, not from the status flags.
    if (m_lastWriteStatus == kTransmitBufferOverflow)
        return Format("Kvaser CAN Channel %s: the transmit buffer is full - no node acknowledges the frames (module "
                      "unpowered, wrong bit rate or missing termination?)",
                      m_name);
    return {};
}

int CCanKvaserChannel::FlushReceive()
{
    // No ready check is made; the library's result is ignored and 1 is returned.
    if (const KvaserApi* api = m_driver.Api())
        api->canIoCtl(m_handle, kIoFlushReceive, nullptr, 0);
    return 1;
}
