/*
 * Connects the sample store to the device being decoded. Follow installs the fan-out as the
 * device's live sink and clears the store when the device changes. The followed device is kept as
 * a raw pointer and is checked against the configuration before every use.
 */
#include "LiveSignals.h"

#include "ZelDevices.h"

CLiveSignals::CLiveSignals(CZelDevices& configuration) : m_configuration(configuration)
{
    // The store is the fan-out's first receiver and stays attached for the object's whole
    // lifetime.
    m_sinks.Add(&m_store);
}

CLiveSignals::~CLiveSignals()
{
    // Only a device that still exists is told; the one followed may have been deleted.
    for (uint32_t n = 1; n <= m_configuration.Count(); ++n) {
        if (m_configuration.GetAt(n)->LiveSink() == &m_sinks)
            m_configuration.GetAt(n)->SetLiveSink(nullptr);
    }
}

CZelDevice* CLiveSignals::Device() const
{
    // Only the pointer values are compared, so a pointer the configuration no longer holds gives
    // null and is never dereferenced.
    for (uint32_t n = 1; n <= m_configuration.Count(); ++n) {
        if (m_configuration.GetAt(n) == m_device)
            return m_device;
    }
    return nullptr;
}

uint64_t CLiveSignals::DroppedFrames() const
{
    const CZelDevice* device = Device();
    return device != nullptr ? device->DroppedFrames() : 0;
}

void CLiveSignals::Follow(CZelDevice* device)
{
    // The sink is reinstalled whenever the device holds another one, even for the device already
    // followed. The store is cleared only when the device changes.
    if (device != nullptr && device->LiveSink() != &m_sinks)
        device->SetLiveSink(&m_sinks);
    if (device == m_device)
        return;
    m_device = device;
    m_store.Clear();
}
