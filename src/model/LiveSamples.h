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

// Turns the frames' time stamps (nanoseconds since 1970, 64 bits: no pause makes them wrap)
// into seconds since the first frame. A stamp behind the last one (the wall clock set back) is
// taken as no time passed, so the time never runs backwards.
class CFrameClock {
public:
    void Reset() { m_started = false; }
    double Seconds(uint64_t stampNs);

private:
    bool m_started = false;
    uint64_t m_last = 0;
    uint64_t m_elapsedNs = 0;
};
