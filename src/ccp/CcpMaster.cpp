/*
 * Runs CCP commands as the master for one slave on a CAN channel. Each public command fills the
 * CRO through StartCommand and its own parameter bytes, then calls SendReceive. SendReceive
 * repeats Exchange, which drains stale replies, stamps the rolling counter, writes the frame and
 * waits in AwaitAnswer for the command return packet that echoes that counter; TakeReturnCode then
 * sorts the reply into success, busy (asked again) or refusal. Every failure goes through Fail,
 * which keeps, appends and reports its text. Connect narrows the channel's acceptance and sets
 * m_connected; Disconnect and a failed Connect reset the acceptance.
 */
#include "CcpMaster.h"

#include "Platform.h"
#include "ReportFile.h"
#include "TextFormat.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Low byte first: 0x1234 is stored as 0x34, then 0x12.
void PutU16(uint8_t* bytes, uint16_t value)
{
    bytes[0] = static_cast<uint8_t>(value);
    bytes[1] = static_cast<uint8_t>(value >> 8);
}

// Little-endian like PutU16: byte i takes bits 8*i to 8*i+7.
void PutU32(uint8_t* bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Reassembles count bytes, lowest first; the callers here pass 1, 2 or 4, which the 32-bit result
// holds.
uint32_t GetLittleEndian(const uint8_t* bytes, int count)
{
    uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value |= static_cast<uint32_t>(bytes[i]) << (8 * i);
    return value;
}

// Byte positions inside the CRO and DTO.
constexpr int kCroCode = 0;
constexpr int kCroCounter = 1;
constexpr int kCroParameters = 2;
constexpr int kDtoPacketId = 0;
constexpr int kDtoReturnCode = 1;
constexpr int kDtoCounter = 2;
constexpr int kDtoData = 3;
// A flood of frames on the reply identifier must not keep the next command from going out.
constexpr int kMaxDrainedReplies = 64;

constexpr uint8_t kCommandReturnMessage = 0xFF;
constexpr uint8_t kAcknowledge = 0x00;
// Class 0: the DAQ lists lost a sample; the command itself was carried out.
constexpr uint8_t kDaqOverload = 0x01;
// Class 1: the slave could not take the command yet.
constexpr uint8_t kFirstBusy = 0x10;
constexpr uint8_t kLastBusy = 0x12;

// One entry of the lookup table that CcpReturnCodeMeaning searches.
struct ReturnCodeMeaning {
    uint8_t code;
    const char* meaning;
};

constexpr ReturnCodeMeaning kMeanings[] = {
    {0x01, "DAQ processor overload"},
    {0x10, "command processor busy"},
    {0x11, "DAQ processor busy"},
    {0x12, "internal timeout"},
    {0x18, "key request"},
    {0x19, "session status request"},
    {0x20, "cold start request"},
    {0x21, "calibration data initialization request"},
    {0x22, "DAQ list initialization request"},
    {0x23, "code update request"},
    {0x30, "unknown command"},
    {0x31, "command syntax"},
    {0x32, "parameter out of range"},
    {0x33, "access denied"},
    {0x34, "overload"},
    {0x35, "access locked"},
    {0x36, "resource not available"},
};

} // namespace

// Linear search; an unmatched code yields the empty string, which TakeReturnCode detects by the
// trailing space its format then leaves.
const char* CcpReturnCodeMeaning(uint8_t code)
{
    for (const ReturnCodeMeaning& entry : kMeanings) {
        if (entry.code == code)
            return entry.meaning;
    }
    return "";
}

// Only the CRO identifier and the 8-byte length are fixed here; the data bytes are filled for each
// command.
CCcpMaster::CCcpMaster(CCanChannel* channel, uint32_t dtoId, uint32_t croId)
    : m_dtoId(dtoId), m_croId(croId), m_channel(channel)
{
    m_transmit.id = croId;
    m_transmit.dlc = 8;
}

// Keeps the text as MessageText, appends it to the inherited error text and reports it; returning
// code lets callers write return Fail(...).
int CCcpMaster::Fail(int code, std::string text)
{
    m_messageText = std::move(text);
    Append(m_messageText);
    ZEL_REPORT(code, m_messageText);
    return code;
}

