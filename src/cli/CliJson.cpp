/*
 * Builds the JSON fields that the command outputs share, from the parsed arguments, a device, a
 * module's service block and an operation's result. It also serializes an object either as one
 * compact line or as an indented document. Connected starts from Place, which nests Device, and
 * then adds the checksums and identity. AddOutcome flattens a multi-line cause with OneLine before
 * storing it.
 */
#include "CliJson.h"

#include "CcpSettings.h"
#include "CliArguments.h"
#include "ServiceParameterBlock.h"
#include "TextFormat.h"
#include "ZelDevice.h"

#include <QJsonDocument>

#include <algorithm>
#include <filesystem>

namespace {

QString VersionText(uint16_t version)
{
    // The high byte is the major number and the low byte the minor: 0x0103 gives 1 and 3, written
    // "1.3".
    return QString::fromStdString(Format("%u.%u", version >> 8, version & 0xFF));
}

} // namespace

namespace CliJson {

QJsonValue Text(const std::string& text)
{
    return QString::fromStdString(text);
}

QJsonObject Device(uint32_t number, const CZelDevice& device)
{
    return QJsonObject{{"number", static_cast<qint64>(number)}, {"name", Text(device.Name())}};
}

void AddModuleIdentity(QJsonObject& object, const ServiceParameterBlock& block)
{
    using B = ServiceParameterBlock;
    // The cast to qint64 keeps a serial above 2^31 positive in the JSON number.
    object["serial"] = static_cast<qint64>(block.Get<uint32_t>(B::SerialNumber));
    object["firmware"] = VersionText(block.Get<uint16_t>(B::FirmwareVersion));
    object["hardware"] = VersionText(block.Get<uint16_t>(B::HardwareVersion));
    object["device_type"] = Text(block.GetText(B::DeviceType, B::kDeviceTypeWidth));
}

void AddUnknownIdentity(QJsonObject& object)
{
    for (const char* name : {"serial", "firmware", "hardware", "device_type"})
        object[name] = QJsonValue::Null;
}

QJsonObject Place(const CliArguments& args, const CZelDevice& device)
{
    return QJsonObject{
        {"config", Text(std::filesystem::absolute(args.configPath).string())},
        {"channel", Text(device.CanChannel())},
        {"device", Device(args.device, device)},
    };
}

QJsonObject Connected(const CliArguments& args, const CZelDevice& device, const ServiceParameterBlock& identity)
{
    QJsonObject object = Place(args, device);
    object["configuration_checksum"] = device.ConfigurationChecksum();
    object["module_checksum"] = device.ModuleChecksum();
    object["parameters_equal"] = device.ParametersEqual();
    AddModuleIdentity(object, identity);
    return object;
}

std::string OneLine(const std::string& text)
{
    std::string line;
    std::size_t start = 0;
    // The loop runs once more with start equal to the size, so the text after the last newline is
    // taken. For "a \n\n  b\r" the parts are "a ", "" and "  b\r"; the blank one is dropped and
    // the result is "a - b".
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::string part = text.substr(start, end - start);
        if (const std::size_t last = part.find_last_not_of(" \r"); last != std::string::npos) {
            part.erase(last + 1);
            // Trailing spaces and carriage returns were cut above and leading spaces are cut here;
            // find_first_not_of cannot miss because the part still holds a non-blank character.
            line += (line.empty() ? "" : " - ") + part.substr(part.find_first_not_of(' '));
        }
        start = end + 1;
    }
    return line;
}

void AddOutcome(QJsonObject& object, const ZelResult& result)
{
    object["error"] = Text(OneLine(result.cause));
    object["failed_step"] = Text(result.step);
    // A code of zero counts as no refusal by the module and becomes null.
    object["ccp_return_code"] = result.ccpCode != 0 ? QJsonValue(result.ccpCode) : QJsonValue();
    object["reply_lost"] = result.replyLost;
}

std::string Line(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

std::string Document(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Indented).toStdString();
}

} // namespace CliJson
