/*
 * Compares a device's configuration with the image read from a module and reports each difference
 * as a ZelDifference, with both sides rendered as text. The configuration block is compared first:
 * field by field through the kBlockFields table, then byte by byte over whatever no field covers.
 * Each signal number up to the larger of the two counts follows, compared through kSignalFields.
 * The task list is compared only when the image holds it and nothing else differed, using
 * per-record checksums rebuilt on a copy of the device. DifferenceSummary then folds a list of
 * differences into one sentence, counted by place.
 */
#include "ZelModuleCompare.h"

#include "CRCTools.h"
#include "CanList.h"
#include "TextFormat.h"
#include "ZelBusLoad.h"
#include "ZelDevice.h"
#include "ZelModuleImage.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <set>

namespace {

using R = CZelSignalRecord;
using B = CZelConfigBlock;

// Assembles up to four bytes with the first byte lowest: bytes 34 12 with size 2 give 0x1234,
// which is 4660.
uint32_t Unsigned(const uint8_t* bytes, std::size_t size)
{
    uint32_t value = 0;
    for (std::size_t i = 0; i < size; ++i)
        value |= static_cast<uint32_t>(bytes[i]) << (8 * i);
    return value;
}

// How one field reads: its bytes and width in, the text a user sees out.
using FieldText = std::string (*)(const uint8_t* bytes, std::size_t size);

std::string NumberText(const uint8_t* bytes, std::size_t size) { return std::to_string(Unsigned(bytes, size)); }

// Stops at the first zero byte or at the field width, so a text that fills its whole field needs
// no terminator.
std::string PlainText(const uint8_t* bytes, std::size_t size)
{
    const auto* text = reinterpret_cast<const char*>(bytes);
    return std::string(text, strnlen(text, size));
}

// Always reads four bytes, whatever the width, reinterprets them as a float and prints them in %g
// form.
std::string FloatText(const uint8_t* bytes, std::size_t)
{
    const uint32_t bits = Unsigned(bytes, 4);
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return Format("%g", static_cast<double>(value));
}

// Only 1 and 0 get names; any other value stays visible as its number.
std::string OnText(const uint8_t* bytes, std::size_t size)
{
    const uint32_t on = Unsigned(bytes, size);
    return on == 1 ? "On" : on == 0 ? "Off" : std::to_string(on);
}

std::string ByteOrderText(const uint8_t* bytes, std::size_t size)
{
    const uint32_t order = Unsigned(bytes, size);
    return order == B::kIntel ? "Intel" : order == B::kMotorola ? "Motorola" : std::to_string(order);
}

std::string ReductionText(const uint8_t* bytes, std::size_t size)
{
    return DataReductionText(static_cast<uint16_t>(Unsigned(bytes, size)));
}

// BaudrateName answers "not found" for a rate it does not know, and the bare number is shown
// instead.
std::string BaudrateText(const uint8_t* bytes, std::size_t size)
{
    const uint32_t rate = Unsigned(bytes, size);
    const std::string name = BaudrateName(rate);
    return name == "not found" ? std::to_string(rate) : name;
}

// Space-separated uppercase pairs, such as "01 FF 00" for three bytes, used to tell apart values
// whose texts read alike.
std::string HexBytes(const uint8_t* bytes, std::size_t size)
{
    std::string hex;
    for (std::size_t i = 0; i < size; ++i)
        hex += Format(i == 0 ? "%02X" : " %02X", bytes[i]);
    return hex;
}

// Where one value sits in a record, how many bytes it spans and how its text is made. The same
// offsets apply to the configuration's copy and the module's copy, which share a layout.
struct Field {
    const char* name;
    std::size_t offset;
    std::size_t size;
    FieldText text;
};

// Named as the device and signals grids head them; fields no grid shows keep their record names.
constexpr Field kBlockFields[] = {
    {"FrameSize", B::kFrameSize, 2, NumberText},
    {"GroupSize", B::kGroupSize, 2, NumberText},
    {"GroupRepeat", B::kGroupRepeat, 2, NumberText},
    {"CAN Data Refresh Reduction", B::kDataReduction, 2, ReductionText},
    {"Data Format", B::kByteOrder, 2, ByteOrderText},
    {"CAN Baudrate [Baud]", B::kCanBaudrate, 4, BaudrateText},
    {"SignalCount", B::kSignalCount, 1, NumberText},
    {"TaskCount", B::kTaskCount, 1, NumberText},
    {"FrameCount", B::kFrameCount, 1, NumberText},
    {"Description", B::kDesc, B::kDescWidth, PlainText},
};

// Entries are compared in this order, so the differences of one signal come out in this order.
constexpr Field kSignalFields[] = {
    {"On", R::kOn, 1, OnText},
    {"Name", R::kName, R::kNameWidth, PlainText},
    {"Desc-", R::kInfo, R::kInfoWidth, PlainText},
    {"Unit", R::kUnit, R::kUnitWidth, PlainText},
    {"Range From", R::kFrom, 4, FloatText},
    {"Range To", R::kTo, 4, FloatText},
    {"Bitlength", R::kDataLength, 2, NumberText},
    {"Signed", R::kSigned, 2, NumberText},
    {"Adress", R::kSlot, 2, NumberText},
    {"ScaleMode", R::kScaleMode, 2, NumberText},
    {"Comment", R::kComment, R::kCommentWidth, PlainText},
    {"Can-ID", R::kCanId, 4, NumberText},
    {"Can-Offset", R::kCanOffset, 2, NumberText},
};

// Collects the differences of one place (the block or one signal).
class CPlaceCompare {
public:
    // Signal 0 stands for the configuration block, so m_where reads "Configuration block" there
    // and "Signal 7" for signal 7; every entry added carries both.
    CPlaceCompare(std::vector<ZelDifference>& out, uint32_t signal)
        : m_out(out), m_signal(signal), m_where(signal == 0 ? "Configuration block" : Format("Signal %u", signal))
    {
    }

