/*
 * Renders the devices of a loaded configuration either as a readable report or as one indented
 * JSON document. Both entry points first read the CCP station address and CRO/DTO identifiers from
 * the device collection. They then walk the devices through ForEachShown, which applies the only
 * filter, so the text and JSON forms cover the same devices in the same 1-based order. The text
 * path appends each device's settings, signals and task list to one growing string. The JSON path
 * builds one object per device, with nested arrays for signals, CAN frames and task entries.
 * Neither path changes the devices.
 */
#include "CliDeviceReport.h"

#include "TextFormat.h"
#include "CcpSettings.h"
#include "ServiceParameterBlock.h"
#include "ZelDevices.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

namespace {

// Converts with QString::fromStdString, which reads the bytes as UTF-8; every string value placed
// into the JSON objects below passes through here.
QString Text(const std::string& text)
{
    return QString::fromStdString(text);
}

// Calls each with the 1-based device number and the device. With only = 0 it does so for every
// device; otherwise only for the device whose number equals only. An only above Count() matches
// nothing, so nothing is emitted. Example: with three devices and only = 2, each runs once with n
// = 2.
template <class Each>
void ForEachShown(const CZelDevices& devices, uint32_t only, Each each)
{
    for (uint32_t n = 1; n <= devices.Count(); ++n) {
        if (only == 0 || only == n)
            each(n, *devices.GetAt(n));
    }
}

// Prints the load with two decimals and a percent sign only when BusLoadKnown() holds; otherwise
// the text gives the reason instead of printing BusLoad().
std::string BusLoadText(const CZelDevice& device)
{
    return device.BusLoadKnown() ? Format("%.2f %%", device.BusLoad()) : std::string("unknown (no bit rate)");
}

// Appends a header line and then one indented line per setting. Numeric codes such as the baud
// rate and the data reduction are followed by their readable text in parentheses.
void AppendSettings(std::string& text, uint32_t n, const CZelDevice& device)
{
    text += Format("Device %u: %s\n", n, device.Name().c_str());
    text += "  Desc = " + device.Desc() + "\n";
    text += "  CanChannel = " + device.CanChannel() + "\n";
    text += Format("  CanBaudrate = %u (%s)\n", device.CanBaudrate(), device.BaudrateText().c_str());
    text += Format("  FrameSize = %u\n  GroupSize = %u\n  GroupRepeat = %u\n", device.FrameSize(),
                   device.GroupSize(), device.GroupRepeat());
    text += Format("  DataReduction = %u (%s)\n", device.DataReduction(), device.DataReductionText().c_str());
    text += "  ByteOrder = " + device.ByteOrderText() + "\n";
    text += Format("  FrequencyHz = %d\n", device.FrequencyHz());
    text += Format("  Frame Frequency = %.2f Hz\n", device.FrameFrequency());
    text += "  Bus Load = " + BusLoadText(device) + "\n";
}

// Lists the signals numbered from 1, one per line. From and To are cast to double so that %g
// receives a double whatever type they return.
void AppendSignals(std::string& text, const CZelSignals& list)
{
    text += Format("  Signals: %u\n", list.Count());
    for (uint32_t k = 1; k <= list.Count(); ++k) {
        const CZelSignal& s = *list.GetAt(k);
        text += Format("    %u %s On=%u Unit=%s Range=%g..%g Bitlength=%u Signed=%u Slot=%u ScaleMode=%u "
                       "Can-ID=%u Can-Offset=%u Info=%s Comment=%s\n",
                       k, s.Name().c_str(), s.On(), s.Unit().c_str(), static_cast<double>(s.From()),
                       static_cast<double>(s.To()), s.DataLength(), s.Signed(), s.Slot(), s.ScaleMode(),
                       s.CanId(), s.CanOffset(), s.Info().c_str(), s.Comment().c_str());
    }
}

// Takes a pointer because a device may have no task list. A null list is reported as zero frames
// and zero tasks, and the loops, bounded by those zero counts, do not dereference it.
void AppendTaskList(std::string& text, const CZelTaskList* tasks)
{
    const uint32_t frames = tasks ? tasks->FrameCount() : 0;
    text += Format("  CAN frames: %u\n", frames);
    for (uint32_t k = 1; k <= frames; ++k) {
        const CZelCanFrame& frame = *tasks->GetFrame(k);
        // The CAN identifier is printed twice, in decimal and in hexadecimal.
        text += Format("    %u ID=%u (0x%X) Bytes=%u %s\n", k, frame.CanId(), frame.CanId(), frame.Dlc(),
                       frame.PictureText().c_str());
    }
    const uint32_t entries = tasks ? tasks->EntryCount() : 0;
    text += Format("  Tasks: %u\n", entries);
    for (uint32_t k = 1; k <= entries; ++k) {
        const CZelTask& t = *tasks->GetEntry(k);
        text += Format("    %u Mode=%u Can-Index=%u Data-Bytes=%u Adress=%u Adress2=%u Word-Index=%u CAN-ID=%u "
                       "CAN-Offset=%u CAN-Transmit=%u\n",
                       k, t.Mode(), t.CanIndex(), t.DataBytes(), t.Address(), t.Address2(), t.WordIndex(),
                       t.CanId(), t.CanOffset(), t.CanTransmit());
    }
}

// Carries the same values as the AppendSignals line. The CAN identifier is widened to qint64
// because QJsonValue takes int or qint64 but no unsigned type, so a 32-bit value above INT_MAX
// keeps its value.
QJsonObject SignalJson(uint32_t k, const CZelSignal& s)
{
    return {{"number", static_cast<int>(k)},
            {"name", Text(s.Name())},
            {"info", Text(s.Info())},
            {"unit", Text(s.Unit())},
            {"comment", Text(s.Comment())},
            {"on", s.On()},
            {"from", static_cast<double>(s.From())},
            {"to", static_cast<double>(s.To())},
            {"dataLength", s.DataLength()},
            {"signed", s.Signed()},
            {"slot", s.Slot()},
            {"scaleMode", s.ScaleMode()},
            {"canId", static_cast<qint64>(s.CanId())},
            {"canOffset", s.CanOffset()}};
}

QJsonObject FrameJson(uint32_t k, const CZelCanFrame& frame)
{
    return {{"number", static_cast<int>(k)},
            {"canId", static_cast<qint64>(frame.CanId())},
            {"dlc", frame.Dlc()},
            {"picture", Text(frame.PictureText())}};
}

QJsonObject TaskJson(uint32_t k, const CZelTask& t)
{
    return {{"number", static_cast<int>(k)},    {"mode", t.Mode()},
            {"canIndex", t.CanIndex()},         {"dataBytes", t.DataBytes()},
            {"address", t.Address()},           {"address2", t.Address2()},
            {"wordIndex", t.WordIndex()},       {"canId", static_cast<qint64>(t.CanId())},
            {"canOffset", t.CanOffset()},       {"canTransmit", t.CanTransmit()}};
}

// When the device has no task list, frames and tasks stay empty arrays, so both keys are present
// in every device object.
QJsonObject DeviceJson(uint32_t n, const CZelDevice& device)
{
    QJsonArray signalList;
    for (uint32_t k = 1; k <= device.Signals().Count(); ++k)
        signalList.append(SignalJson(k, *device.Signals().GetAt(k)));
    QJsonArray frames;
    QJsonArray tasks;
    if (const CZelTaskList* taskList = device.TaskList()) {
        for (uint32_t k = 1; k <= taskList->FrameCount(); ++k)
            frames.append(FrameJson(k, *taskList->GetFrame(k)));
        for (uint32_t k = 1; k <= taskList->EntryCount(); ++k)
            tasks.append(TaskJson(k, *taskList->GetEntry(k)));
    }
    // canBaudrate goes through qint64 for the same reason as the CAN identifiers. busLoad is
    // written even when busLoadKnown is false, so a reader should check the flag first.
    return {{"number", static_cast<int>(n)},
            {"name", Text(device.Name())},
            {"desc", Text(device.Desc())},
            {"canChannel", Text(device.CanChannel())},
            {"canBaudrate", static_cast<qint64>(device.CanBaudrate())},
            {"frameSize", device.FrameSize()},
            {"groupSize", device.GroupSize()},
            {"groupRepeat", device.GroupRepeat()},
            {"dataReduction", device.DataReduction()},
            {"byteOrder", Text(device.ByteOrderText())},
            {"frequencyHz", device.FrequencyHz()},
            {"frameFrequency", device.FrameFrequency()},
            {"busLoad", device.BusLoad()},
            {"busLoadKnown", device.BusLoadKnown()},
            {"signals", signalList},
            {"frames", frames},
            {"tasks", tasks}};
}

} // namespace

