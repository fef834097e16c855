/*
 * Turns a device's switched-on signals into the module's transmit layout: up to ten CAN frames,
 * each tracking which of its 64 data bits are occupied, plus one 17-byte task entry per
 * switched-on signal. Build collects the distinct identifiers, sorts them, marks each signal's
 * bits, derives each DLC and snapshots that occupancy. FillEntries then writes the entries, using
 * the snapshot per signal. The free functions lay signals out on consecutive 16-bit words.
 */
#include "ZelTaskList.h"

#include "ReportFile.h"
#include "ZelSignals.h"

#include <utility>

// Bit b is bit b % 8 of byte b / 8, so start 16 with length 16 covers bytes 2 and 3. A zero length
// returns 0 before any range check, even for a start of 64 or more.
int CZelCanFrame::ChangeBits(uint32_t start, uint32_t length, bool set)
{
    if (length == 0)
        return 0;
    if (start >= 64)
        return -1;
    if (length > 64)
        return -2;
    if (start + length > 64)
        return -3;
    for (uint32_t bit = start; bit < start + length; ++bit) {
        const auto mask = static_cast<uint8_t>(1u << (bit % 8));
        m_occupancy[bit / 8] = set ? m_occupancy[bit / 8] | mask : m_occupancy[bit / 8] & ~mask;
    }
    return 1;
}

int CZelCanFrame::SetBits(uint32_t start, uint32_t length) { return ChangeBits(start, length, true); }
int CZelCanFrame::ClearBits(uint32_t start, uint32_t length) { return ChangeBits(start, length, false); }

void CZelCanFrame::ComputeDlc()
{
    m_dlc = 0;
    // Scans from byte 8 down and stops at the first occupied one: with only bits 16..23 set, the
    // DLC is 3.
    for (uint8_t byte = 8; byte >= 1 && m_dlc == 0; --byte)
        if (m_occupancy[byte - 1] != 0)
            m_dlc = byte;
}

ByteImage<6> CZelCanFrame::Record() const
{
    ByteImage<6> record;
    record.Set<uint32_t>(0, m_canId);
    record.Set<uint8_t>(4, m_dlc);
    return record;
}

std::string CZelCanFrame::PictureText() const
{
    std::string text = "MSB - ";
    // With only bit 0 set, the text ends in "00000001 - LSB".
    for (int byte = 7; byte >= 0; --byte) {
        for (int bit = 7; bit >= 0; --bit)
            text += (m_occupancy[byte] >> bit) & 1 ? '1' : '0';
        text += ' ';
    }
    return text + "- LSB";
}

CZelCanFrame* CZelTaskList::GetFrame(uint32_t n)
{
    // Positions are 1-based, matching FindFrame and the CAN index stored in the entries.
    return n >= 1 && n <= FrameCount() ? m_frames[n - 1].get() : nullptr;
}

const CZelCanFrame* CZelTaskList::GetFrame(uint32_t n) const
{
    return n >= 1 && n <= FrameCount() ? m_frames[n - 1].get() : nullptr;
}

CZelTask* CZelTaskList::GetEntry(uint32_t n)
{
    return n >= 1 && n <= EntryCount() ? m_entries[n - 1].get() : nullptr;
}

const CZelTask* CZelTaskList::GetEntry(uint32_t n) const
{
    return n >= 1 && n <= EntryCount() ? m_entries[n - 1].get() : nullptr;
}

uint32_t CZelTaskList::FindFrame(uint32_t canId) const
{
    for (uint32_t i = 0; i < FrameCount(); ++i)
        if (m_frames[i]->CanId() == canId)
            return i + 1;
    return 0;
}

int CZelTaskList::AddFrame(uint32_t canId)
{
    // The duplicate test comes first, so a listed identifier returns 0 even when the list is full.
    if (FindFrame(canId) != 0)
        return 0;
    if (FrameCount() >= kMaxFrames)
        return -1;
    m_frames.push_back(std::make_unique<CZelCanFrame>(canId));
    return 1;
}