// Returns 1 for a positive reply, else a negative code. Refusal, return code and lost-reply flag
// are reset first, so they describe only this command.
int CCcpMaster::SendReceive()
{
    m_refusal.clear();
    m_returnCode = 0;
    m_replyLost = false;
    // With kBusyRepeats 2 a busy slave gets at most 3 exchanges in all; the CRO bytes stay the
    // same, but each exchange takes a new counter value.
    for (int repeat = 0;; ++repeat) {
        // The check runs before every exchange, busy repeats included.
        if (m_exchangeCheck && !m_exchangeCheck()) {
            m_refusal = kCancelledText;
            return Fail(kCancelled, "Error: Cancelled\n");
        }
        if (const int result = Exchange(); result != 1)
            return result;
        const int taken = TakeReturnCode();
        if (taken == 1) {
            // a slave that was busy before
            m_refusal.clear();
            m_returnCode = 0;
        }
        if (taken != 0)
            return taken;
        // After the last busy reply m_refusal still names the busy code, so the failure text
        // carries it.
        if (repeat == kBusyRepeats)
            return Fail(kRefused, Format("Error: CCP return code %s\n", m_refusal.c_str()));
        // A busy slave gets the time of one reply to finish what it is doing.
        Platform().clock->Sleep(m_timeout);
    }
}

// Returns 1 once a matching reply sits in m_receive, else the failure code.
int CCcpMaster::Exchange()
{
    if (m_channel == nullptr)
        return Fail(kNoChannel, "Error: Pointer pCanChannel=0\n");
    DrainWaitingReplies();
    // The uint8_t counter wraps from 255 to 0; every exchange, repeats included, sends a new
    // value, so a late reply to an earlier one cannot match.
    m_transmit.data[kCroCounter] = m_counter++;
    if (m_channel->Write(m_croId, m_transmit.data, static_cast<uint8_t>(m_transmit.dlc),
                         static_cast<uint8_t>(m_transmit.flags), 0)
        != 0)
        return Fail(kSendFailed, Format("Error: WriteMessage: %s\n", m_channel->Take().c_str()));
    // m_replyLost tells callers that the slave may have carried out the command, unlike a refusal.
    if (AwaitAnswer() != 1) {
        m_replyLost = true;
        return Fail(kNoReply, Format("Error Read Message: %s", m_channel->Take().c_str()));
    }
    return 1;
}

void CCcpMaster::DrainWaitingReplies()
{
    // The empty read that ends the draining leaves a text that is no failure; an earlier one stays.
    const bool clean = !m_channel->HasError();
    CanMessage stale;
    // Each read waits 0 ms; the loop ends at the first failed read or after 64 frames.
    for (int drained = 0; drained < kMaxDrainedReplies && m_channel->ReadSpecific(m_dtoId, 0, &stale) == 0;
         ++drained) {
    }
    if (clean)
        m_channel->Take();
}

// Frames that do not answer the command are skipped, but each one shortens the remaining wait, so
// the total stays within m_timeout from start: with 100 ms and an unrelated frame read at 30 ms,
// the next read waits 70 ms.
int CCcpMaster::AwaitAnswer()
{
    IClock& clock = *Platform().clock;
    const uint32_t start = clock.Milliseconds();
    uint32_t left = m_timeout;
    for (;;) {
        if (m_channel->ReadSpecific(m_dtoId, left, &m_receive) != 0)
            return kNoReply;
        if (IsAnswer())
            return 1;
        // Unsigned subtraction keeps the elapsed time right across a wrap of the millisecond
        // clock.
        const uint32_t waited = clock.Milliseconds() - start;
        if (waited >= m_timeout) {
            m_channel->Append(Format("no reply with counter %u within %u ms", m_transmit.data[kCroCounter], m_timeout));
            return kNoReply;
        }
        left = m_timeout - waited;
    }
}

// Needs the command-return packet id and the counter of the CRO just sent; event and data packets,
// and replies with an older counter, fail both or one of these tests.
bool CCcpMaster::IsAnswer() const
{
    return m_receive.data[kDtoPacketId] == kCommandReturnMessage
        && m_receive.data[kDtoCounter] == m_transmit.data[kCroCounter];
}

int CCcpMaster::TakeReturnCode()
{
    const uint8_t code = m_receive.data[kDtoReturnCode];
    // Both count as a positive reply; the overload is not recorded as a refusal.
    if (code == kAcknowledge || code == kDaqOverload)
        return 1;
    m_returnCode = code;
    m_refusal = Format("0x%02X %s", code, CcpReturnCodeMeaning(code));
    // An empty meaning leaves the format ending on the space after the hex code, so an unknown
    // code 0x40 reads "0x40 unknown return code".
    if (m_refusal.back() == ' ')
        m_refusal += "unknown return code";
    // Busy codes 0x10 to 0x12 return 0 without Fail, so only the final busy failure in SendReceive
    // is reported.
    if (code >= kFirstBusy && code <= kLastBusy)
        return 0;
    return Fail(kRefused, Format("Error: CCP return code %s\n", m_refusal.c_str()));
}

