/*
 * Implements the base CAN channel that the vendor adapters derive from. Every bus operation is an
 * empty one that returns 0. The base also holds what the subclasses share: the name, the baud-rate
 * code, the checks before a write, the overrun counting, the log name and the wall clock.
 */
#include "CanChannel.h"

#include "CanList.h"

#include "TextFormat.h"

#include <chrono>
#include <cstring>

// The name is cut to 39 characters. m_name starts zeroed, so it stays terminated, and a null name
// leaves it empty.
CCanChannel::CCanChannel(const char* name)
{
    if (name != nullptr)
        std::strncpy(m_name, name, kNameSize - 1);
}

int CCanChannel::Write(uint32_t, const uint8_t*, uint8_t, uint8_t, uint32_t) { return 0; }
int CCanChannel::ReadSpecific(uint32_t, uint32_t, CanMessage*) { return 0; }
int CCanChannel::Start(uint32_t) { return 0; }
int CCanChannel::Stop() { return 0; }
int CCanChannel::ReadStatus(uint32_t*) { return 0; }
int CCanChannel::Read(CanRxFrame*) { return 0; }
int CCanChannel::ResetAcceptance() { return 0; }
int CCanChannel::SetAcceptance(uint32_t, uint32_t) { return 0; }
int CCanChannel::FlushReceive() { return 0; }

// On a name that yields no code, the code stays -2. On success the result is 0 when the old code
// was 0 or equal to the new one, else the old code; for example, 3 replaced by 5 gives 3.
int CCanChannel::SetBaudrateName(const char* name)
{
    const int32_t previous = m_baudrateCode;
    m_baudrateCode = -2;
    int32_t code = 0;
    if (!BaudrateCodeOf(BaudrateFromName(name), &code))
        return -2;
    m_baudrateCode = code;
    return (previous == 0 || previous == code) ? 0 : previous;
}

int CCanChannel::SetBaudrate(uint32_t bitsPerSecond)
{
    int32_t code = 0;
    if (!BaudrateCodeOf(bitsPerSecond, &code))
        return -1;
    m_baudrateCode = code;
    return 0;
}

// The checks run in this order, so a channel that is not ready reports -1 even without data.
// m_dlcError stays set once it is set.
int CCanChannel::RefuseWrite(bool ready, const uint8_t* data, uint8_t dlc)
{
    if (!ready)
        return -1;
    if (m_started == 0)
        return -2;
    if (data == nullptr)
        return -3;
    if (dlc > 8) {
        m_dlcError = 1;
        return 1;
    }
    return 0;
}

const char* HardwareTypeNameOf(std::span<const HardwareTypeName> table, uint32_t code, const char* unknown)
{
    for (const HardwareTypeName& type : table) {
        if (type.code == code)
            return type.name;
    }
    return unknown;
}

void CCanChannel::TakeOverrunMark()
{
    ++m_overruns;
    ++m_lostFrames;
}

std::string CCanChannel::VendorLogName(const char* prefix) const
{
    // With prefix "kv", serial 1234 and channel 0 this gives "kv1234c1". Without a serial and with
    // card 2 it gives "kvv2c1".
    const unsigned channel = m_info.channelNumber + 1;
    if (m_info.serialNumber != 0)
        return Format("%s%uc%u", prefix, static_cast<unsigned>(m_info.serialNumber), channel);
    return Format("%sv%uc%u", prefix, static_cast<unsigned>(m_info.cardNumber), channel);
}

uint64_t WallClockNanoseconds()
{
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
}
