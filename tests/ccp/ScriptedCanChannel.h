#pragma once

#include "CanChannel.h"

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

// "07 00 01 00 27 00 00 00": frames in tests read like the wire.
std::string HexText(const uint8_t* bytes, std::size_t count);
std::array<uint8_t, 8> FrameFromHex(const std::string& hex);
// A command frame's 8 bytes as hex text; its counter byte, which rolls with every command,
// reads "--" ("07 -- 01 00 27 00 00 00").
std::string CommandHex(const uint8_t* bytes);

// A channel that records every frame written and answers each with the next queued
// reply; with nothing queued it answers a positive acknowledge (FF 00 cc ...). Like a slave,
// a reply echoes the counter of the last command in its byte 2, unless it is queued as stale.
// A read that does not wait (time-out 0) finds only the replies queued as waiting.
class CScriptedCanChannel : public CCanChannel {
public:
    struct Reply {
        int result = 0;
        std::array<uint8_t, 8> data{0xFF};
        bool echoesCounter = true;
    };

    int Write(uint32_t id, const uint8_t* data, uint8_t dlc, uint8_t flags, uint32_t waitMs) override;
    int ReadSpecific(uint32_t id, uint32_t timeoutMs, CanMessage* out) override;
    int SetAcceptance(uint32_t code, uint32_t mask) override;
    int ResetAcceptance() override;

    void QueueReply(const std::string& hex) { replies.push_back({0, FrameFromHex(hex)}); }
    void QueueTimeout() { replies.push_back({-1, {}}); }
    void QueueAcks(int count);
    // A reply to an earlier command: taken as it is, without the current counter.
    void QueueStale(const std::string& hex) { replies.push_back({0, FrameFromHex(hex), false}); }
    // A reply already on the bus before the next command goes out.
    void QueueWaiting(const std::string& hex) { waiting.push_back({0, FrameFromHex(hex), false}); }
    // The data bytes of written frame i as CommandHex text.
    std::string Sent(std::size_t i) const { return CommandHex(written.at(i).data.data()); }
    uint8_t Counter(std::size_t i) const { return written.at(i).data[1]; }

    struct Written {
        uint32_t id;
        uint8_t dlc;
        uint8_t flags;
        std::array<uint8_t, 8> data;
    };
    std::vector<Written> written;
    std::deque<Reply> replies;
    std::deque<Reply> waiting;
    int drainReads = 0;
    std::vector<uint32_t> readIds;
    std::vector<uint32_t> timeouts;
    int writeResult = 0;
    int acceptanceCalls = 0;
    int resetCalls = 0;
    uint32_t acceptanceCode = 0;
    uint32_t acceptanceMask = 0;
};