    // Appends with inTaskList left false; task list entries are added by CompareRecords instead.
    void Add(std::string field, std::string configuration, std::string module)
    {
        m_out.push_back({m_signal, m_where, std::move(field), std::move(configuration), std::move(module)});
    }

    // Bytes that differ always give an entry; when both read the same (a text with junk after
    // its end, "No Reduction" for 0 and 1) the bytes themselves tell them apart.
    void Fields(const Field* begin, const Field* end, const uint8_t* configuration, const uint8_t* module)
    {
        for (const Field* field = begin; field != end; ++field) {
            const uint8_t* ours = configuration + field->offset;
            const uint8_t* theirs = module + field->offset;
            if (std::memcmp(ours, theirs, field->size) == 0)
                continue;
            std::string ourText = field->text(ours, field->size);
            std::string theirText = field->text(theirs, field->size);
            // Two names "Pump" with different bytes after the terminator both read "Pump", for
            // example; each side then gets its hex bytes appended so the user sees why they
            // differ.
            if (ourText == theirText) {
                ourText += " [" + HexBytes(ours, field->size) + "]";
                theirText += " [" + HexBytes(theirs, field->size) + "]";
            }
            Add(field->name, std::move(ourText), std::move(theirText));
        }
    }

    // The bytes no field names, as one entry naming the offsets that differ.
    void Reserved(const Field* begin, const Field* end, const uint8_t* configuration, const uint8_t* module,
                  std::size_t size)
    {
        // Marks each byte a field covers; every field must end within size, or the fill runs past
        // the vector.
        std::vector<bool> named(size, false);
        for (const Field* field = begin; field != end; ++field)
            std::fill_n(named.begin() + static_cast<std::ptrdiff_t>(field->offset), field->size, true);
        std::string offsets, ours, theirs;
        // Collects every unnamed differing byte into one entry: offsets 40 and 42 differing give
        // the field "Reserved bytes at 40, 42", with values such as "01 00" against "00 FF".
        for (std::size_t i = 0; i < size; ++i) {
            if (named[i] || configuration[i] == module[i])
                continue;
            const char* gap = offsets.empty() ? "" : " ";
            offsets += Format(offsets.empty() ? "%zu" : ", %zu", i);
            ours += Format("%s%02X", gap, configuration[i]);
            theirs += Format("%s%02X", gap, module[i]);
        }
        if (!offsets.empty())
            Add("Reserved bytes at " + offsets, ours, theirs);
    }

private:
    // Shared with the caller and with every other CPlaceCompare on the same list, so entries from
    // the block and from all signals accumulate in order.
    std::vector<ZelDifference>& m_out;
    uint32_t m_signal;
    std::string m_where;
};

// A signal with an empty name still shows as "present" opposite "missing".
std::string SignalPresence(const std::string& name)
{
    return name.empty() ? "present" : name;
}

// Singular only for exactly one: 0 gives "0 signals" and 1 gives "1 signal".
std::string Counted(std::size_t count, const char* one, const char* many)
{
    return Format("%zu %s", count, count == 1 ? one : many);
}

std::string ChecksumText(uint16_t checksum)
{
    return Format("checksum 0x%04X", checksum);
}

// Records the module holds are known by their checksums only; a record on one side only is
// "missing" on the other.
template <class RecordOf>
void CompareRecords(std::vector<ZelDifference>& out, const char* name, uint32_t ourCount,
                    const std::vector<uint16_t>& theirs, RecordOf recordOf)
{
    // Runs to the larger count, and a record absent on either side renders as "missing". With 3 of
    // ours and 2 of theirs, record 3 shows its checksum against "missing".
    const auto theirCount = static_cast<uint32_t>(theirs.size());
    for (uint32_t k = 1; k <= std::max(ourCount, theirCount); ++k) {
        const std::optional<uint16_t> ours = k <= ourCount ? recordOf(k) : std::nullopt;
        const std::string ourText = ours ? ChecksumText(*ours) : "missing";
        const std::string theirText = k <= theirCount ? ChecksumText(theirs[k - 1]) : "missing";
        // Differences are found on the rendered texts; these entries belong to no signal and carry
        // inTaskList true.
        if (ourText != theirText)
            out.push_back({0, "Task list", Format("%s %u", name, k), ourText, theirText, true});
    }
}

// Against the task list a write would send, built afresh on a copy: the device's own may be older
// than its records (after a Read) and a compare never changes the device.
void CompareTaskList(std::vector<ZelDifference>& out, const CZelDevice& device, const CZelModuleImage& module)
{
    CZelDevice written(device.Index(), CZelDevice::kUserKind);
    written.CopySettingsFrom(device);
    // TaskList may be null; the record lambdas then report each of our records as missing.
    const CZelTaskList* taskList = written.TaskList();
    const CZelConfigBlock& block = written.ConfigBlock();
    // Wraps the checksum in an optional so the lambdas can return either a value or nullopt
    // through one type.
    const auto crcOf = [](const uint8_t* bytes, std::size_t size) -> std::optional<uint16_t> {
        return Crc16Continue(bytes, static_cast<uint32_t>(size));
    };
    // Our counts come from the copy's configuration block; theirs come from how many checksums the
    // image holds.
    CompareRecords(out, "CAN frame", block.FrameCount(), module.frameChecksums,
                   [&](uint32_t k) -> std::optional<uint16_t> {
                       const CZelCanFrame* frame = taskList != nullptr ? taskList->GetFrame(k) : nullptr;
                       return frame != nullptr ? crcOf(frame->Record().Data(), 6) : std::nullopt;
                   });
    CompareRecords(out, "Task entry", block.TaskCount(), module.taskChecksums,
                   [&](uint32_t k) -> std::optional<uint16_t> {
                       const CZelTask* task = taskList != nullptr ? taskList->GetEntry(k) : nullptr;
                       return task != nullptr ? crcOf(task->Data(), 17) : std::nullopt;
                   });
}

} // namespace

