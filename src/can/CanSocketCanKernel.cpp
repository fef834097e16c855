/*
 * Implements the adapter's kernel-facing calls in two ways. The real kernel reads sysfs under
 * /sys/class/net, sets rates through CanNetlink and binds PF_CAN raw sockets. The simulated one
 * reads the same file layout below a folder and connects to a Unix seqpacket socket as the bus.
 * Both share ListCanInterfaces and ReadLinkFiles, which only read the first line of each entry's
 * type, operstate and bitrate files. MakeSocketCanKernel picks which one the driver gets, and
 * every int result is 0 or an errno value.
 */
#include "CanSocketCanKernel.h"

#include "CanNetlink.h"

#include <linux/can.h>
#include <net/if.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

constexpr const char* kSysClassNet = "/sys/class/net";
// An entry counts as a CAN interface only when the first line of its type file equals this text
// exactly.
constexpr const char* kCanType = "280";

// A missing or unreadable file leaves the line empty, so it never matches kCanType and its bit
// rate parses as 0.
std::string FirstLine(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// Truncates the old contents; a file that cannot be opened leaves the stream failed, so this
// returns false.
bool WriteText(const std::filesystem::path& file, const std::string& text)
{
    std::ofstream out(file, std::ios::trunc);
    out << text << '\n';
    return static_cast<bool>(out.flush());
}

class CLinuxSocketCanKernel : public ISocketCanKernel {
public:
    std::vector<std::string> Interfaces() const override { return ListCanInterfaces(kSysClassNet); }

    int ReadLink(const std::string& name, SocketCanLink* link) const override
    {
        // Checking the sysfs files first makes a name that is not a CAN interface fail with ENODEV
        // before any netlink query; the link filled here is then passed on to
        // CanNetlink::ReadLink, whose result is returned.
        if (const int result = ReadLinkFiles(kSysClassNet, name, link); result != 0)
            return result;
        return CanNetlink::ReadLink(name, link);
    }

    int SetBitrate(const std::string& name, uint32_t bitsPerSecond) override
    {
        return CanNetlink::SetBitrate(name, bitsPerSecond);
    }

    std::vector<uint32_t> OfferedBitrates(const std::string& name) const override
    {
        return CanNetlink::OfferedBitrates(name);
    }

    int OpenSocket(const std::string& name, int* fd) override
    {
        // Non-blocking as the interface promises; close-on-exec keeps the descriptor out of child
        // processes.
        const int s = socket(PF_CAN, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, CAN_RAW);
        if (s < 0)
            return errno;
        sockaddr_can address{};
        address.can_family = AF_CAN;
        address.can_ifindex = static_cast<int>(if_nametoindex(name.c_str()));
        // An unknown name gives index 0, and the short-circuit skips bind; the error is taken
        // before close so close cannot change errno.
        if (address.can_ifindex == 0 || bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            const int error = address.can_ifindex == 0 ? ENODEV : errno;
            close(s);
            return error;
        }
        *fd = s;
        return 0;
    }
};

class CSimulatedSocketCanKernel : public ISocketCanKernel {
public:
    explicit CSimulatedSocketCanKernel(std::string folder) : m_folder(std::move(folder)) {}

    std::vector<std::string> Interfaces() const override { return ListCanInterfaces(m_folder); }

    int ReadLink(const std::string& name, SocketCanLink* link) const override
    {
        return ReadLinkFiles(m_folder, name, link);
    }

    int SetBitrate(const std::string& name, uint32_t bitsPerSecond) override
    {
        const std::filesystem::path entry = std::filesystem::path(m_folder) / name;
        struct stat status {};
        // No bitrate file means no such interface in the simulated folder.
        if (stat((entry / "bitrate").c_str(), &status) != 0)
            return ENODEV;
        // The tests run as root, who may write anything: the mode bits carry the privilege.
        if ((status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
            return EPERM;
        const std::vector<uint32_t> offered = OfferedBitrates(name);
        // An empty list accepts any rate; otherwise the rate must be listed, e.g. offered {125000,
        // 500000} with 250000 asked gives EINVAL.
        if (!offered.empty() && std::find(offered.begin(), offered.end(), bitsPerSecond) == offered.end())
            return EINVAL;
        // Writing operstate "up" after the rate makes a later ReadLinkFiles report the interface
        // running at the new rate.
        if (!WriteText(entry / "bitrate", std::to_string(bitsPerSecond)) || !WriteText(entry / "operstate", "up"))
            return EIO;
        return 0;
    }

    std::vector<uint32_t> OfferedBitrates(const std::string& name) const override
    {
        std::vector<uint32_t> rates;
        std::ifstream in(std::filesystem::path(m_folder) / name / "bitrate_const");
        // Reads whitespace-separated numbers until the first non-number or the end; a missing file
        // gives an empty list.
        for (uint32_t rate = 0; in >> rate;)
            rates.push_back(rate);
        return rates;
    }

    int OpenSocket(const std::string& name, int* fd) override
    {
        const std::string bus = (std::filesystem::path(m_folder) / name / "bus").string();
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The path needs one more byte for its terminating NUL, which the memcpy below copies too.
        if (bus.size() >= sizeof address.sun_path)
            return ENAMETOOLONG;
        std::memcpy(address.sun_path, bus.c_str(), bus.size() + 1);
        // SOCK_SEQPACKET keeps packet boundaries, so each read returns exactly one frame.
        const int s = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (s < 0)
            return errno;
        if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            const int error = errno;
            close(s);
            return error;
        }
        *fd = s;
        return 0;
    }

private:
    std::string m_folder;
};

} // namespace

std::vector<std::string> ListCanInterfaces(const std::string& root)
{
    std::vector<std::string> names;
    std::error_code error;
    // With the error_code overload a missing root gives an empty list instead of throwing.
    for (const auto& entry : std::filesystem::directory_iterator(root, error)) {
        if (FirstLine(entry.path() / "type") == kCanType)
            names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

int ReadLinkFiles(const std::string& root, const std::string& name, SocketCanLink* link)
{
    const std::filesystem::path entry = std::filesystem::path(root) / name;
    // An empty name would point at the root folder itself.
    if (name.empty() || FirstLine(entry / "type") != kCanType)
        return ENODEV;
    // A virtual bus that is up reports "unknown".
    const std::string state = FirstLine(entry / "operstate");
    // Any other state, including an empty one from a missing file, counts as down.
    link->up = state == "up" || state == "unknown";
    // strtoul yields 0 for an empty or non-numeric file, matching a link without a rate of its
    // own.
    link->bitsPerSecond = static_cast<uint32_t>(std::strtoul(FirstLine(entry / "bitrate").c_str(), nullptr, 10));
    return 0;
}

std::unique_ptr<ISocketCanKernel> MakeLinuxSocketCanKernel()
{
    return std::make_unique<CLinuxSocketCanKernel>();
}

std::unique_ptr<ISocketCanKernel> MakeSimulatedSocketCanKernel(const std::string& folder)
{
    return std::make_unique<CSimulatedSocketCanKernel>(folder);
}

std::unique_ptr<ISocketCanKernel> MakeSocketCanKernel()
{
    // An empty value counts as unset and selects the real kernel.
    const char* folder = std::getenv("ZELCAN_SOCKETCAN_SIM");
    if (folder != nullptr && *folder != '\0')
        return MakeSimulatedSocketCanKernel(folder);
    return MakeLinuxSocketCanKernel();
}
