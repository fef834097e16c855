/*
 * Simulates one Zel module on the CAN bus. OnFrame accepts 8-byte command frames on the module's
 * command identifier, applies the configured faults, and hands the command to Execute. Execute's
 * handlers read and write a memory map through a memory transfer address, which Resolve turns into
 * a byte span. The module keeps two copies of its configuration: working memory, which CCP reads
 * and writes, and persisted memory, which holds what was stored. Writes to the header flags copy
 * between the two, and a store calls the store handler so the owner can save. While no session is
 * open, DueFrames builds measurement frames from the persisted frame and task records.
 */
#include "SimModule.h"

#include "CRCTools.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// CCP command codes and return codes.
constexpr uint8_t kConnect = 0x01;
constexpr uint8_t kSetMta = 0x02;
constexpr uint8_t kDnload = 0x03;
constexpr uint8_t kUpload = 0x04;
constexpr uint8_t kDisconnect = 0x07;
constexpr uint8_t kBuildChecksum = 0x0E;
constexpr uint8_t kExchangeId = 0x17;
constexpr uint8_t kDnload6 = 0x23;

constexpr uint8_t kEndOfSession = 0x01;

constexpr uint8_t kOk = 0x00;
constexpr uint8_t kUnknownCommand = 0x30;
constexpr uint8_t kOutOfRange = 0x32;
constexpr uint8_t kFirstBusy = 0x10;
constexpr uint8_t kLastBusy = 0x12;

constexpr uint8_t kCommandReturn = 0xFF;

// Memory map: address extensions.
constexpr uint8_t kHeaderArea = 1;
constexpr uint8_t kFrameArea = 2;
constexpr uint8_t kTaskArea = 3;
constexpr uint8_t kBlockArea = 4;
constexpr uint8_t kSignalArea = 5;
constexpr uint8_t kCommandArea = 6;
constexpr uint8_t kCountArea = 9;
constexpr uint8_t kServiceArea = 13;

constexpr uint32_t kLoadFlag = 2;
constexpr uint32_t kStoreFlag = 3;
constexpr uint16_t kStoreServiceCommand = 3;

// Resource masks answered to EXCHANGE_ID: calibration and data acquisition, nothing protected.
constexpr uint8_t kAvailability = 0x03;
constexpr uint8_t kProtection = 0x00;

// Nobody looks at the bus between reads, so the frames of the time in between go out at once; a
// pause longer than this (a debugger stop) is skipped instead.
constexpr double kMaxCatchUpSeconds = 1.0;
// Ramps and waves repeat after this many seconds.
constexpr double kWavePeriodSeconds = 5.0;

// Reads exactly sizeof(T) bytes, least significant first; the bytes {0x34, 0x12} read as uint16_t
// give 0x1234.
template <class T>
T GetLe(const uint8_t* bytes)
{
    T value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        value |= static_cast<T>(static_cast<T>(bytes[i]) << (8 * i));
    return value;
}

// Widening to uint64_t before shifting keeps the shift of every byte defined, even for 4-byte
// values.
template <class T>
void SetLe(uint8_t* bytes, T value)
{
    for (std::size_t i = 0; i < sizeof(T); ++i)
        bytes[i] = static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i));
}

// Zero-fills the whole field first; a text of width bytes or more is cut off and gets no
// terminating zero.
void SetText(uint8_t* field, std::size_t width, const char* text)
{
    std::memset(field, 0, width);
    std::memcpy(field, text, std::min(std::strlen(text), width));
}

} // namespace

