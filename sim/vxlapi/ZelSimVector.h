#pragma once

// The XL stand-in's channel table as tests see it, reached through its extra entry point
// zelsim_vector(). Its ports reach the buses of the one simulated world (zelsim_world()).

#include <cstdint>
#include <vector>

// The widths are those of the driver configuration's channel record.
struct ZelSimXlChannel {
    uint8_t hwType = 21; // CANcaseXL
    uint8_t hwIndex = 0;
    uint8_t hwChannel = 0;
    uint16_t transceiverType = 0x0101;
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
    // The bit rate the port's channel was set to; 0 for a port that is not open or never set one.
    virtual uint32_t PortBitrate(int port) const = 0;
    virtual int OpenDriverCount() const = 0;

    // Raw records, so that tests can check the layouts byte by byte. A driver configuration
    // image is what xlGetDriverConfig writes from now on instead of the channel table (the rest
    // of the record zero); an event image is what the next xlReceive of any port hands out,
    // before the bus's frames. Reset forgets both.
    virtual void SetDriverConfigImage(const std::vector<uint8_t>& bytes) = 0;
    virtual void QueueEventImage(const std::vector<uint8_t>& bytes) = 0;
    // The bytes of the last event that xlCanTransmit was given.
    virtual std::vector<uint8_t> LastTransmitted() const = 0;

protected:
    ~ZelSimVector() = default;
};

extern "C" {
using ZelSimVectorEntry = ZelSimVector* (*)();
}
constexpr const char* kZelSimVectorEntryName = "zelsim_vector";
