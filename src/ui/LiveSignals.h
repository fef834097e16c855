#pragma once

#include "LiveSamples.h"
#include "SampleStore.h"

class CZelDevice;
class CZelDevices;

// The live samples of the active device, as the plot windows and recordings see them: the
// store, and the fan-out through which the device's decoded frames reach it and any recording.
// The device followed is one of the configuration's.
class CLiveSignals {
public:
    explicit CLiveSignals(CZelDevices& configuration);
    ~CLiveSignals();
    CLiveSignals(const CLiveSignals&) = delete;
    CLiveSignals& operator=(const CLiveSignals&) = delete;

    // Before each live decode: another device than last time starts the samples over.
    void Follow(CZelDevice* device);
    const CSampleStore& Store() const { return m_store; }
    // The device followed, none when it no longer exists.
    CZelDevice* Device() const;
    // The followed device's dropped frames since its channel was opened.
    uint64_t DroppedFrames() const;
    CLiveFanOut& Sinks() { return m_sinks; }

private:
    CZelDevices& m_configuration;
    CSampleStore m_store;
    CLiveFanOut m_sinks;
    CZelDevice* m_device = nullptr;
};
