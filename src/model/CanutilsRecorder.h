#pragma once

#include "LineRecorder.h"

#include <cstdint>
#include <string>

// Records every received frame in the can-utils log format, one line per frame as `candump -l`
// writes it: "(1700000000.123456) can0 064#0102030405060708". Standard identifiers have three
// hex digits, others eight. The time is the wall-clock time of the start plus the frame's own
// time since the first recorded frame, so the gaps between frames are the driver's.
class CCanutilsRecorder : public CLineRecorder {
public:
    CCanutilsRecorder() : CLineRecorder("frames") {}

    // Creates the file: 1, or -1 with the reason in the text. The interface name is written on
    // every line (blanks become '_', as a log line has no room for them); startEpochSeconds is
    // the wall-clock time (seconds since 1970) of the first frame.
    int Open(const std::string& path, const std::string& interfaceName, double startEpochSeconds);
    void OnFrame(double, std::span<const LiveValue>) override {}
    void OnRawFrame(double seconds, const CanRxFrame& frame) override;

    // The frames recorded: in the file or on their way to it; after a failure, those the file keeps.
    uint64_t Frames() const { return Lines(); }

private:
    std::string m_interface;
    int64_t m_startMicroseconds = 0;
};

// The wall-clock time now, in seconds since 1970.
double EpochSecondsNow();
