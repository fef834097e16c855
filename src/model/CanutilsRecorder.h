#pragma once

#include "LineRecorder.h"

#include <cstdint>
#include <string>

// Records every received frame in the can-utils log format, one line per frame as `candump -L`
// writes it, so that `canplayer -I` replays it: "(1700000000.123456) can0 064#0102030405060708".
// The time is the frame's own stamp to the microsecond; standard identifiers have three hex
// digits, extended ones eight; a remote frame is "R" with its length, an error frame its class
// bits with CAN_ERR_FLAG and eight data bytes.
class CCanutilsRecorder : public CLineRecorder {
public:
    CCanutilsRecorder() : CLineRecorder("frames") {}

    // Creates the file: 1, or -1 with the reason in the text. The interface name is written on
    // every line (blanks become '_', as a log line has no room for them).
    int Open(const std::string& path, const std::string& interfaceName);
    void OnFrame(double, std::span<const LiveValue>) override {}
    void OnRawFrame(double seconds, const CanRxFrame& frame) override;

    // The frames recorded: in the file or on their way to it; after a failure, those the file keeps.
    uint64_t Frames() const { return Lines(); }

private:
    std::string m_interface;
};
