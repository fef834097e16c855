#pragma once

#include "SimWorld.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Serves one channel of the simulated world as a SocketCAN stand-in interface:
// DIR/<if>/{type,operstate,bitrate} and the SOCK_SEQPACKET socket DIR/<if>/bus. A client sends
// one 16-byte struct can_frame per packet; it receives the frame followed by the 32-bit count of
// frames lost on its full socket so far, as the kernel tells a CAN_RAW socket with SO_RXQ_OVFL.
// Each connected client is one node on the bus.
// Or puts the module on a real CAN interface (vcan0, can0) through a CAN_RAW socket, which
// carries the same 16-byte frames.
class ZELSIM_API CSimBusServer {
public:
    static constexpr uint32_t kDefaultBitrate = 500000;

    CSimBusServer(std::string folder, std::string interfaceName, int channel = 0);
    // Stops serving and removes the interface entry, as if the adapter were unplugged.
    ~CSimBusServer();
    CSimBusServer(const CSimBusServer&) = delete;
    CSimBusServer& operator=(const CSimBusServer&) = delete;

    // Creates the entry (up, at the rate) and listens; an empty text, else what failed.
    std::string Create(uint32_t bitsPerSecond = kDefaultBitrate);
    // Binds a CAN_RAW socket to the real interface named at construction (the folder is not
    // used); an empty text, else what failed.
    std::string CreateOnInterface();
    // False once a real interface has been deleted: nothing is left to serve.
    bool Serving() const { return m_listener >= 0 || !m_clients.empty(); }
    // Waits at most the time for traffic, then carries frames both ways once.
    void Serve(int timeoutMs);
    // Serves on a thread of its own until destroyed; world access then holds Mutex().
    void StartThread();
    std::mutex& Mutex() { return m_mutex; }
    // An error frame (can_id with CAN_ERR_FLAG and the class bits, 8 data bytes) to every client.
    void SendErrorFrame(uint32_t canId, const uint8_t* data);

private:
    struct Client {
        int fd = -1;
        int port = -1;
        // Frames lost on the client's full socket; wraps at 32 bits like the kernel's count.
        uint32_t dropped = 0;
    };

    void Accept();
    void AddClient(int fd);
    // False when the client has gone.
    bool ReadClient(const Client& client);
    void Forward();
    void Drop(Client& client);
    // False when the client's socket is full. A client of the stand-in's own gets its drop count
    // with the frame; a real interface's socket the bare frame.
    bool SendFrame(const Client& client, uint32_t canId, uint8_t dlc, const uint8_t* data) const;

    std::string m_folder;
    std::string m_interface;
    int m_channel = 0;
    int m_listener = -1;
    std::vector<Client> m_clients;
    std::mutex m_mutex;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
