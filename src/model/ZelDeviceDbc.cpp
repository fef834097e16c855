#include "CanDbcFile.h"
#include "ZelDevice.h"

int CZelDevice::ExportDbc(const std::string& path)
{
    Recalculate();
    CDbcFile writer;
    return writer.Write(path, this) < 0 ? -1 : 0;
}
