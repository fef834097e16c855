/*
 * Builds the whole DBC text in memory and only then hands it to ReplaceFileContent, so an error
 * found while building returns before the file is touched. BuildContent sets the byte-order state
 * and writes the header, then walks the task list's frames in order. AppendMessage writes one
 * message per frame with CAN-ID table entries, and AppendSignal writes one line per entry, its
 * name filtered, made an identifier and made unique within the message.
 */
#include "CanDbcFile.h"

#include "ReplacementFile.h"
#include "ReportFile.h"
#include "ZelDevice.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace {

// Highest 11-bit identifier; one frame above it rejects the whole export with -1.
constexpr uint32_t kMaxStandardId = 2047;
constexpr double kRawRange = 65536.0;

// "%g" in the C locale, whatever locale the program runs in.
std::string General(double value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    return std::string(buffer, result.ptr);
}

bool StartsWithDigit(const std::string& name)
{
    return !name.empty() && name.front() >= '0' && name.front() <= '9';
}

// DBC identifiers may not start with a digit.
std::string AsIdentifier(std::string name)
{
    return StartsWithDigit(name) ? "_" + name : name;
}

// A DBC string ends at the next double quote, so a quote in the text would end it early.
std::string AsDbcString(std::string text)
{
    for (char& c : text) {
        if (c == '"')
            c = '\'';
    }
    return text;
}

// Appends _2, _3 and so on until the name is free: with Temp and Temp_2 taken, Temp becomes
// Temp_3.
std::string UniqueName(const std::string& name, const std::set<std::string>& usedNames)
{
    std::string candidate = name;
    for (int suffix = 2; usedNames.count(candidate) != 0; ++suffix)
        candidate = name + "_" + std::to_string(suffix);
    return candidate;
}

// Example: device 7 Gang Box filters to 7_Gang_Box (ten characters), and as it starts with a digit
// it becomes _7_Gang_Box; a name with no kept character becomes ZEL.
std::string DeviceNamePart(const std::string& deviceName)
{
    const std::string filtered = CDbcFile::FilterName(deviceName, CDbcFile::kDeviceNameChars);
    return filtered.empty() ? "ZEL" : AsIdentifier(filtered);
}

}  // namespace

std::string CDbcFile::FilterName(std::string_view name, std::size_t maxChars)
{
    std::string filtered;
    for (const char c : name) {
        // The limit counts output characters, so dropped characters do not use it up.
        if (filtered.size() >= maxChars)
            break;
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_')
            filtered += c;
        else if (c == ' ')
            filtered += '_';
    }
    return filtered;
}

int CDbcFile::Write(const std::string& path, const CZelDevice* device)
{
    if (device == nullptr || path.empty() || device->TaskList() == nullptr)
        return -1;
    std::string content;
    const int result = BuildContent(*device, content);
    if (result < 0)
        return result;
    return ReplaceFileContent(path, content, &m_failure) ? 0 : -1;
}

int CDbcFile::BuildContent(const CZelDevice& device, std::string& content)
{
    // Byte order 1 gives @0 with the start bit moved by 7; any other value gives @1 unmoved. The
    // line count is reset here, so each build counts its own lines.
    const bool motorola = device.ByteOrder() == 1;
    m_startBitAddend = motorola ? 7 : 0;
    m_byteOrderDigit = motorola ? 0 : 1;
    m_signalLines = 0;
    AppendHeader(content);

    const CZelTaskList& taskList = *device.TaskList();
    const std::string namePrefix = DeviceNamePart(device.Name()) + "_" + std::to_string(m_stationAddress);
    uint32_t messages = 0;
    // Frame numbers are 1-based. Messages are numbered only over frames with table entries, so
    // with frame 2 of 3 empty the names end in _Botschaft_1 and _Botschaft_2.
    for (uint32_t n = 1; n <= taskList.FrameCount(); ++n) {
        const CZelCanFrame* frame = taskList.GetFrame(n);
        if (frame == nullptr) {
            ZEL_REPORT(-3, "CAN frame missing");
            return -3;
        }
        if (frame->CanId() > kMaxStandardId)
            return -1;
        if (device.CanIdTable().Count(frame->CanId()) == 0)
            continue;
        ++messages;
        AppendMessage(content, device, *frame, namePrefix + "_Botschaft_" + std::to_string(messages));
    }
    return 0;
}

void CDbcFile::AppendHeader(std::string& content) const
{
    content += "VERSION \"HIPBNYYYYYYYYYYYYYYYYYYYYYYYYYYY\"\n\n";
    content += "BS_:\n\n";
    content += std::string("BU_: ") + kNode + " VECTOR\n\n";
}

void CDbcFile::AppendMessage(std::string& content, const CZelDevice& device, const CZelCanFrame& frame,
                             const std::string& messageName)
{
    content += "BO_ " + std::to_string(frame.CanId()) + " " + messageName + ": " + std::to_string(frame.Dlc()) +
               " " + kNode + "\n";
    std::set<std::string> usedNames;
    const CZelCanIdTable& table = device.CanIdTable();
    // Names are kept unique within one message only; a null entry is skipped without a line.
    for (uint8_t k = 0; k < table.Count(frame.CanId()); ++k) {
        if (const CZelSignal* signal = table.At(frame.CanId(), k))
            AppendSignal(content, *signal, usedNames);
    }
}

void CDbcFile::AppendSignal(std::string& content, const CZelSignal& signal, std::set<std::string>& usedNames)
{
    const std::string storedName = signal.Name();
    // An unnamed signal writes no line and is not counted in SignalLineCount.
    if (storedName.empty())
        return;
    std::string name = FilterName(storedName, kSignalNameChars);
    // A name filtered to nothing falls back to Signal_ and the signal's number.
    name = name.empty() ? "Signal_" + std::to_string(signal.Number()) : AsIdentifier(name);
    name = UniqueName(name, usedNames);
    usedNames.insert(name);

    const double factor = signal.Factor();
    const double offset = signal.Offset();
    // The range runs from offset to offset + kRawRange * factor: factor 0.1 and offset -40 give
    // [-40|6513.6]. Signed 0 writes +, any other value writes -.
    content += "SG_ " + name + " : " + std::to_string(signal.CanOffset() + m_startBitAddend) + "|" +
               std::to_string(signal.DataLength()) + "@" + std::to_string(m_byteOrderDigit) +
               (signal.Signed() == 0 ? "+" : "-") + " (" + General(factor) + "," + General(offset) + ") [" +
               General(offset) + "|" + General(offset + kRawRange * factor) + "] \"" +
               AsDbcString(signal.Unit()) + "\" " + kNode + "\n";
    ++m_signalLines;
}
