#pragma once

#include "ZelResult.h"

#include <QJsonObject>

#include <cstdint>
#include <string>

struct CliArguments;
class CZelDevice;
class ServiceParameterBlock;

// The fields the machine-readable outputs share (the station log, identify, read and write with
// --json), so that a script reads the same name for the same fact everywhere.
namespace CliJson {

// "device": the device's number in the configuration and its name.
QJsonObject Device(uint32_t number, const CZelDevice& device);
// "serial", "firmware", "hardware", "device_type" from the module's service block.
void AddModuleIdentity(QJsonObject& object, const ServiceParameterBlock& block);
// The same fields, all null: the module was not identified.
void AddUnknownIdentity(QJsonObject& object);
// Where a command ran: "config" (absolute path), "channel" and "device".
QJsonObject Place(const CliArguments& args, const CZelDevice& device);
// What a command that connected knows: the place, "config", "channel", "device", "configuration_checksum",
// "module_checksum", "parameters_equal" and the module's identity.
QJsonObject Connected(const CliArguments& args, const CZelDevice& device, const ServiceParameterBlock& identity);
// An error text on one line: its lines joined with " - ", blank ones dropped.
std::string OneLine(const std::string& text);
// How an operation ended: "error", the cause on one line (empty when done), and for a failure
// "failed_step", "ccp_return_code" (null unless the module refused) and "reply_lost".
void AddOutcome(QJsonObject& object, const ZelResult& result);
// One line, no line end.
std::string Line(const QJsonObject& object);
// An indented document with a line end.
std::string Document(const QJsonObject& object);
QJsonValue Text(const std::string& text);

} // namespace CliJson
