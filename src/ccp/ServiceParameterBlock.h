/*
 * Names the byte offsets of the fields inside the 78-byte service block it holds as its byte
 * image.
 */
#pragma once

#include "ByteImage.h"

// The module's 78-byte service parameter block (versions, serial number, own CCP values, ports).
class ServiceParameterBlock : public ByteImage<78> {
public:
    enum Offset : std::size_t {
        FirmwareVersion = 0,
        HardwareVersion = 2,
        SerialNumber = 8,
        ProgrammingDate = 12,
        CcpAddress = 16,
        DtoId = 18,
        CroId = 22,
        DeviceType = 38,
        PortCanAddress = 58,
        PortABitAddress = 62,
        PortBBitAddress = 63,
        PortAMaskOn = 64,
        PortBMaskOn = 65,
        PortAEnable = 66,
        PortBEnable = 67,
        PortADefault = 68,
        PortBDefault = 69,
    };
    // DeviceType's text runs from offset 38 through 57, ending just before PortCanAddress at 58.
    static constexpr std::size_t kDeviceTypeWidth = 20;
};