int CZelTaskList::CreateEntries(uint32_t n)
{
    if (n > kMaxEntries)
        return -1;
    m_entries.clear();
    for (uint32_t i = 0; i < n; ++i)
        m_entries.push_back(std::make_unique<CZelTask>());
    return static_cast<int>(EntryCount());
}

uint32_t CZelTaskList::BitsPerCycle() const
{
    uint32_t bits = 0;
    // Frames of DLC 8 and 2 give 124 + 76 = 200.
    for (const auto& frame : m_frames)
        bits += frame->Dlc() * 8u + 60u;
    return bits;
}

std::string CZelTaskList::PictureText(uint32_t n) const
{
    const CZelCanFrame* frame = GetFrame(n);
    return frame ? frame->PictureText() : std::string();
}

int CZelTaskList::Fail(int code, const char* message)
{
    // Keeps the message in this list's own error text, then returns what ZEL_REPORT yields for the
    // code.
    Append(message);
    return ZEL_REPORT(code, message);
}

void CZelTaskList::SortFrames()
{
    // Ascending by identifier, so the CAN index FillEntries stores follows identifier order, not
    // signal order.
    for (bool swapped = true; swapped;) {
        swapped = false;
        for (std::size_t i = 1; i < m_frames.size(); ++i) {
            if (m_frames[i - 1]->CanId() > m_frames[i]->CanId()) {
                std::swap(m_frames[i - 1], m_frames[i]);
                swapped = true;
            }
        }
    }
}

int CZelTaskList::Build(const CZelSignals& signals, CErrorText& deviceStatus)
{
    // Both lists are cleared first, so a failure leaves them partly rebuilt.
    m_frames.clear();
    m_entries.clear();
    const uint32_t on = signals.CountOn();
    if (on > kMaxEntries || CreateEntries(on) != static_cast<int>(on))
        return Fail(-1, "Too many signals switched on");
    // Only distinct identifiers become frames; an eleventh distinct one fails with -3.
    for (uint32_t n = 1; n <= signals.Count(); ++n) {
        const CZelSignal* signal = signals.GetAt(n);
        if (!signal)
            return Fail(-2, "Signal missing");
        if (signal->On() == 1 && AddFrame(signal->CanId()) < 0)
            return Fail(-3, "Too many CAN identifiers");
    }
    if (m_frames.empty())
        return 0;
    SortFrames();
    for (auto& frame : m_frames)
        frame->ClearOccupancy();
    // FindFrame cannot give 0 here, since the first pass added every switched-on identifier.
    // Overlapping signals are ORed, not refused; only passing bit 63 fails, e.g. offset 56 with 16
    // bits.
    for (uint32_t n = 1; n <= signals.Count(); ++n) {
        const CZelSignal* signal = signals.GetAt(n);
        if (signal->On() == 1 &&
            m_frames[FindFrame(signal->CanId()) - 1]->SetBits(signal->CanOffset(), signal->DataLength()) < 0)
            return Fail(-3, "Signal does not fit into its CAN frame");
    }
    // The snapshot is restored before each signal in FillEntries and again afterwards, so the
    // frames end up showing every signal's bits.
    for (auto& frame : m_frames) {
        frame->ComputeDlc();
        frame->SaveOccupancy();
    }
    const int filled = FillEntries(signals, deviceStatus);
    for (auto& frame : m_frames)
        frame->RestoreOccupancy();
    return filled;
}

