#pragma once

#include "CanList.h"
#include "ZelSimWorld.h"

#include <memory>
#include <string>

class CCcpZelCan;
class CZelDevice;

class CSimBusServer;
class CSimLockedWorld;
class CTempFolder;

enum class SimVendor { Kvaser, Vector, SocketCan };

// A real adapter on its stand-in with the simulated bus: one started channel, the demo
// module on it, and a state file of the module's own for this bus. SocketCAN reaches the
// bus through a bus server on a thread of its own, so the world is then handed out locked.
class CSimBus {
public:
    static constexpr int kChannel = 0;
    static constexpr uint16_t kStation = 100;
    static constexpr uint32_t kBitRate = 500000;

    explicit CSimBus(SimVendor vendor = SimVendor::Kvaser);
    ~CSimBus();
    CSimBus(const CSimBus&) = delete;
    CSimBus& operator=(const CSimBus&) = delete;

    // Empty when the bus came up; else what failed.
    const std::string& Failure() const { return m_failure; }
    ZelSimWorld& World() { return *m_world; }
    ZelSimModule& Module() { return *m_module; }
    CCanChannel* Channel() { return m_channel; }
    CCanList& List() { return m_list; }
    // The frames sent by the tool since the last ClearFrameLog.
    std::vector<ZelSimFrame> ToolFrames() const;

private:
    // The world of the stand-in; empty when it did not come up.
    std::string ConnectWorld(SimVendor vendor);

    std::string m_statePath;
    std::unique_ptr<CTempFolder> m_interfaces;
    std::unique_ptr<CSimBusServer> m_server;
    std::unique_ptr<CSimLockedWorld> m_lockedWorld;
    void* m_library = nullptr;
    ZelSimWorld* m_world = nullptr;
    ZelSimModule* m_module = nullptr;
    CCanList m_list;
    std::unique_ptr<ICanDriver> m_driver;
    CCanChannel* m_channel = nullptr;
    std::string m_failure;
};

const char* VendorName(SimVendor vendor);

// A user device with n switched-on 16-bit signals spread over frameCount identifiers
// (signal i on identifier 100 + i mod frameCount), recalculated.
void FillDevice(CZelDevice& device, uint32_t signalCount, uint32_t frameCount);

// Makes the session talk to the demo module on the bus; the result of Create.
bool BindSession(CCcpZelCan& session, CSimBus& bus);
