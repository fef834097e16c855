#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

class CZelDevice;
class CZelCanFrame;
class CZelSignal;

// Writes the CAN database (DBC) file of one device: one message per frame of its task list that
// carries signals, one signal line per named switched-on signal. Created for one export.
class CDbcFile {
public:
    static constexpr const char* kNode = "KALVOR";
    static constexpr std::size_t kDeviceNameChars = 10;
    static constexpr std::size_t kSignalNameChars = 20;

    // stationAddress: the module's CCP address, part of every message name.
    explicit CDbcFile(uint16_t stationAddress) : m_stationAddress(stationAddress) {}

    // 0 written; -1 no device, empty path, no task list, an identifier above 2047 or the file
    // could not be written; -3 a frame of the CAN-ID list is missing. A failed run leaves an
    // existing file at path as it was.
    int Write(const std::string& path, const CZelDevice* device);

    uint32_t SignalLineCount() const { return m_signalLines; }
    // Why the file could not be written, as the system words it; empty otherwise.
    const std::string& Failure() const { return m_failure; }

    // Keeps digits, ASCII letters and "_", turns blanks into "_", drops the rest, keeps maxChars.
    static std::string FilterName(std::string_view name, std::size_t maxChars);

private:
    int BuildContent(const CZelDevice& device, std::string& content);
    void AppendHeader(std::string& content) const;
    void AppendMessage(std::string& content, const CZelDevice& device, const CZelCanFrame& frame,
                       const std::string& messageName);
    void AppendSignal(std::string& content, const CZelSignal& signal, std::set<std::string>& usedNames);

    uint16_t m_stationAddress = 0;
    int m_startBitAddend = 0;
    int m_byteOrderDigit = 1;
    uint32_t m_signalLines = 0;
    std::string m_failure;
};
