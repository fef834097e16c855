#pragma once

#include <cstdint>

// CRC-16/MCRF4XX (reflected 0x1021, start 0xFFFF, no final XOR).
// start != 0 begins at 0xFFFF, otherwise continues from *crc.
// A null data pointer leaves the start value; a null crc pointer is reported and gives -1.
int CRC16(const void* data, uint16_t length, uint16_t* crc, bool start);

// Convenience for callers that hold larger buffers: continues over any length.
uint16_t Crc16Continue(const void* data, std::size_t length, uint16_t crc = 0xFFFF);