// Clears all 8 data bytes, so parameters a command leaves unset go out as 0; Exchange writes the
// counter at byte 1 later.
void CCcpMaster::StartCommand(CcpCommand command)
{
    std::memset(m_transmit.data, 0, sizeof m_transmit.data);
    m_transmit.data[kCroCode] = static_cast<uint8_t>(command);
}

// A timeout of 0 keeps the current reply time-out, which then applies to every later command.
int CCcpMaster::Connect(uint16_t stationAddress, uint32_t timeout)
{
    if (timeout > 0)
        m_timeout = timeout;
    StartCommand(CcpCommand::Connect);
    // The acceptance is narrowed before the CONNECT goes out.
    if (m_channel != nullptr)
        m_channel->SetAcceptance(m_dtoId, kAcceptanceMask);
    PutU16(&m_transmit.data[kCroParameters], stationAddress);
    const int result = SendReceive();
    if (result != 1) {
        // No session: the channel listens to every frame again, the live values among them.
        if (m_channel != nullptr)
            m_channel->ResetAcceptance();
        return result;
    }
    // Set only after a positive reply; a failed CONNECT leaves the flag as it was.
    m_connected = true;
    return 1;
}

// Returns 1 or 0 rather than the SendReceive code; on failure m_connected stays true.
int CCcpMaster::Disconnect(bool temporary)
{
    StartCommand(CcpCommand::Disconnect);
    // Byte 2 selects the kind: 0x00 temporary, 0x01 end of session; bytes 4 and 5 then carry the
    // station address.
    m_transmit.data[2] = temporary ? 0x00 : 0x01;
    PutU16(&m_transmit.data[4], kDisconnectStationAddress);
    const int result = SendReceive();
    // The program's session ends either way: the channel listens to every frame again.
    if (m_channel != nullptr)
        m_channel->ResetAcceptance();
    if (result != 1)
        return 0;
    m_connected = false;
    return 1;
}

int CCcpMaster::ExchangeId(char* buffer, uint32_t bufferSize, uint8_t& availability, uint8_t& protection)
{
    // EXCHANGE_ID points the slave's MTA at its ID text again, so a lost reply, also one of the
    // text's UPLOADs, is asked again from the EXCHANGE_ID on.
    for (int attempt = 0;; ++attempt) {
        const int result = ExchangeIdOnce(buffer, bufferSize, availability, protection);
        // Asked again only when the reply was lost, at most kLostReplyRepeats more times; a
        // refusal or a too-long ID ends at once.
        if (result == 1 || !m_replyLost || attempt == kLostReplyRepeats)
            return result;
        ZEL_REPORT(kNoReply, "EXCHANGE_ID: reply lost - asked again");
    }
}

// Returns 1 or 0. The ID needs room for its terminator, so idLength must be below bufferSize: a
// 256-byte buffer takes at most 255 characters.
int CCcpMaster::ExchangeIdOnce(char* buffer, uint32_t bufferSize, uint8_t& availability, uint8_t& protection)
{
    if (buffer == nullptr)
        return 0;
    StartCommand(CcpCommand::ExchangeId);
    if (SendReceive() != 1)
        return 0;
    // Reply byte 3 holds the ID length; bytes 5 and 6 are taken as availability and protection.
    const uint32_t idLength = m_receive.data[kDtoData];
    if (idLength >= bufferSize)
        return 0;
    availability = m_receive.data[5];
    protection = m_receive.data[6];
    // The UPLOAD reads from the MTA that EXCHANGE_ID just set, without a SET_MTA of its own.
    if (Upload(idLength, reinterpret_cast<uint8_t*>(buffer)) != 1)
        return 0;
    buffer[idLength] = '\0';
    return 1;
}

// Byte 2 carries the MTA number, byte 3 the extension, bytes 4 to 7 the address, low byte first.
bool CCcpMaster::SetMta(uint8_t mtaNumber, uint8_t extension, uint32_t address)
{
    StartCommand(CcpCommand::SetMta);
    m_transmit.data[2] = mtaNumber;
    m_transmit.data[3] = extension;
    PutU32(&m_transmit.data[4], address);
    return SendReceive() == 1;
}

