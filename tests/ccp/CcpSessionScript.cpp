/*
 * Queues a scripted module's replies in the order the session consumes them, and reads back as hex
 * text the frames the session wrote.
 */
#include "CcpSessionScript.h"

#include <algorithm>

namespace CcpScript {

void Identify(CScriptedCanChannel& channel, const std::string& id)
{
    channel.QueueAcks(1);
    const uint8_t length = static_cast<uint8_t>(id.size());
    channel.QueueReply("FF 00 00 " + HexText(&length, 1));
    UploadData(channel, std::vector<uint8_t>(id.begin(), id.end()));
}

void UploadData(CScriptedCanChannel& channel, const std::vector<uint8_t>& bytes)
{
    // Five bytes per reply, the last one shorter: 7 bytes give replies of 5 and 2.
    for (std::size_t at = 0; at < bytes.size(); at += 5) {
        const std::size_t n = std::min<std::size_t>(5, bytes.size() - at);
        channel.QueueReply("FF 00 00 " + HexText(&bytes[at], n));
    }
}

void Checksum(CScriptedCanChannel& channel, uint16_t checksum)
{
    // The leading 2 is the checksum size; 0x1234 goes as 02 34 12.
    const uint8_t bytes[3] = {2, static_cast<uint8_t>(checksum), static_cast<uint8_t>(checksum >> 8)};
    channel.QueueReply("FF 00 00 " + HexText(bytes, 3));
}

int DownloadFrames(std::size_t size)
{
    // Rounds up: 83 bytes give 13 + 1 = 14 frames.
    return static_cast<int>(size / 6 + (size % 6 != 0 ? 1 : 0));
}

std::vector<std::string> SentFrom(const CScriptedCanChannel& channel, std::size_t first)
{
    std::vector<std::string> frames;
    for (std::size_t i = first; i < channel.written.size(); ++i)
        frames.push_back(channel.Sent(i));
    return frames;
}

} // namespace CcpScript
