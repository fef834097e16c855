#pragma once

#include "CanChannel.h"
#include "ErrorText.h"

#include <cstdint>
#include <functional>
#include <string>

// CCP 2.1 command codes the master builds.
enum class CcpCommand : uint8_t {
    Connect = 0x01,
    SetMta = 0x02,
    Dnload = 0x03,
    Upload = 0x04,
    Disconnect = 0x07,
    BuildChecksum = 0x0E,
    ExchangeId = 0x17,
    Dnload6 = 0x23,
};

// Master side of CCP for one slave on one channel: one command frame (CRO),
// one reply frame (DTO), synchronously on the caller's thread. Every CRO carries a rolling
// command counter, and only a command return packet that echoes it answers the command: late
// replies to earlier commands, events and data packets are read and dropped. A reply's return
// code is taken by its CCP 2.1 class: a busy slave is waited for and asked again, any error ends
// the command as a failure that names the code.
class CCcpMaster : public CErrorText {
public:
    // SendReceive results beside 1.
    static constexpr int kNoChannel = -1;
    static constexpr int kSendFailed = -2;
    static constexpr int kNoReply = -3;
    static constexpr int kRefused = -4;   // the reply carried an error return code
    static constexpr int kCancelled = -5; // the exchange check asked to stop
    // A busy slave is asked again at most this often, each time after one reply time-out.
    static constexpr int kBusyRepeats = 2;
    // A command whose repetition is harmless is asked again as often when its reply was lost.
    static constexpr int kLostReplyRepeats = kBusyRepeats;

    // Asked before every exchange; false stops the command between two exchanges.
    using ExchangeCheck = std::function<bool()>;

    static constexpr uint32_t kDefaultTimeout = 100;
    // The slave expects this address in DISCONNECT, whatever CONNECT used.
    static constexpr uint16_t kDisconnectStationAddress = 39;
    static constexpr uint32_t kAcceptanceMask = 0x7FF;
    static constexpr uint32_t kMaxUploadSize = 5;
    static constexpr uint32_t kIdBufferSize = 256;

    CCcpMaster(CCanChannel* channel, uint32_t dtoId, uint32_t croId);

    int SendReceive();
    int Connect(uint16_t stationAddress, uint32_t timeout);
    int Disconnect(bool temporary);
    int ExchangeId(char* buffer, uint32_t bufferSize, uint8_t& availability, uint8_t& protection);
    bool SetMta(uint8_t mtaNumber, uint8_t extension, uint32_t address);
    int Upload(uint32_t size, uint8_t* destination);
    int Download(uint32_t size, const uint8_t* source);
    int BuildChecksum(uint32_t blockSize, uint32_t& checksum);
    int ConnectAndIdentify(uint16_t stationAddress, const std::string& expectedName, uint32_t timeout);

    bool IsConnected() const { return m_connected; }
    uint32_t Timeout() const { return m_timeout; }
    uint32_t DtoId() const { return m_dtoId; }
    uint32_t CroId() const { return m_croId; }
    const std::string& MessageText() const { return m_messageText; }
    // The ID text the slave answered to the last EXCHANGE_ID of ConnectAndIdentify.
    const std::string& IdText() const { return m_idText; }
    void SetExchangeCheck(ExchangeCheck check) { m_exchangeCheck = std::move(check); }
    // Why the last command failed when the slave refused it or the check stopped it
    // ("0x33 access denied", "cancelled"); empty otherwise.
    const std::string& Refusal() const { return m_refusal; }
    // The return code the slave refused the last command with; 0 when it did not refuse.
    uint8_t ReturnCode() const { return m_returnCode; }
    bool Cancelled() const { return m_refusal == kCancelledText; }
    // Whether the last command failed because no reply came: the slave may have carried it out.
    bool ReplyLost() const { return m_replyLost; }
    // The counter the next CRO carries.
    uint8_t NextCounter() const { return m_counter; }
    static constexpr const char* kCancelledText = "cancelled";

private:
    void StartCommand(CcpCommand command);
    int Fail(int code, std::string text);
    int Exchange();
    // Reads until a reply echoes the counter just sent or the time-out ends; 1 or kNoReply.
    int AwaitAnswer();
    bool IsAnswer() const;
    // Replies that arrived after their command's time-out would otherwise meet the next command.
    void DrainWaitingReplies();
    int ExchangeIdOnce(char* buffer, uint32_t bufferSize, uint8_t& availability, uint8_t& protection);
    // 1 for a positive reply, 0 for a busy slave, kRefused for an error code.
    int TakeReturnCode();

    CanMessage m_transmit;
    CanMessage m_receive;
    bool m_connected = false;
    bool m_replyLost = false;
    uint8_t m_counter = 0;
    uint32_t m_dtoId = 0;
    uint32_t m_croId = 0;
    uint32_t m_timeout = kDefaultTimeout;
    CCanChannel* m_channel = nullptr;
    std::string m_messageText;
    std::string m_idText;
    std::string m_refusal;
    uint8_t m_returnCode = 0;
    ExchangeCheck m_exchangeCheck;
};

// The meaning of a CCP 2.1 return code ("access denied"); empty for an unknown code.
const char* CcpReturnCodeMeaning(uint8_t code);
