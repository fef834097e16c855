/*
 * Connects channel m_channel of the simulated world to outside CAN users in one of two ways.
 * Create makes a folder of interface files and a listening Unix seqpacket socket named bus, where
 * each connection becomes a client; CreateOnInterface binds a raw CAN socket to a real interface
 * and makes it the only client. Each client owns a world port opened active. Serve polls, accepts,
 * passes every frame read to CSimWorld::Transmit, then Forward writes the frames the world queued
 * for each port back out. m_mutex guards m_clients across Serve, SendErrorFrame and
 * CreateOnInterface; StartThread repeats Serve until the destructor sets m_stop.
 */
#include "SimBusServer.h"

#include <linux/can.h>
#include <linux/can/error.h>
#include <net/if.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

// The module's measurement frames fall due in between, so the bus is looked at this often.
constexpr int kPumpMs = 1;
// How many pending connections the kernel holds before Accept takes them.
constexpr int kBacklog = 8;
// What a client's socket holds: a whole 100 ms tick of a busy 1 Mbit/s bus, as the adapter asks
// the kernel for (a packet costs about 1 KiB of buffer).
constexpr int kClientBufferBytes = 2000 * 1024;
constexpr int kMaxFramesPerPass = 256;

// False when the file could not be opened or written; a newline follows each value.
bool WriteText(const std::filesystem::path& file, const std::string& text)
{
    std::ofstream out(file, std::ios::trunc);
    out << text << '\n';
    return static_cast<bool>(out.flush());
}

} // namespace

CSimBusServer::CSimBusServer(std::string folder, std::string interfaceName, int channel)
    : m_folder(std::move(folder)), m_interface(std::move(interfaceName)), m_channel(channel)
{
}

CSimBusServer::~CSimBusServer()
{
    // The thread is stopped and joined before clients are dropped, so no Serve pass touches them
    // meanwhile.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    for (Client& client : m_clients)
        Drop(client);
    // Only Create opens a listener, so only in that mode is the interface folder removed; errors
    // are ignored.
    if (m_listener >= 0) {
        close(m_listener);
        std::error_code ignored;
        std::filesystem::remove_all(std::filesystem::path(m_folder) / m_interface, ignored);
    }
}

std::string CSimBusServer::Create(uint32_t bitsPerSecond)
{
    const std::filesystem::path entry = std::filesystem::path(m_folder) / m_interface;
    std::error_code error;
    std::filesystem::create_directories(entry, error);
    if (error)
        return "cannot create " + entry.string() + ": " + error.message();
    if (!WriteText(entry / "type", "280") || !WriteText(entry / "operstate", "up") ||
        !WriteText(entry / "bitrate", std::to_string(bitsPerSecond)))
        return "cannot write the interface files below " + entry.string();
    const std::string bus = (entry / "bus").string();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path also needs room for the terminating zero, hence >=.
    if (bus.size() >= sizeof address.sun_path)
        return "the socket path is too long: " + bus;
    std::memcpy(address.sun_path, bus.c_str(), bus.size() + 1);
    // A socket file left from an earlier run would make bind fail, so it goes first; when none
    // exists this only sets error, which is not checked.
    std::filesystem::remove(bus, error);
    // Non-blocking, so Accept's loop stops once no connection is pending.
    m_listener = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_listener < 0 || bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(m_listener, kBacklog) != 0)
        return "cannot listen on " + bus + ": " + std::strerror(errno);
    return {};
}

std::string CSimBusServer::CreateOnInterface()
{
    const int fd = socket(PF_CAN, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, CAN_RAW);
    if (fd < 0)
        return std::string("cannot open a CAN socket: ") + std::strerror(errno);
    sockaddr_can address{};
    address.can_family = AF_CAN;
    address.can_ifindex = static_cast<int>(if_nametoindex(m_interface.c_str()));
    // if_nametoindex gives 0 for an unknown name; that case is reported as ENODEV because errno
    // from bind would not apply.
    if (address.can_ifindex == 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        const int error = address.can_ifindex == 0 ? ENODEV : errno;
        close(fd);
        return "cannot use the CAN interface " + m_interface + ": " + std::strerror(error);
    }
    // Locked because a running Serve thread may touch m_clients.
    std::lock_guard lock(m_mutex);
    AddClient(fd);
    return {};
}

void CSimBusServer::StartThread()
{
    m_thread = std::thread([this] {
        while (!m_stop)
            Serve(kPumpMs);
    });
}

void CSimBusServer::Serve(int timeoutMs)
{
    std::vector<pollfd> waiting{{m_listener, POLLIN, 0}};
    for (const Client& client : m_clients)
        waiting.push_back({client.fd, POLLIN, 0});
    // poll ignores a negative m_listener (interface mode). With clients the wait is capped at
    // kPumpMs, so timed module frames go out about every millisecond; with none, the full timeout
    // is waited.
    poll(waiting.data(), waiting.size(), m_clients.empty() ? timeoutMs : std::min(timeoutMs, kPumpMs));

    std::lock_guard lock(m_mutex);
    if ((waiting[0].revents & POLLIN) != 0)
        Accept();
    for (std::size_t i = 1; i < waiting.size(); ++i) {
        // Entry i of waiting is client i-1; Accept only appends, and Drop only marks fd -1, so
        // indexes stay aligned until erase_if removes dropped clients.
        if (waiting[i].revents != 0 && !ReadClient(m_clients[i - 1]))
            Drop(m_clients[i - 1]);
    }
    std::erase_if(m_clients, [](const Client& client) { return client.fd < 0; });
    // Forward runs on every pass, even after a timeout, because module frames fall due by the
    // clock.
    Forward();
}