// Sets the block's frame size, group size, group repeat and bit rate, plus the identity fields of
// the service block; the signal, frame and task counts are not set here.
SimPersisted DefaultModuleContent(uint32_t serialNumber)
{
    SimPersisted content;
    uint8_t* block = content.memory.block.data();
    SetLe<uint16_t>(block + 0, 32);     // frame size
    SetLe<uint16_t>(block + 2, 32);     // group size
    // FrameRate multiplies by the group repeat at offset 4; the reduction at offset 6 is not set
    // here, and FrameRate treats zero as 1.
    SetLe<uint16_t>(block + 4, 1);      // group repeat
    SetLe<uint32_t>(block + 20, 500000); // bit rate

    uint8_t* service = content.service.data();
    SetLe<uint16_t>(service + 0, 0x0103); // firmware 1.3
    SetLe<uint16_t>(service + 2, 0x0100); // hardware 1.0
    SetLe<uint32_t>(service + 8, serialNumber);
    SetLe<uint32_t>(service + 12, (2012u << 16) | (12u << 8) | 4u);
    SetLe<uint16_t>(service + 16, 100);
    SetLe<uint32_t>(service + 18, 2017);
    SetLe<uint32_t>(service + 22, 1639);
    SetText(service + 38, 19, "K3P");
    SetLe<uint32_t>(service + 58, 1000);
    service[63] = 1;
    service[64] = 1;
    service[65] = 1;
    return content;
}

// The store handler is called after each store, preload or service store so the owner can keep the
// content; Restart does the rest of the setup.
CSimModule::CSimModule(int channel, const ZelSimModuleSetup& setup, const SimPersisted& content,
                       StoreHandler store)
    : m_channel(channel), m_setup(setup), m_store(std::move(store))
{
    Restart(content);
}

// The faults and their reply counter are not reset here, so injected faults outlive a restart;
// header flags and the command word are cleared, so any pending load or store request is lost.
void CSimModule::Restart(const SimPersisted& content)
{
    m_persisted = content;
    m_working = content.memory;
    m_service = content.service;
    m_header.fill(0);
    m_commandWord[0] = 0;
    m_commandWord[1] = 0;
    m_connected = false;
    m_mta = Mta{};
    m_lateReply.clear();
    // DueFrames reads the zero time point as "not scheduled" and starts the next cycle at the time
    // of its first call.
    m_nextCycle = SimClock::time_point{};
    m_cycle = 0;
}

// Thresholds such as dropReply count replies from this call on, and any reply still held back is
// discarded.
void CSimModule::SetFaults(const ZelSimFaults& faults)
{
    m_faults = faults;
    m_repliesSinceFaults = 0;
    m_lateReply.clear();
}

// Writes both copies, so the memory runs at once and is stored without a CCP store request.
void CSimModule::Preload(const ZelSimModuleMemory& memory)
{
    m_working = memory;
    m_persisted.memory = memory;
    if (m_store)
        m_store(*this);
}

// Computed over the stored copy, not the working one. It takes the CRC of the block, then a CRC
// chained from 0xFFFF over signalCount signal records, then a CRC over both results as
// little-endian bytes. With no signals, the signal part stays 0xFFFF.
uint16_t CSimModule::Checksum() const
{
    const ZelSimModuleMemory& memory = m_persisted.memory;
    const uint16_t block = Crc16Continue(memory.block.data(), memory.block.size());
    uint16_t signals = 0xFFFF;
    // Clamping keeps a count above kMaxSignals from reading past the signal array.
    const int count = std::min<int>(memory.signalCount, ZelSimModuleMemory::kMaxSignals);
    for (int i = 0; i < count; ++i)
        signals = Crc16Continue(memory.signals[static_cast<std::size_t>(i)].data(), ZelSimModuleMemory::kSignalSize,
                                signals);
    const uint8_t blockBytes[2] = {static_cast<uint8_t>(block), static_cast<uint8_t>(block >> 8)};
    const uint8_t signalBytes[2] = {static_cast<uint8_t>(signals), static_cast<uint8_t>(signals >> 8)};
    return Crc16Continue(signalBytes, 2, Crc16Continue(blockBytes, 2));
}

uint16_t CSimModule::CommandWord() const
{
    return GetLe<uint16_t>(m_commandWord);
}

const std::string& CSimModule::IdText() const
{
    static const std::string standard = kIdText;
    return m_faults.idText.empty() ? standard : m_faults.idText;
}

