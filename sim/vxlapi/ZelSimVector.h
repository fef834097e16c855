#pragma once

// The XL stand-in's channel table as tests see it, reached through its extra entry point
// zelsim_vector(). Its ports reach the buses of the one simulated world (zelsim_world()).

#include <cstdint>
#include <vector>

struct ZelSimXlChannel {
    uint32_t hwType = 21; // CANcaseXL
    uint32_t hwIndex = 0;
    uint32_t hwChannel = 0;
    uint32_t transceiverType = 0x0101;
    uint32_t serialNumber = 40001;
    int bus = 0; // world channel reached through this channel; -1 for none
};

class ZelSimVector {
public:
    // Three channels, the second without transceiver; the first on bus 0 (the demo module's),
    // the third on bus 1. Closes every port of the stand-in.
    virtual void Reset() = 0;
    // The driver configuration reports all of them, however many.
    virtual void SetChannels(const std::vector<ZelSimXlChannel>& channels) = 0;
    virtual std::vector<ZelSimXlChannel> Channels() const = 0;
    virtual int OpenPortCount() const = 0;
    virtual int OpenDriverCount() const = 0;

protected:
    ~ZelSimVector() = default;
};

extern "C" {
using ZelSimVectorEntry = ZelSimVector* (*)();
}
constexpr const char* kZelSimVectorEntryName = "zelsim_vector";
