#pragma once

#include "CanChannel.h"

#include <cstdint>
#include <span>
#include <vector>

// One decoded value of a received frame: the signal's 1-based number in its device's list and
// its physical value.
struct LiveValue {
    uint32_t signal = 0;
    double value = 0.0;
};

// Receives every decoded frame of the live path: its time in seconds on the device's frame
// clock and the values of the signals it carries.
class ILiveFrameSink {
public:
    virtual ~ILiveFrameSink() = default;
    virtual void OnFrame(double seconds, std::span<const LiveValue> values) = 0;
    // Every frame read from the channel, whether it carries a signal or not; most sinks only
    // want the decoded values.
    virtual void OnRawFrame(double /*seconds*/, const CanRxFrame& /*frame*/) {}
};

// Hands every frame on to several sinks (the plot's store, a recording, statistics).
class CLiveFanOut : public ILiveFrameSink {
public:
    void Add(ILiveFrameSink* sink);
    void Remove(ILiveFrameSink* sink);
    void OnFrame(double seconds, std::span<const LiveValue> values) override;
    void OnRawFrame(double seconds, const CanRxFrame& frame) override;

private:
    std::vector<ILiveFrameSink*> m_sinks;
};

// Turns the driver's 32-bit frame time stamps into seconds since the first frame. The stamps
// wrap around (a nanosecond stamp every 4.3 s); a stamp behind the last one is taken as no
// time passed, so the time never runs backwards.
class CFrameClock {
public:
    void Reset() { m_started = false; }
    double Seconds(uint32_t stamp, uint32_t ticksPerSecond);

private:
    bool m_started = false;
    uint32_t m_last = 0;
    uint64_t m_ticks = 0;
};