std::vector<ZelSimFrame> CSimModule::OnFrame(const ZelSimFrame& frame)
{
    // A command frame always carries 8 bytes; anything else is no CCP command.
    if (frame.id != m_setup.croId || frame.dlc != 8 || m_faults.noReplies)
        return {};
    ZelSimFrame reply;
    reply.id = m_setup.dtoId;
    reply.dlc = 8;
    const uint8_t command = frame.data[0];
    if (command == kConnect) {
        // Another station's CONNECT ends this module's session; only its own is answered.
        m_connected = GetLe<uint16_t>(frame.data + 2) == m_setup.station;
        if (!m_connected)
            return {};
    } else if (!m_connected) {
        return {};
    }
    // Counts only commands answered within a session, including replies later dropped; the first
    // command answered after SetFaults is number 1.
    ++m_repliesSinceFaults;
    const bool injected = InjectsReturnCode();
    // A busy code stops the command from running at all. Any other injected code lets the command
    // run and only changes the code reported: 0x11 leaves memory untouched, while 0x32 still
    // performs a download.
    const bool busy = injected && m_faults.returnCode >= kFirstBusy && m_faults.returnCode <= kLastBusy;
    const uint8_t code = busy ? m_faults.returnCode : Execute(frame, reply);
    reply.data[0] = kCommandReturn;
    reply.data[1] = injected ? m_faults.returnCode : code;
    // Echoes the command counter from byte 1 of the request.
    reply.data[2] = frame.data[1];
    // A dropCount of 0 counts as 1. With dropReply 3, replies 3 and 4 are dropped when dropCount
    // is 2, and only reply 3 when it is 0.
    const uint32_t dropped = std::max<uint32_t>(m_faults.dropCount, 1);
    if (m_faults.dropReply != 0 && m_repliesSinceFaults >= m_faults.dropReply
        && m_repliesSinceFaults < m_faults.dropReply + dropped)
        return {};
    // From this count on every reply is withheld, yet commands still execute.
    if (m_faults.silentFrom != 0 && m_repliesSinceFaults >= m_faults.silentFrom)
        return {};
    // The held reply goes out ahead of the next reply that is sent, so the tool receives it one
    // command late.
    if (m_faults.lateReply != 0 && m_repliesSinceFaults == m_faults.lateReply) {
        m_lateReply = {reply};
        return {};
    }
    // Clearing after the move leaves the member empty, since a moved-from vector's contents are
    // not specified.
    std::vector<ZelSimFrame> replies = std::move(m_lateReply);
    m_lateReply.clear();
    replies.push_back(reply);
    return replies;
}

// The window starts at returnCodeFrom (0 counts as 1) and lasts returnCodeCount replies, or never
// ends when that count is 0; from 2 with count 3 covers replies 2, 3 and 4.
bool CSimModule::InjectsReturnCode() const
{
    if (m_faults.returnCode == 0)
        return false;
    const uint32_t first = std::max<uint32_t>(m_faults.returnCodeFrom, 1);
    return m_repliesSinceFaults >= first
        && (m_faults.returnCodeCount == 0 || m_repliesSinceFaults < first + m_faults.returnCodeCount);
}

// Returns the CCP return code; handlers that return data fill reply bytes 3 to 7.
uint8_t CSimModule::Execute(const ZelSimFrame& cro, ZelSimFrame& reply)
{
    switch (cro.data[0]) {
    case kConnect:
        return kOk;
    case kDisconnect:
        // The tool always names station 39 here, so the address is not checked.
        m_connected = false;
        // Ending the session invalidates its state; a temporary disconnect keeps it.
        if (cro.data[2] == kEndOfSession)
            m_mta = Mta{};
        return kOk;
    case kExchangeId:
        return ExchangeId(reply);
    case kSetMta:
        return SetMta(cro);
    case kUpload:
        return Upload(cro.data[2], reply);
    case kDnload:
        // DNLOAD takes its size from byte 2 and data from byte 3, so at most 5 bytes fit; DNLOAD_6
        // always carries 6 bytes from byte 2.
        return cro.data[2] <= 5 ? Download(cro.data + 3, cro.data[2], reply) : kOutOfRange;
    case kDnload6:
        return Download(cro.data + 2, 6, reply);
    case kBuildChecksum:
        return BuildChecksum(GetLe<uint32_t>(cro.data + 2), reply);
    default:
        return kUnknownCommand;
    }
}

