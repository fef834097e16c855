#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SocketCanLink;

// The link side of a CAN interface through the kernel's routing netlink (libnl-route-3): quiet,
// and every failure is the kernel's own errno value, so callers can tell a missing privilege
// from a busy device or a bit rate the device does not offer. Results are 0 or an errno value.
namespace CanNetlink {

int ReadLink(const std::string& name, SocketCanLink* link);
// A CAN device is stopped, set and started again (it takes no new rate while up); on a failure
// it is left as it was. A link without bit timing (vcan) is only started.
int SetBitrate(const std::string& name, uint32_t bitsPerSecond);
// The fixed rates a device offers (serial-line adapters); empty where it calculates its timing.
std::vector<uint32_t> OfferedBitrates(const std::string& name);

} // namespace CanNetlink
