#pragma once

#include "ErrorText.h"
#include "ServiceParameterBlock.h"

#include <cstdint>
#include <string>
#include <vector>

// The CCP connection values of the open configuration and the copy of the module's service block.
class CCcpSettings : public CErrorText {
public:
    static constexpr uint16_t kDefaultStationAddress = 100;
    static constexpr uint32_t kDefaultDtoId = 2017;
    static constexpr uint32_t kDefaultCroId = 1639;

    // The defaults count as unchanged: a program that loaded nothing has nothing to save.
    CCcpSettings()
    {
        Reset();
        StoreChecksum();
    }

    uint16_t GetStationAddress() const { return m_stationAddress; }
    uint32_t GetDtoId() const { return m_dtoId; }
    uint32_t GetCroId() const { return m_croId; }
    void SetStationAddress(uint16_t address) { m_stationAddress = address; }
    void SetDtoId(uint32_t id) { m_dtoId = id; }
    void SetCroId(uint32_t id) { m_croId = id; }

    void SetDefaults();
    void Reset();

    // CRC-16 over station address, DTO and CRO (10 bytes, little-endian); continues from start.
    uint16_t Checksum(uint16_t start = 0xFFFF) const;
    void StoreChecksum() { m_savedChecksum = Checksum(); }
    bool IsChanged() const { return Checksum() != m_savedChecksum; }

    ServiceParameterBlock& ServiceBlock() { return m_serviceBlock; }
    const ServiceParameterBlock& ServiceBlock() const { return m_serviceBlock; }
    // The module's own CCP address, as the copy of its service block holds it (the DBC names).
    uint16_t ModuleStationAddress() const { return m_serviceBlock.Get<uint16_t>(ServiceParameterBlock::CcpAddress); }

private:
    ServiceParameterBlock m_serviceBlock;
    uint16_t m_stationAddress = 0;
    uint32_t m_dtoId = 0;
    uint32_t m_croId = 0;
    uint16_t m_savedChecksum = 0;
};

// The lines of the main view's "ZEL Hardware Info": the module's service block copy.
std::vector<std::string> HardwareInfoLines(const ServiceParameterBlock& block);
// The lines of "ZEL Connect Info": the connection values of the configuration.
std::vector<std::string> ConnectInfoLines(const CCcpSettings& settings);