// Copying the text into m_idText keeps the span Resolve returns valid while the tool uploads it.
// The MTA points at that text, so the UPLOADs that follow read it. The length byte caps at 255,
// but the whole text stays readable.
uint8_t CSimModule::ExchangeId(ZelSimFrame& reply)
{
    m_idText = IdText();
    reply.data[3] = static_cast<uint8_t>(std::min<std::size_t>(m_idText.size(), 255));
    reply.data[5] = kAvailability;
    reply.data[6] = kProtection;
    m_mta = Mta{};
    m_mta.valid = true;
    m_mta.idText = true;
    return kOk;
}

// Only MTA number 0 is accepted. The address is checked here through Resolve, so a bad address
// fails at once; a failure also clears the current MTA, so later transfers fail too. The offset
// restarts at 0.
uint8_t CSimModule::SetMta(const ZelSimFrame& cro)
{
    Mta mta;
    mta.valid = true;
    mta.extension = cro.data[3];
    mta.address = GetLe<uint32_t>(cro.data + 4);
    if (cro.data[2] != 0 || Resolve(mta).data == nullptr) {
        m_mta = Mta{};
        return kOutOfRange;
    }
    m_mta = mta;
    return kOk;
}

// The address means different things per extension. In the header it is a byte offset. For
// signals, frames and tasks it is a 1-based record number. Block, command word, service and count
// entries use fixed addresses. The MTA offset is not applied here; callers add it. An empty span
// means the MTA is invalid.
CSimModule::Span CSimModule::Resolve(const Mta& mta)
{
    if (!mta.valid)
        return {};
    // The identifier text is readable but never writable.
    if (mta.idText)
        return {reinterpret_cast<uint8_t*>(m_idText.data()), static_cast<uint32_t>(m_idText.size()), false};
    const uint32_t address = mta.address;
    // Record numbers start at 1, so address 3 gives list[2], while 0 or a number beyond the list
    // gives an empty span.
    auto element = [](auto& list, uint32_t number) -> Span {
        if (number < 1 || number > list.size())
            return {};
        auto& record = list[number - 1];
        return {record.data(), static_cast<uint32_t>(record.size()), true};
    };
    switch (mta.extension) {
    case kHeaderArea:
        if (address >= m_header.size())
            return {};
        // The span runs from the address to the end of the header, so address 2 starts a writable
        // span at the load flag.
        return {m_header.data() + address, static_cast<uint32_t>(m_header.size() - address), true};
    case kBlockArea:
        return address == 0 ? Span{m_working.block.data(), ZelSimModuleMemory::kBlockSize, true} : Span{};
    case kSignalArea:
        return element(m_working.signals, address);
    case kFrameArea:
        return element(m_working.frames, address);
    case kTaskArea:
        return element(m_working.tasks, address);
    case kCommandArea:
        return address == 1 ? Span{m_commandWord, 2, true} : Span{};
    case kServiceArea:
        return address == 0 ? Span{m_service.data(), static_cast<uint32_t>(m_service.size()), true} : Span{};
    case kCountArea:
        switch (address) {
        case 1:
            // Recomputed on every resolve, so each upload or checksum sees the current stored
            // checksum; the span is read-only.
            SetLe<uint16_t>(m_checksumBytes, Checksum());
            return {m_checksumBytes, 2, false};
        case 2:
            return {&m_working.signalCount, 1, true};
        case 3:
            return {&m_working.taskCount, 1, true};
        case 4:
            return {&m_working.frameCount, 1, true};
        default:
            return {};
        }
    default:
        return {};
    }
}

// Accepts 1 to 5 bytes and advances the offset, so repeated uploads stream through a span. On a
// 2-byte span, an upload of 2 succeeds and a further upload of 1 fails.
uint8_t CSimModule::Upload(uint32_t size, ZelSimFrame& reply)
{
    const Span span = Resolve(m_mta);
    if (span.data == nullptr || size < 1 || size > 5 || m_mta.offset + size > span.size)
        return kOutOfRange;
    std::memcpy(reply.data + 3, span.data + m_mta.offset, size);
    m_mta.offset += size;
    return kOk;
}