int CZelTaskList::FillEntries(const CZelSignals& signals, CErrorText& deviceStatus)
{
    uint32_t k = 0;
    for (uint32_t n = 1; n <= signals.Count(); ++n) {
        const CZelSignal* signal = signals.GetAt(n);
        if (signal->On() != 1)
            continue;
        // Starting each signal from the full snapshot means CanTransmit becomes 1 only when this
        // signal's bits cover every occupied bit of its frame.
        for (auto& frame : m_frames)
            frame->RestoreOccupancy();
        CZelTask& entry = *m_entries[k++];
        entry.Set<uint8_t>(CZelTask::kMode, static_cast<uint8_t>(signal->ScaleMode()));
        entry.Set<uint16_t>(CZelTask::kAddress, signal->Slot());
        // Slot plus one, wrapping to 0 for slot 0xFFFF.
        entry.Set<uint16_t>(CZelTask::kAddress2, static_cast<uint16_t>(signal->Slot() + 1));
        entry.Set<uint16_t>(CZelTask::kWordIndex, static_cast<uint16_t>(signal->Slot() + 1));
        entry.Set<uint32_t>(CZelTask::kCanId, signal->CanId());
        entry.Set<uint16_t>(CZelTask::kCanOffset, signal->CanOffset());
        const uint32_t index = FindFrame(signal->CanId());
        if (index == 0)
            return Fail(-3, "CAN frame missing");
        entry.Set<uint8_t>(CZelTask::kCanIndex, static_cast<uint8_t>(index));
        // Entries filled before a refused length keep their values.
        if (signal->DataLength() != 8 && signal->DataLength() != 16) {
            deviceStatus.ClearError();
            deviceStatus.Append("Datalength invalid");
            return Fail(-5, "Datalength invalid");
        }
        entry.Set<uint8_t>(CZelTask::kDataBytes, signal->DataLength() == 8 ? 1 : 2);
        CZelCanFrame& frame = *m_frames[index - 1];
        if (frame.ClearBits(signal->CanOffset(), signal->DataLength()) < 0)
            return Fail(-5, "Signal does not fit into its CAN frame");
        entry.Set<uint16_t>(CZelTask::kCanTransmit, frame.IsEmpty() ? 1 : 0);
    }
    return 1;
}

namespace {

void ClampCanId(uint32_t& canId)
{
    canId = canId == 0 ? 1 : canId > 2048 ? 2048 : canId;
}

// Snaps to the next 16-bit word start; true when it wrapped past the last word.
bool SnapOffset(uint32_t& offset)
{
    // 0, 16, 32 and 48 stay; 5 rounds up to 16, 17 to 32, anything above 48 wraps to 0.
    if (offset % 16 == 0 && offset <= 48)
        return false;
    if (offset > 48) {
        offset = 0;
        return true;
    }
    offset = (offset + 15) / 16 * 16;
    return false;
}

} // namespace

void AutoPlace(CZelSignal& signal, uint32_t& canId, uint32_t& offset, bool first)
{
    // The wrap result is ignored here: a first offset of 50 becomes 0 on the same identifier.
    ClampCanId(canId);
    SnapOffset(offset);
    // Steps one bit past the current word and snaps: 16 becomes 32, 48 wraps to 0 on the next
    // identifier. At 2048 the identifier stays 2048, so further signals reuse its words.
    if (!first) {
        offset += 1;
        if (SnapOffset(offset)) {
            canId += 1;
            ClampCanId(canId);
        }
    }
    signal.SetCanId(canId);
    signal.SetCanOffset(static_cast<uint16_t>(offset));
}

uint32_t AutoPlaceIdentifiers(uint32_t signalCount)
{
    // Rounds up: 9 signals need 3 identifiers.
    constexpr uint32_t kWordsPerFrame = 4;
    return (signalCount + kWordsPerFrame - 1) / kWordsPerFrame;
}

void AutoPlaceAll(CZelSignals& signals, uint32_t startId)
{
    uint32_t canId = startId;
    uint32_t offset = 0;
    // Signals 1 to 4 take words 0, 16, 32 and 48 of startId and signal 5 starts startId + 1; every
    // position up to Count must hold a signal.
    for (uint32_t n = 1; n <= signals.Count(); ++n)
        AutoPlace(*signals.GetAt(n), canId, offset, n == 1);
}
