#pragma once

#include <cstdint>

class CZelDevices;

// Saves the devices, loads that file into a new collection and saves again: the load must
// succeed and the second file must equal the first, else the process stops.
void CheckDeviceRoundTrip(CZelDevices& devices, uint16_t kind, bool withSystem);
