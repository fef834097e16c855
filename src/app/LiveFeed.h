#pragma once

#include "LiveSignals.h"

class CZelDevice;
class CZelDevices;
class CZelGridSignals;

// The live path of the main view: on each tick, what arrived for the active device is decoded
// into its signals, the sample store and any recording, and the signals grid shows the new values.
class CLiveFeed {
public:
    CLiveFeed(CZelGridSignals& grid, CZelDevices& configuration) : m_grid(grid), m_live(configuration) {}

    // One 100 ms tick for the active device.
    void Tick(CZelDevice& device);
    CLiveSignals& Signals() { return m_live; }

private:
    CZelGridSignals& m_grid;
    CLiveSignals m_live;
};
