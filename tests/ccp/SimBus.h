#pragma once

#include "CanList.h"
#include "ZelSimWorld.h"

#include <memory>
#include <string>

class CZelDevice;

enum class SimVendor { Kvaser, Vector };

// A real vendor adapter on its stand-in library with the simulated bus: one started
// channel, the demo module on it, and a state file of the module's own for this bus.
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
    std::string m_statePath;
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
