/*
 * Keeps the CCP connection values of the configuration beside a copy of the module's service
 * block, and tells whether those values changed by comparing a CRC-16 over them with the one
 * stored last. It also formats the text lines of the hardware and connection views, sharing the
 * three identity lines between them.
 */
#include "CcpSettings.h"

#include "CRCTools.h"
#include "TextFormat.h"

void CCcpSettings::SetDefaults()
{
    m_stationAddress = kDefaultStationAddress;
    m_dtoId = kDefaultDtoId;
    m_croId = kDefaultCroId;
}

// Clears the service block copy and writes the default address and identifiers both into it and,
// through SetDefaults, into the members; the members are zeroed first.
void CCcpSettings::Reset()
{
    m_serviceBlock.Clear();
    m_stationAddress = 0;
    m_dtoId = 0;
    m_croId = 0;
    m_serviceBlock.Set<uint16_t>(ServiceParameterBlock::CcpAddress, kDefaultStationAddress);
    m_serviceBlock.Set<uint32_t>(ServiceParameterBlock::DtoId, kDefaultDtoId);
    m_serviceBlock.Set<uint32_t>(ServiceParameterBlock::CroId, kDefaultCroId);
    SetDefaults();
}

// Packs the address at offset 0, the DTO at 2 and the CRO at 6 into 10 bytes, then continues the
// CRC from start.
uint16_t CCcpSettings::Checksum(uint16_t start) const
{
    ByteImage<10> values;
    values.Set<uint16_t>(0, m_stationAddress);
    values.Set<uint32_t>(2, m_dtoId);
    values.Set<uint32_t>(6, m_croId);
    return Crc16Continue(values.Data(), values.Size(), start);
}

namespace {

std::vector<std::string> CcpIdentityLines(unsigned address, uint32_t cro, uint32_t dto)
{
    return {
        Format("CCP Adress = %u (Hex 0x%X)", address, address),
        Format("CCP CRO-ID = %u (Hex 0x%X)", cro, cro),
        Format("CCP DTO-ID = %u (Hex 0x%X)", dto, dto),
    };
}

} // namespace

// Version words print as high byte, dot, low byte: 0x0102 gives 1.2. The date word holds the day
// in its low byte, the month in the next one and the year in the upper 16 bits.
std::vector<std::string> HardwareInfoLines(const ServiceParameterBlock& block)
{
    using B = ServiceParameterBlock;
    // Widens a single byte to unsigned so it matches the %u formats.
    const auto u8 = [&block](std::size_t offset) { return static_cast<unsigned>(block.Get<uint8_t>(offset)); };
    const uint32_t port = block.Get<uint32_t>(B::PortCanAddress);
    const unsigned firmware = block.Get<uint16_t>(B::FirmwareVersion);
    const unsigned hardware = block.Get<uint16_t>(B::HardwareVersion);
    const uint32_t date = block.Get<uint32_t>(B::ProgrammingDate);
    std::vector<std::string> lines = CcpIdentityLines(block.Get<uint16_t>(B::CcpAddress), block.Get<uint32_t>(B::CroId),
                                                      block.Get<uint32_t>(B::DtoId));
    lines.insert(lines.end(), {
        Format("Serial Number = %u", block.Get<uint32_t>(B::SerialNumber)),
        Format("Firmware Version = %u.%u", firmware >> 8, firmware & 0xFF),
        Format("Hardware Version =  %u.%u", hardware >> 8, hardware & 0xFF),
        "Device Type = " + block.GetText(B::DeviceType, B::kDeviceTypeWidth),
        Format("Port CAN ID = %u (Hex 0x%X)", port, port),
        Format("PortA - Bitadress=%u Enable=%u", u8(B::PortABitAddress), u8(B::PortAEnable)),
        Format("PortA - MaskOn=%u Default=%u", u8(B::PortAMaskOn), u8(B::PortADefault)),
        Format("PortB - Bitadress=%u Enable=%u", u8(B::PortBBitAddress), u8(B::PortBEnable)),
        Format("PortB - MaskOn=%u Default=%u", u8(B::PortBMaskOn), u8(B::PortBDefault)),
        Format("Eeprom Date=%02u.%02u.%04u", date & 0xFF, (date >> 8) & 0xFF, date >> 16),
    });
    return lines;
}

// Uses the configuration's values rather than the service block copy, in the same three-line form
// as the hardware view.
std::vector<std::string> ConnectInfoLines(const CCcpSettings& settings)
{
    return CcpIdentityLines(settings.GetStationAddress(), settings.GetCroId(), settings.GetDtoId());
}
