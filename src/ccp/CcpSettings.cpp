#include "CcpSettings.h"

#include "CRCTools.h"

void CCcpSettings::SetDefaults()
{
    m_stationAddress = kDefaultStationAddress;
    m_dtoId = kDefaultDtoId;
    m_croId = kDefaultCroId;
}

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

uint16_t CCcpSettings::Checksum(uint16_t start) const
{
    ByteImage<10> values;
    values.Set<uint16_t>(0, m_stationAddress);
    values.Set<uint32_t>(2, m_dtoId);
    values.Set<uint32_t>(6, m_croId);
    return Crc16Continue(values.Data(), values.Size(), start);
}