// The reply carries the extension and the address just past the written bytes. AfterDownload gets
// the MTA as it was before advancing, so it knows where the write started.
uint8_t CSimModule::Download(const uint8_t* bytes, uint32_t size, ZelSimFrame& reply)
{
    const Span span = Resolve(m_mta);
    if (span.data == nullptr || !span.writable || size < 1 || m_mta.offset + size > span.size)
        return kOutOfRange;
    std::memcpy(span.data + m_mta.offset, bytes, size);
    const Mta written = m_mta;
    m_mta.offset += size;
    reply.data[3] = m_mta.extension;
    SetLe<uint32_t>(reply.data + 4, m_mta.address + m_mta.offset);
    AfterDownload(written);
    return kOk;
}

// Covers size bytes from the current position without advancing the MTA; the 64-bit sum keeps a
// huge size from wrapping past the check.
uint8_t CSimModule::BuildChecksum(uint32_t size, ZelSimFrame& reply)
{
    const Span span = Resolve(m_mta);
    if (span.data == nullptr || m_mta.offset + static_cast<uint64_t>(size) > span.size)
        return kOutOfRange;
    uint16_t crc = Crc16Continue(span.data + m_mta.offset, size);
    if (m_faults.wrongChecksum)
        crc ^= 0xFFFF;
    // Byte 3 gives the checksum size, 2 bytes.
    reply.data[3] = 2;
    SetLe<uint16_t>(reply.data + 4, crc);
    return kOk;
}

// A header request counts only when a write starts exactly at its flag and leaves 1 there.
// Downloading {1, 0} at address 2 triggers a load, while a write starting at address 0 that covers
// the flags triggers nothing. On the command word, only writes starting at its first byte are
// checked.
void CSimModule::AfterDownload(const Mta& mta)
{
    if (mta.idText)
        return;
    if (mta.extension == kHeaderArea) {
        // A request is the write that starts at its flag.
        const uint32_t start = mta.address + mta.offset;
        if (start == kLoadFlag && m_header[kLoadFlag] == 1)
            HandleLoadRequest();
        if (start == kStoreFlag && m_header[kStoreFlag] == 1)
            HandleStoreRequest();
    } else if (mta.extension == kCommandArea && mta.offset == 0 && CommandWord() == kStoreServiceCommand) {
        // Copies the working service block into the persisted content so the identity survives a
        // restart.
        m_persisted.service = m_service;
        if (m_store)
            m_store(*this);
    }
}

// A load request brings the stored configuration into the memory CCP reads.
void CSimModule::HandleLoadRequest()
{
    // When refused, the flag stays at 1; clearing it below is what tells a polling tool that the
    // load is done.
    if (m_faults.refuseLoad)
        return;
    m_working = m_persisted.memory;
    m_header[kLoadFlag] = 0;
}

// A store request keeps what was downloaded across power cycles and makes it the running configuration.
void CSimModule::HandleStoreRequest()
{
    if (m_faults.refuseStore)
        return;
    m_persisted.memory = m_working;
    m_header[kStoreFlag] = 0;
    // Restarting the cycle count makes the waveforms of the new task list start from time zero.
    m_cycle = 0;
    if (m_store)
        m_store(*this);
}

// Derived from the stored block: setup frequency times group repeat divided by reduction, each at
// least 1. At 1000 Hz with repeat 1 and reduction 4, this gives 250 cycles per second.
double CSimModule::FrameRate() const
{
    const uint8_t* block = m_persisted.memory.block.data();
    const double repeat = std::max<uint16_t>(GetLe<uint16_t>(block + 4), 1);
    const double reduction = std::max<uint16_t>(GetLe<uint16_t>(block + 6), 1);
    return m_setup.frequencyHz * repeat / reduction;
}

