#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// What the adapter knows of one CAN network interface before it opens a socket.
struct SocketCanLink {
    bool up = false;
    // 0 when the interface has no bit rate of its own (a virtual bus).
    uint32_t bitsPerSecond = 0;
};

// The few kernel-facing calls of the SocketCAN adapter. Everything after the socket is
// open (reading, writing, polling, filters, error frames) is plain socket code in the adapter.
// Results are 0 or an errno value.
class ISocketCanKernel {
public:
    virtual ~ISocketCanKernel() = default;

    // Names of every CAN interface, up or down, sorted.
    virtual std::vector<std::string> Interfaces() const = 0;
    virtual int ReadLink(const std::string& name, SocketCanLink* link) const = 0;
    // Stops the interface, sets the rate and starts it again; EPERM without the privilege,
    // EINVAL (or ERANGE, EOPNOTSUPP) for a rate the device does not offer.
    virtual int SetBitrate(const std::string& name, uint32_t bitsPerSecond) = 0;
    // The fixed rates a device offers; empty where it takes any rate it can time.
    virtual std::vector<uint32_t> OfferedBitrates(const std::string& name) const = 0;
    // A non-blocking socket bound (or connected) to the interface.
    virtual int OpenSocket(const std::string& name, int* fd) = 0;
};

// The CAN interfaces below a folder laid out like /sys/class/net: entries whose type is 280.
std::vector<std::string> ListCanInterfaces(const std::string& root);
// The operstate and bitrate files of one entry below such a folder; ENODEV when it is no CAN interface.
int ReadLinkFiles(const std::string& root, const std::string& name, SocketCanLink* link);

// The kernel: sysfs, PF_CAN sockets and routing netlink.
std::unique_ptr<ISocketCanKernel> MakeLinuxSocketCanKernel();
// The stand-in below a folder: DIR/<if>/{type,operstate,bitrate} and DIR/<if>/bus, a
// SOCK_SEQPACKET socket carrying one 16-byte struct can_frame per packet. A bitrate file
// without write bits stands for a missing privilege; DIR/<if>/bitrate_const lists fixed rates.
std::unique_ptr<ISocketCanKernel> MakeSimulatedSocketCanKernel(const std::string& folder);
// The stand-in when ZELCAN_SOCKETCAN_SIM names a folder, else the kernel.
std::unique_ptr<ISocketCanKernel> MakeSocketCanKernel();
