#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CZelDevices;

// The devices of a configuration as text or as one JSON document: settings, signals, the
// derived CAN frames and task entries, frame frequency and bus load. only = 0 shows all.
std::string DevicesText(const CZelDevices& devices, uint32_t only);
std::string DevicesJson(const CZelDevices& devices, uint32_t only);