// The CCP line is written once, before any device, even when only names no device.
std::string DevicesText(const CZelDevices& devices, uint32_t only)
{
    const CCcpSettings& ccp = devices.Ccp();
    std::string text = Format("CCP Adress = %u, CRO-ID = %u, DTO-ID = %u\n", ccp.GetStationAddress(),
                              ccp.GetCroId(), ccp.GetDtoId());
    ForEachShown(devices, only, [&text](uint32_t n, const CZelDevice& device) {
        AppendSettings(text, n, device);
        AppendSignals(text, device.Signals());
        AppendTaskList(text, device.TaskList());
    });
    return text;
}

std::string DevicesJson(const CZelDevices& devices, uint32_t only)
{
    const CCcpSettings& ccp = devices.Ccp();
    QJsonArray list;
    ForEachShown(devices, only, [&list](uint32_t n, const CZelDevice& device) { list.append(DeviceJson(n, device)); });
    // The ccp object is filled whatever the filter, and devices is an empty array when only
    // matches no device.
    const QJsonObject root{{"ccp",
                            QJsonObject{{"stationAddress", ccp.GetStationAddress()},
                                        {"croId", static_cast<qint64>(ccp.GetCroId())},
                                        {"dtoId", static_cast<qint64>(ccp.GetDtoId())}}},
                           {"devices", list}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented).toStdString();
}