std::vector<SimTimedFrame> CSimModule::DueFrames(SimClock::time_point now)
{
    std::vector<SimTimedFrame> frames;
    const ZelSimModuleMemory& memory = m_persisted.memory;
    const double rate = FrameRate();
    // An open session or an empty configuration sends nothing and clears the schedule, so sending
    // restarts from the current time later.
    if (m_connected || memory.frameCount == 0 || memory.taskCount == 0 || rate <= 0.0) {
        m_nextCycle = SimClock::time_point{};
        return frames;
    }
    // At 250 cycles per second the period is 4 ms.
    const auto period = std::chrono::duration_cast<SimClock::duration>(std::chrono::duration<double>(1.0 / rate));
    if (m_nextCycle == SimClock::time_point{})
        m_nextCycle = now;
    // At most one second's worth of cycles per call, and at least one. At rate 100 after a
    // 3-second pause, 100 cycles go out and the rest are skipped.
    const auto maxCycles = static_cast<uint64_t>(std::max(1.0, rate * kMaxCatchUpSeconds));
    uint64_t sent = 0;
    std::vector<ZelSimFrame> cycle;
    while (m_nextCycle <= now && sent < maxCycles) {
        cycle.clear();
        // Signal time comes from the cycle count, not the wall clock, so skipped time does not
        // advance the waveforms.
        BuildCycle(cycle, static_cast<double>(m_cycle) / rate);
        for (const ZelSimFrame& frame : cycle)
            frames.push_back({frame, m_nextCycle});
        ++m_cycle;
        ++sent;
        m_nextCycle += period;
    }
    if (m_nextCycle <= now)
        m_nextCycle = now + period;
    return frames;
}

// Builds one frame per stored frame record, taking the identifier from record bytes 0 to 3 and the
// length from byte 4, capped at 8. A task whose byte 1 equals the frame number writes 1 byte if
// its byte 2 is 1, else 2 bytes, at the bit offset in bytes 13 and 14. The bytes go out most
// significant first when the block word at offset 18 is 1.
void CSimModule::BuildCycle(std::vector<ZelSimFrame>& frames, double seconds) const
{
    const ZelSimModuleMemory& memory = m_persisted.memory;
    const bool motorola = GetLe<uint16_t>(memory.block.data() + 18) == 1;
    const int frameCount = std::min<int>(memory.frameCount, ZelSimModuleMemory::kMaxFrames);
    const int taskCount = std::min<int>(memory.taskCount, ZelSimModuleMemory::kMaxTasks);
    for (int f = 0; f < frameCount; ++f) {
        const auto& record = memory.frames[static_cast<std::size_t>(f)];
        ZelSimFrame frame;
        frame.id = GetLe<uint32_t>(record.data());
        frame.dlc = std::min<uint8_t>(record[4], 8);
        for (int t = 0; t < taskCount; ++t) {
            const auto& task = memory.tasks[static_cast<std::size_t>(t)];
            if (task[1] != f + 1)
                continue;
            const uint32_t bytes = task[2] == 1 ? 1 : 2;
            const uint16_t offset = GetLe<uint16_t>(task.data() + 13);
            const uint32_t byteIndex = offset / 8u;
            // Tasks whose bytes would fall past byte 8 of the frame are skipped.
            if (byteIndex + bytes > 8)
                continue;
            // Even tasks ramp, odd ones follow a sine wave, each with its own phase.
            const double phase = std::fmod(seconds / kWavePeriodSeconds + t * 0.1, 1.0);
            const double level = t % 2 == 0 ? phase : 0.5 + 0.5 * std::sin(2.0 * M_PI * phase);
            const uint32_t maximum = (1u << (8 * bytes)) - 1;
            // Only the low bytes of raw are written, so bits shifted beyond the task's width are
            // lost. A 1-byte task at level 0.5 gives 127; at bit offset 12 it lands in byte 1 as
            // 0x7F0 and writes 0xF0.
            const uint32_t raw = static_cast<uint32_t>(level * maximum) << (offset % 8u);
            for (uint32_t b = 0; b < bytes; ++b) {
                const uint32_t shift = motorola ? 8 * (bytes - 1 - b) : 8 * b;
                frame.data[byteIndex + b] = static_cast<uint8_t>(raw >> shift);
            }
        }
        frames.push_back(frame);
    }
}