void CSimBusServer::Accept()
{
    for (;;) {
        const int fd = accept4(m_listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return;
        AddClient(fd);
    }
}

void CSimBusServer::AddClient(int fd)
{
    // SO_SNDBUFFORCE goes past the kernel's limit but needs privilege; otherwise SO_SNDBUF asks
    // for the same size within the limit.
    if (setsockopt(fd, SOL_SOCKET, SO_SNDBUFFORCE, &kClientBufferBytes, sizeof kClientBufferBytes) != 0)
        setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &kClientBufferBytes, sizeof kClientBufferBytes);
    CSimWorld& world = CSimWorld::Instance();
    const int port = world.OpenPort(m_channel);
    // Active at once, so the client sees only frames due from now on.
    world.SetPortActive(port, true);
    m_clients.push_back({fd, port});
}

bool CSimBusServer::ReadClient(const Client& client)
{
    CSimWorld& world = CSimWorld::Instance();
    for (;;) {
        can_frame frame{};
        // Loops until the socket is drained; each recv reads one packet.
        const ssize_t size = recv(client.fd, &frame, sizeof frame, MSG_DONTWAIT);
        // A real interface taken down comes back with "ip link set up"; only a deleted one is gone.
        if (size < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK || errno == ENETDOWN;
        // Zero bytes means the peer closed, so the caller drops the client.
        if (size == 0)
            return false;
        // Only whole frames are frames; error frames come from controllers, never from nodes.
        if (size != static_cast<ssize_t>(sizeof frame) || (frame.can_id & CAN_ERR_FLAG) != 0 || frame.len > 8)
            continue;
        ZelSimFrame simFrame;
        simFrame.id = frame.can_id;
        simFrame.dlc = frame.len;
        std::memcpy(simFrame.data, frame.data, sizeof simFrame.data);
        // Sent through the client's own port, so other clients and the modules get it but the
        // sender does not.
        world.Transmit(client.port, simFrame);
    }
}

void CSimBusServer::Forward()
{
    CSimWorld& world = CSimWorld::Instance();
    for (Client& client : m_clients) {
        // The module makes its measurement frames by the clock: on a machine slower than that,
        // an unbounded loop would never come back to read the tool's commands.
        SimReceived received;
        // At most kMaxFramesPerPass frames per client per pass; the rest stay queued for the next
        // pass.
        for (int sent = 0; sent < kMaxFramesPerPass && world.Receive(client.port, &received); ++sent) {
            // A client that does not read loses frames, as a CAN_RAW socket with a full receive
            // buffer does; the kernel counts them (a real interface's controller tells its own).
            if (!SendFrame(client, received.frame.id, received.frame.dlc, received.frame.data) && m_listener >= 0)
                ++client.dropped;
        }
    }
}

bool CSimBusServer::SendFrame(const Client& client, uint32_t canId, uint8_t dlc, const uint8_t* data) const
{
    can_frame frame{};
    frame.can_id = canId;
    // len is capped at CAN_MAX_DLEN, and all eight data bytes are copied, so data must hold that
    // many.
    frame.len = std::min<uint8_t>(dlc, CAN_MAX_DLEN);
    std::memcpy(frame.data, data, CAN_MAX_DLEN);
    // Folder clients get the frame followed by the client's dropped count; a real interface gets
    // the bare can_frame.
    uint8_t packet[sizeof frame + sizeof client.dropped];
    std::memcpy(packet, &frame, sizeof frame);
    std::memcpy(packet + sizeof frame, &client.dropped, sizeof client.dropped);
    const std::size_t size = m_listener >= 0 ? sizeof packet : sizeof frame;
    // True only when the whole packet went out; MSG_DONTWAIT makes a full buffer fail at once, and
    // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE.
    return send(client.fd, packet, size, MSG_DONTWAIT | MSG_NOSIGNAL) == static_cast<ssize_t>(size);
}

void CSimBusServer::SendErrorFrame(uint32_t canId, const uint8_t* data)
{
    std::lock_guard lock(m_mutex);
    // Sent with CAN_ERR_FLAG set and CAN_ERR_DLC bytes from data; failed sends are not counted as
    // drops.
    for (const Client& client : m_clients)
        SendFrame(client, canId | CAN_ERR_FLAG, CAN_ERR_DLC, data);
}

void CSimBusServer::Drop(Client& client)
{
    // Calling it twice is harmless: fd becomes -1 after closing, and Serve's erase_if removes the
    // entry later.
    if (client.fd < 0)
        return;
    close(client.fd);
    // Closing the port discards whatever the world still holds queued for this client.
    CSimWorld::Instance().ClosePort(client.port);
    client.fd = -1;
}
