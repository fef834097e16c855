#include "CanutilsRecorder.h"

#include <algorithm>
#include <cstdio>

namespace {

// The Linux CAN stack's flag of an error frame's identifier, as candump prints it.
constexpr uint32_t kErrorFrameFlag = 0x20000000;

} // namespace

int CCanutilsRecorder::Open(const std::string& path, const std::string& interfaceName)
{
    m_interface = interfaceName.empty() ? std::string("can") : interfaceName;
    std::replace_if(m_interface.begin(), m_interface.end(), [](char c) { return c == ' ' || c == '\t'; }, '_');
    return Create(path, {});
}

void CCanutilsRecorder::OnRawFrame(double seconds, const CanRxFrame& frame)
{
    if (!IsOpen())
        return;
    // The first frame starts the recording's flush clock; the stamp is the frame's own.
    SinceStart(seconds);
    // Whole microseconds, cut as the kernel cuts its stamps for candump.
    const uint64_t stamp = frame.time / 1000u;
    const auto id = static_cast<uint32_t>(frame.id);
    const uint32_t dlc = std::min<uint32_t>(frame.dlc, 8);
    std::string& pending = Pending();
    char text[32];
    int length = std::snprintf(text, sizeof text, "(%llu.%06llu) ", static_cast<unsigned long long>(stamp / 1000000u),
                               static_cast<unsigned long long>(stamp % 1000000u));
    pending.append(text, static_cast<std::size_t>(length));
    pending += m_interface;
    if ((frame.flags & kCanFrameError) != 0)
        length = std::snprintf(text, sizeof text, " %08X#", static_cast<unsigned>(id | kErrorFrameFlag));
    else
        length = std::snprintf(text, sizeof text, (frame.flags & kCanFrameExtended) != 0 ? " %08X#" : " %03X#",
                               static_cast<unsigned>(id));
    pending.append(text, static_cast<std::size_t>(length));
    if ((frame.flags & (kCanFrameRemote | kCanFrameError)) == kCanFrameRemote) {
        pending += 'R';
        if (dlc > 0)
            pending += static_cast<char>('0' + dlc);
    } else {
        for (uint32_t b = 0; b < dlc; ++b) {
            length = std::snprintf(text, sizeof text, "%02X", frame.data[b]);
            pending.append(text, static_cast<std::size_t>(length));
        }
    }
    pending += '\n';
    Added(seconds, 1);
}
