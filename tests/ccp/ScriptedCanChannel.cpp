/*
 * Gives tests a scripted CAN channel and frame hex helpers. Write records each outgoing frame, and
 * ReadSpecific answers from queued replies; when none is queued, it gives a positive acknowledge
 * that copies the counter byte of the last written frame into byte 2. Reads with time-out 0 draw
 * only from the waiting queue, so frames queued with QueueWaiting reach drains and never ordinary
 * reads.
 */
#include "ScriptedCanChannel.h"

#include <cstdio>
#include <cstring>
#include <sstream>

std::string HexText(const uint8_t* bytes, std::size_t count)
{
    std::string text;
    char hex[4];
    for (std::size_t i = 0; i < count; ++i) {
        // Four chars fit both formats: two digits, or a space and two digits, plus the terminator;
        // {0x07, 0x00} gives "07 00".
        std::snprintf(hex, sizeof hex, i == 0 ? "%02X" : " %02X", bytes[i]);
        text += hex;
    }
    return text;
}

std::array<uint8_t, 8> FrameFromHex(const std::string& hex)
{
    std::array<uint8_t, 8> frame{};
    std::istringstream in(hex);
    unsigned value = 0;
    // Reads up to eight whitespace-separated hex tokens and stops at the first one that does not
    // parse; bytes not read stay 0, and a token above FF keeps only its low byte.
    for (std::size_t i = 0; i < frame.size() && (in >> std::hex >> value); ++i)
        frame[i] = static_cast<uint8_t>(value);
    return frame;
}

int CScriptedCanChannel::Write(uint32_t id, const uint8_t* data, uint8_t dlc, uint8_t flags, uint32_t)
{
    if (writeResult != 0) {
        Append("bus off");
        return writeResult;
    }
    Written frame{id, dlc, flags, {}};
    // Copies eight bytes whatever dlc says, so data must point at a full frame.
    std::memcpy(frame.data.data(), data, 8);
    written.push_back(frame);
    return 0;
}

std::string CommandHex(const uint8_t* bytes)
{
    std::string text = HexText(bytes, 8);
    // Characters 3 and 4 hold byte 1, the counter, in "07 00 01 ...", so the text becomes "07 --
    // 01 ...".
    text.replace(3, 2, "--");
    return text;
}

int CScriptedCanChannel::ReadSpecific(uint32_t id, uint32_t timeoutMs, CanMessage* out)
{
    std::deque<Reply>& queue = timeoutMs == 0 ? waiting : replies;
    if (timeoutMs == 0) {
        ++drainReads;
        if (queue.empty()) {
            Append("no frame waiting");
            return -1;
        }
    } else {
        readIds.push_back(id);
        timeouts.push_back(timeoutMs);
    }
    // A default Reply is FF 00 00 ... with the counter echo on, so an empty reply queue gives an
    // acknowledge; after writing 07 05 ..., the answer is FF 00 05 ....
    Reply reply;
    if (!queue.empty()) {
        reply = queue.front();
        queue.pop_front();
    }
    if (reply.result != 0) {
        Append("no frame");
        return reply.result;
    }
    if (reply.echoesCounter && !written.empty())
        reply.data[2] = written.back().data[1];
    out->dlc = 8;
    std::memcpy(out->data, reply.data.data(), 8);
    return 0;
}

int CScriptedCanChannel::SetAcceptance(uint32_t code, uint32_t mask)
{
    ++acceptanceCalls;
    acceptanceCode = code;
    acceptanceMask = mask;
    return 0;
}

int CScriptedCanChannel::ResetAcceptance()
{
    ++resetCalls;
    return 0;
}

void CScriptedCanChannel::QueueAcks(int count)
{
    for (int i = 0; i < count; ++i)
        replies.push_back({});
}