std::vector<ZelDifference> CompareConfiguration(const CZelDevice& device, const CZelModuleImage& module)
{
    std::vector<ZelDifference> differences;
    // The block is place 0: Fields reports the named values, and Reserved reports the remaining
    // bytes of the B::kSize record.
    CPlaceCompare block(differences, 0);
    const uint8_t* ourBlock = device.ConfigBlock().Data();
    const uint8_t* theirBlock = module.block.Data();
    block.Fields(std::begin(kBlockFields), std::end(kBlockFields), ourBlock, theirBlock);
    block.Reserved(std::begin(kBlockFields), std::end(kBlockFields), ourBlock, theirBlock, B::kSize);

    const uint32_t ourCount = device.Signals().Count();
    const auto theirCount = static_cast<uint32_t>(module.signals.size());
    // Walks to the larger of the two counts; a signal on one side only becomes a single "Signal"
    // entry rather than a field-by-field list. When k is above theirCount it is still within
    // ourCount, so ours is never null in that branch.
    for (uint32_t k = 1; k <= std::max(ourCount, theirCount); ++k) {
        CPlaceCompare signal(differences, k);
        const CZelSignal* ours = device.Signals().GetAt(k);
        if (k > theirCount) {
            signal.Add("Signal", SignalPresence(ours->Name()), "missing");
        } else if (k > ourCount) {
            const CZelSignalRecord& theirs = module.signals[k - 1];
            signal.Add("Signal", "missing", SignalPresence(theirs.GetText(R::kName, R::kNameWidth)));
        } else {
            signal.Fields(std::begin(kSignalFields), std::end(kSignalFields), ours->Record().Data(),
                          module.signals[k - 1].Data());
        }
    }
    // The task list follows from the block and the signals; it tells something of its own only when
    // they agree (a write cut short before its frames and task entries were all in).
    if (module.taskListRead && differences.empty())
        CompareTaskList(differences, device, module);
    return differences;
}