// Moves size bytes in chunks of at most kMaxUploadSize: 12 bytes go as 5, 5 and 2. Only byte 2
// changes between chunks; the slave advances its MTA. A size of 0 sends nothing and returns 1; a
// failure midway leaves the chunks already received in destination.
int CCcpMaster::Upload(uint32_t size, uint8_t* destination)
{
    if (destination == nullptr)
        return 0;
    StartCommand(CcpCommand::Upload);
    while (size > 0) {
        const uint32_t n = std::min(size, kMaxUploadSize);
        m_transmit.data[kCroParameters] = static_cast<uint8_t>(n);
        if (SendReceive() != 1)
            return 0;
        std::memcpy(destination, &m_receive.data[kDtoData], n);
        destination += n;
        size -= n;
    }
    return 1;
}

int CCcpMaster::Download(uint32_t size, const uint8_t* source)
{
    if (source == nullptr)
        return 0;
    // Cleared once per transfer: bytes a short DNLOAD leaves unused are don't-care.
    std::memset(m_transmit.data, 0, sizeof m_transmit.data);
    // Whole 6-byte chunks go as DNLOAD_6 with the data in bytes 2 to 7; a remainder of 1 to 5 goes
    // as one DNLOAD with its size in byte 2 and the data from byte 3. 14 bytes go as 6, 6, then 2.
    while (size > 0) {
        if (size >= 6) {
            m_transmit.data[kCroCode] = static_cast<uint8_t>(CcpCommand::Dnload6);
            std::memcpy(&m_transmit.data[kCroParameters], source, 6);
            source += 6;
            size -= 6;
        } else {
            m_transmit.data[kCroCode] = static_cast<uint8_t>(CcpCommand::Dnload);
            m_transmit.data[kCroParameters] = static_cast<uint8_t>(size);
            std::memcpy(&m_transmit.data[kDtoData], source, size);
            size = 0;
        }
        if (SendReceive() != 1)
            return 0;
    }
    return 1;
}

// Byte 2 onward carries the block size, low byte first; reply byte 3 gives the checksum size.
int CCcpMaster::BuildChecksum(uint32_t blockSize, uint32_t& checksum)
{
    StartCommand(CcpCommand::BuildChecksum);
    PutU32(&m_transmit.data[kCroParameters], blockSize);
    if (SendReceive() != 1)
        return 0;
    const uint8_t checksumSize = m_receive.data[kDtoData];
    // A size of 1 or 2 reads that many bytes from byte 4; any other value reads 4.
    const int count = checksumSize == 1 ? 1 : checksumSize == 2 ? 2 : 4;
    checksum = GetLittleEndian(&m_receive.data[4], count);
    return 1;
}

// Returns 1 when the ID text equals expectedName, 0 when another ID answered (the session stays
// open), -1 when CONNECT failed and -2 when EXCHANGE_ID failed.
int CCcpMaster::ConnectAndIdentify(uint16_t stationAddress, const std::string& expectedName, uint32_t timeout)
{
    const int connected = Connect(stationAddress, timeout);
    if (connected != 1) {
        // The step texts are cleared and replaced by one message chosen by cause: no reply first,
        // then a refusal, then a write error, else the address.
        ClearError();
        if (connected == kNoReply)
            m_messageText = "Error CCP Connect - Timeout Reading from Device\n";
        else if (!m_refusal.empty())
            m_messageText = Format("Error CCP Connect - %s\n", m_refusal.c_str());
        else if (connected == kSendFailed)
            m_messageText = "Error CCP Connect - Write Error\n";
        else
            m_messageText = Format("Error CCP Connect - (Adress=%d)\n", stationAddress);
        Append(m_messageText);
        ZEL_REPORT(-1, m_messageText);
        return -1;
    }
    char id[kIdBufferSize] = {};
    uint8_t availability = 0;
    uint8_t protection = 0;
    const int identified = ExchangeId(id, sizeof id, availability, protection);
    if (identified != 1) {
        // A refusal comes first, then a reply lost after the retries of ExchangeId, else the
        // partial name and result code.
        ClearError();
        if (!m_refusal.empty())
            m_messageText = Format("Error CCP ExchangeId - %s\n", m_refusal.c_str());
        else if (m_replyLost)
            m_messageText = "Error CCP ExchangeId - the module stopped answering after CONNECT\n";
        else
            m_messageText = Format("Error CCP ExchangeId: Name=%s Ret=%d\n", id, identified);
        Append(m_messageText);
        ZEL_REPORT(-2, m_messageText);
        return -2;
    }
    // Kept even when the name differs, so the caller can tell which module answered.
    m_idText = id;
    return expectedName == id ? 1 : 0;
}
