#pragma once

#include "CanChannel.h"
#include "ErrorText.h"

#include <cstdint>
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
// one reply frame (DTO), synchronously on the caller's thread. It neither
// retries nor interprets the slave's return codes.
class CCcpMaster : public CErrorText {
public:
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

private:
    void StartCommand(CcpCommand command);
    int Fail(int code, std::string text);

    CanMessage m_transmit;
    CanMessage m_receive;
    bool m_connected = false;
    uint32_t m_dtoId = 0;
    uint32_t m_croId = 0;
    uint32_t m_timeout = kDefaultTimeout;
    CCanChannel* m_channel = nullptr;
    std::string m_messageText;
};