std::string DifferenceSummary(const std::vector<ZelDifference>& differences)
{
    if (differences.empty())
        return "No differences";
    // Holds distinct signal numbers, so several fields of one signal count that signal once.
    std::set<uint32_t> signals;
    std::size_t inBlock = 0;
    std::size_t inTaskList = 0;
    for (const ZelDifference& difference : differences) {
        if (difference.inTaskList)
            ++inTaskList;
        else if (difference.signal == 0)
            ++inBlock;
        else
            signals.insert(difference.signal);
    }
    // Everything that is in neither the block nor the task list belongs to some signal, including
    // one-sided "Signal" entries.
    const std::size_t inSignals = differences.size() - inBlock - inTaskList;
    // Each count says where it belongs: "1 difference in the configuration block, 7 in 5 signals";
    // only the first one names the word "difference".
    std::vector<std::pair<std::size_t, std::string>> places;
    if (inBlock > 0)
        places.emplace_back(inBlock, "the configuration block");
    if (inSignals > 0)
        places.emplace_back(inSignals, Counted(signals.size(), "signal", "signals"));
    if (inTaskList > 0)
        places.emplace_back(inTaskList, "the task list");
    // Places keep the fixed order block, signals, task list: 2 block entries and 1 task list entry
    // give "2 differences in the configuration block, 1 in the task list".
    std::string summary;
    for (const auto& [count, place] : places) {
        const std::string counted = summary.empty() ? Counted(count, "difference", "differences") : std::to_string(count);
        summary += (summary.empty() ? "" : ", ") + counted + " in " + place;
    }
    return summary;
}
