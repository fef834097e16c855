/*
 * Wraps a simulated world and its modules so that every call made from another thread first takes
 * the bus server's mutex through UnderLock, which holds it only for the one forwarded call.
 * CSimLockedWorld never hands out the world's own modules: AddModule and FindModule return a
 * CSimLockedModule, one per module pointer, so a caller reaching a module through the wrapper
 * stays on the lock. Getters that return references take the address under the lock and
 * dereference it after the lock is released.
 */
#pragma once

#include "ZelSimWorld.h"

#include <map>
#include <memory>
#include <mutex>

// Runs the call while holding the mutex and returns what it returns, which is void for a void
// call. The lock ends when this function returns, so a result that points into the world is used
// without it.
template <class Call>
auto UnderLock(std::mutex& mutex, Call call)
{
    std::lock_guard lock(mutex);
    return call();
}

// The simulated world as another thread sees it while a bus server serves it: every call
// holds the server's lock. The memory references a module hands out stay valid; the server
// changes them only while a frame of that other thread is being answered.
class CSimLockedModule : public ZelSimModule {
public:
    // Both are held by reference, so the wrapped module and the mutex must outlive the wrapper.
    CSimLockedModule(ZelSimModule& module, std::mutex& mutex) : m_module(module), m_mutex(mutex) {}

    // The address is taken under the lock and the reference is formed after release; reading the
    // object it refers to does not hold the lock.
    const ZelSimModuleSetup& Setup() const override { return *UnderLock(m_mutex, [&] { return &m_module.Setup(); }); }
    void SetFrequency(uint32_t frequencyHz) override { UnderLock(m_mutex, [&] { m_module.SetFrequency(frequencyHz); }); }
    void SetFaults(const ZelSimFaults& faults) override { UnderLock(m_mutex, [&] { m_module.SetFaults(faults); }); }
    const ZelSimModuleMemory& Working() const override { return *UnderLock(m_mutex, [&] { return &m_module.Working(); }); }
    const ZelSimModuleMemory& Stored() const override { return *UnderLock(m_mutex, [&] { return &m_module.Stored(); }); }
    const std::array<uint8_t, ZelSimModuleMemory::kHeaderSize>& Header() const override
    {
        return *UnderLock(m_mutex, [&] { return &m_module.Header(); });
    }
    const ZelSimServiceBlock& ServiceBlock() const override
    {
        return *UnderLock(m_mutex, [&] { return &m_module.ServiceBlock(); });
    }
    void Preload(const ZelSimModuleMemory& memory) override { UnderLock(m_mutex, [&] { m_module.Preload(memory); }); }
    // Values are copied out under the lock, unlike the reference getters above.
    uint16_t Checksum() const override { return UnderLock(m_mutex, [&] { return m_module.Checksum(); }); }
    uint16_t CommandWord() const override { return UnderLock(m_mutex, [&] { return m_module.CommandWord(); }); }
    bool InSession() const override { return UnderLock(m_mutex, [&] { return m_module.InSession(); }); }

    virtual ~CSimLockedModule() = default;

private:
    // The unwrapped module that every call forwards to.
    ZelSimModule& m_module;
    std::mutex& m_mutex;
};

class CSimLockedWorld : public ZelSimWorld {
public:
    CSimLockedWorld(ZelSimWorld& world, std::mutex& mutex) : m_world(world), m_mutex(mutex) {}
    virtual ~CSimLockedWorld() = default;

    void Reset() override
    {
        UnderLock(m_mutex, [&] { m_world.Reset(); });
        // Every wrapper is destroyed here, so a module pointer handed out before the reset no
        // longer points at a live wrapper.
        m_modules.clear();
    }
    void PowerCycle() override { UnderLock(m_mutex, [&] { m_world.PowerCycle(); }); }
    std::string StatePath() const override { return UnderLock(m_mutex, [&] { return m_world.StatePath(); }); }
    int ChannelCount() const override { return UnderLock(m_mutex, [&] { return m_world.ChannelCount(); }); }
    void SetChannelCount(int count) override { UnderLock(m_mutex, [&] { m_world.SetChannelCount(count); }); }
    uint32_t TransceiverType(int channel) const override
    {
        return UnderLock(m_mutex, [&] { return m_world.TransceiverType(channel); });
    }
    void SetTransceiverType(int channel, uint32_t type) override
    {
        UnderLock(m_mutex, [&] { m_world.SetTransceiverType(channel, type); });
    }
    void RemoveModules() override
    {
        UnderLock(m_mutex, [&] { m_world.RemoveModules(); });
        // Same as Reset: each wrapper handed out so far is destroyed along with the world's
        // modules.
        m_modules.clear();
    }
    ZelSimModule* AddModule(int channel, const ZelSimModuleSetup& setup) override
    {
        // The world's module is looked up under the lock and wrapped after it; a null result stays
        // null.
        return Wrap(UnderLock(m_mutex, [&] { return m_world.AddModule(channel, setup); }));
    }
    ZelSimModule* FindModule(int channel, uint16_t station) override
    {
        return Wrap(UnderLock(m_mutex, [&] { return m_world.FindModule(channel, station); }));
    }
    bool Inject(int channel, const ZelSimFrame& frame) override
    {
        return UnderLock(m_mutex, [&] { return m_world.Inject(channel, frame); });
    }
    void SetBusOff(int channel, bool off) override { UnderLock(m_mutex, [&] { m_world.SetBusOff(channel, off); }); }
    bool IsBusOff(int channel) const override { return UnderLock(m_mutex, [&] { return m_world.IsBusOff(channel); }); }
    std::vector<ZelSimLogEntry> FrameLog() const override { return UnderLock(m_mutex, [&] { return m_world.FrameLog(); }); }
    void ClearFrameLog() override { UnderLock(m_mutex, [&] { m_world.ClearFrameLog(); }); }

private:
    // One wrapper per module, kept as long as the world wrapper.
    ZelSimModule* Wrap(ZelSimModule* module)
    {
        // Keyed by the world's module pointer, so AddModule followed by FindModule for the same
        // module returns the same wrapper rather than a second one.
        if (module == nullptr)
            return nullptr;
        auto& wrapper = m_modules[module];
        if (!wrapper)
            wrapper = std::make_unique<CSimLockedModule>(*module, m_mutex);
        return wrapper.get();
    }

    ZelSimWorld& m_world;
    std::mutex& m_mutex;
    // Owns the wrappers handed out; keys are the unwrapped modules.
    std::map<ZelSimModule*, std::unique_ptr<CSimLockedModule>> m_modules;
};
