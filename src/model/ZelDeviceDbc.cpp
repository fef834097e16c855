/*
 * Writes the device's DBC file after recalculating it, so the exported figures are current. On
 * failure, the writer's failure text is passed back.
 */
#include "CanDbcFile.h"
#include "ZelDevice.h"

int CZelDevice::ExportDbc(const std::string& path, uint16_t stationAddress, std::string* reason)
{
    Recalculate();
    CDbcFile writer(stationAddress);
    if (writer.Write(path, this) >= 0)
        return 0;
    if (reason != nullptr)
        *reason = writer.Failure();
    return -1;
}
