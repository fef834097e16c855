#include "SimBus.h"

#include "CanKvaser.h"
#include "CanSocketCan.h"
#include "CanVector.h"
#include "CcpZelCan.h"
#include "SimBusServer.h"
#include "SimLockedWorld.h"
#include "TempFolder.h"
#include "ZelDevice.h"

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

std::string UniqueStatePath()
{
    static std::atomic<int> counter{0};
    const auto folder = std::filesystem::temp_directory_path();
    // The process id and a counter keep the file apart across parallel test processes and across
    // buses in one process, e.g. "zelcan-sim-4321-1.state" for the second bus of process 4321.
    return (folder / ("zelcan-sim-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + ".state")).string();
}

// The stand-in library of the vendor, handed to its adapter through the environment.
const char* StandInLibrary(SimVendor vendor)
{
    if (vendor == SimVendor::Vector) {
        setenv("ZELCAN_VECTOR_LIB", ZELCAN_SIM_VXLAPI, 1);
        return ZELCAN_SIM_VXLAPI;
    }
    setenv("ZELCAN_KVASER_LIB", ZELCAN_SIM_CANLIB, 1);
    return ZELCAN_SIM_CANLIB;
}

std::unique_ptr<ICanDriver> MakeDriver(SimVendor vendor, const CTempFolder& interfaces)
{
    if (vendor == SimVendor::Vector)
        return std::make_unique<CCanVectorDriver>();
    if (vendor == SimVendor::SocketCan)
        return std::make_unique<CCanSocketCanDriver>(MakeSimulatedSocketCanKernel(interfaces.Folder()));
    return std::make_unique<CCanKvaserDriver>();
}

} // namespace

const char* VendorName(SimVendor vendor)
{
    if (vendor == SimVendor::SocketCan)
        return "SocketCAN";
    return vendor == SimVendor::Vector ? "Vector" : "Kvaser";
}

CSimBus::CSimBus(SimVendor vendor)
    : m_statePath(UniqueStatePath()), m_interfaces(std::make_unique<CTempFolder>()),
      m_driver(MakeDriver(vendor, *m_interfaces))
{
    // A file left under the same name is removed before the path is exported and the world
    // connected.
    std::filesystem::remove(m_statePath);
    setenv("ZELCAN_SIM_STATE", m_statePath.c_str(), 1);
    m_failure = ConnectWorld(vendor);
    if (!m_failure.empty())
        return;
    m_module = m_world->FindModule(kChannel, kStation);
    if (m_module == nullptr) {
        m_failure = "no demo module";
        return;
    }
    if (m_driver->Open(m_list) != 0 || m_list.Count() < 1) {
        m_failure = "driver not opened: " + m_driver->Take();
        return;
    }
    std::string name;
    // List names are indexed from 1, so this is the first channel.
    m_list.NameAt(1, &name);
    m_channel = m_list.FindChannel(name.c_str());
    if (m_channel == nullptr || m_channel->Start(kBitRate) < 1) {
        m_failure = "channel not started";
        return;
    }
    // Drops the frames sent while opening and starting, so ToolFrames and the tests see only their
    // own traffic.
    m_world->ClearFrameLog();
}

std::string CSimBus::ConnectWorld(SimVendor vendor)
{
    if (vendor == SimVendor::SocketCan) {
        // The SocketCAN world is a process singleton, reset so modules from an earlier bus do not
        // carry over.
        CSimWorld::Instance().Reset();
        m_server = std::make_unique<CSimBusServer>(m_interfaces->Folder(), "can0", kChannel);
        if (std::string failure = m_server->Create(kBitRate); !failure.empty())
            return failure;
        m_server->StartThread();
        // Test access to the world goes through the server's mutex, since the server thread works
        // on the same world.
        m_lockedWorld = std::make_unique<CSimLockedWorld>(CSimWorld::Instance(), m_server->Mutex());
        m_world = m_lockedWorld.get();
        return {};
    }
    m_library = dlopen(StandInLibrary(vendor), RTLD_NOW);
    auto entry = m_library != nullptr ? reinterpret_cast<ZelSimWorldEntry>(dlsym(m_library, kZelSimWorldEntryName))
                                      : nullptr;
    if (entry == nullptr)
        return "stand-in library not loaded";
    m_world = entry();
    m_world->Reset();
    return {};
}

CSimBus::~CSimBus()
{
    if (m_channel != nullptr)
        m_channel->Stop();
    m_list.Clear();
    m_driver->Close();
    m_server.reset();
    if (m_library != nullptr)
        dlclose(m_library);
    std::filesystem::remove(m_statePath);
}

std::vector<ZelSimFrame> CSimBus::ToolFrames() const
{
    std::vector<ZelSimFrame> frames;
    for (const auto& entry : m_world->FrameLog())
        if (entry.origin == ZelSimOrigin::Tool)
            frames.push_back(entry.frame);
    return frames;
}

void FillDevice(CZelDevice& device, uint32_t signalCount, uint32_t frameCount)
{
    CZelSignals& signals = device.Signals();
    signals.Clear();
    for (uint32_t i = 0; i < signalCount; ++i) {
        signals.Add();
        CZelSignal* signal = signals.GetAt(i + 1);
        signal->SetName("Signal " + std::to_string(i + 1));
        signal->SetUnit("V");
        signal->SetTo(10.0 + i);
        signal->SetSlot(static_cast<uint16_t>(i));
        signal->SetCanId(100 + i % frameCount);
        // Signals fill each identifier in 16-bit steps: with 6 signals on 3 identifiers, signal
        // index 4 goes to identifier 101 at offset 16; frameCount must be at least 1.
        signal->SetCanOffset(static_cast<uint16_t>(i / frameCount * 16));
    }
    device.Recalculate();
}

bool BindSession(CCcpZelCan& session, CSimBus& bus)
{
    // The session is configured even when Create fails; only Create's outcome is returned.
    const bool created = session.Create(bus.Channel()).Ok();
    session.SetCcpName("ZEL_CAN");
    session.SetStationAddress(CSimBus::kStation);
    session.SetConnectTimeout(100);
    return created;
}
