#include "CanutilsRecorder.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

int CCanutilsRecorder::Open(const std::string& path, const std::string& interfaceName, double startEpochSeconds)
{
    m_interface = interfaceName.empty() ? std::string("can") : interfaceName;
    std::replace_if(m_interface.begin(), m_interface.end(), [](char c) { return c == ' ' || c == '\t'; }, '_');
    m_startMicroseconds = std::llround(startEpochSeconds * 1e6);
    return Create(path, {});
}

void CCanutilsRecorder::OnRawFrame(double seconds, const CanRxFrame& frame)
{
    if (!IsOpen())
        return;
    // Whole microseconds keep the stamp exact however long the recording runs.
    const int64_t stamp = m_startMicroseconds + std::llround(SinceStart(seconds) * 1e6);
    const auto id = static_cast<uint32_t>(frame.id);
    const uint32_t dlc = std::min<uint32_t>(frame.dlc, 8);
    std::string& pending = Pending();
    char text[32];
    int length = std::snprintf(text, sizeof text, "(%lld.%06lld) ", static_cast<long long>(stamp / 1000000),
                               static_cast<long long>(stamp % 1000000));
    pending.append(text, static_cast<std::size_t>(length));
    pending += m_interface;
    length = std::snprintf(text, sizeof text, id <= 0x7FF ? " %03X#" : " %08X#", static_cast<unsigned>(id));
    pending.append(text, static_cast<std::size_t>(length));
    for (uint32_t b = 0; b < dlc; ++b) {
        length = std::snprintf(text, sizeof text, "%02X", frame.data[b]);
        pending.append(text, static_cast<std::size_t>(length));
    }
    pending += '\n';
    Added(seconds, 1);
}

double EpochSecondsNow()
{
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}
