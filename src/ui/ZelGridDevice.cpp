/*
 * Shows the selected device of a configuration as a one-column grid, one row per `Row` value.
 * `Rebuild` looks up the selected device, fills the drop-list options and takes the device name as
 * the column heading. The cells read the device plus the CCP settings that the configuration
 * holds. Typed text passes `Refusal` before `EditFinish` stores it, and drop-list picks go to
 * `DropListChoice`. The menu commands that change CCP settings run inside `RunEdit`, then rebuild
 * the grid and send the same notice as a typed CCP edit.
 */
#include "ZelGridDevice.h"

#include "CanList.h"
#include "CcpSettings.h"
#include "ReportFile.h"
#include "ZelDevices.h"

#include "ZelValueRules.h"

#include <optional>

namespace {

// Indexed by the `Row` enum, so the order of these headings must match it; `RowHeading` checks the
// index before reading.
const char* const kRowHeadings[CZelGridDevice::kRowCount] = {
    "Description",
    "CAN Channel",
    "CAN Baudrate [Baud]",
    "Data Format",
    "CAN Data Refresh Rate [Hz]",
    "CAN Bus Load from Device [%]",
    "CAN Data Refresh Reduction",
    "CCP Adresse",
    "CCP CRO-ID",
    "CCP DTO-ID",
};

QString Text(const std::string& text)
{
    return QString::fromStdString(text);
}

// The record field a row edits by typing.
std::optional<ZelField> FieldOf(int row)
{
    // Drop-list rows and the derived refresh-rate and bus-load rows return `nullopt`, so `Refusal`
    // hands them to the base model and `EditFinish` does not parse them.
    switch (row) {
    case CZelGridDevice::kDescription:
        return ZelField::Desc;
    case CZelGridDevice::kStationAddress:
        return ZelField::StationAddress;
    case CZelGridDevice::kCroId:
        return ZelField::CroId;
    case CZelGridDevice::kDtoId:
        return ZelField::DtoId;
    default:
        return std::nullopt;
    }
}

QString IdentifierHint(const char* format, unsigned value)
{
    // The value is passed twice because each format prints it once in decimal (`%u`) and once in
    // hex (`%X`), e.g. 256 gives "256 (Hex 0x100)".
    return QString::asprintf(format, value, value);
}

} // namespace

CZelGridDevice::CZelGridDevice(CZelDevices& configuration, QObject* parent)
    : CGridModel(parent), m_configuration(configuration)
{
}

void CZelGridDevice::Rebuild()
{
    BeginRebuild();
    // Cleared first so that a failed lookup leaves `Columns()` at zero, not a stale device.
    m_device = nullptr;
    // Selected number 0 means no device is chosen and is not reported; only a nonzero number whose
    // lookup gives null is reported.
    if (m_configuration.SelectedNumber() != 0) {
        m_device = m_configuration.Selected();
        if (m_device == nullptr)
            ZEL_REPORT(-2, "Device grid: the selected device does not exist");
    }
    // The option lists are rebuilt even without a device, so the channel list follows the CAN
    // channels known at each rebuild.
    BuildOptionLists();
    if (m_device != nullptr)
        m_heading = Text(m_device->Name());
    EndRebuild();
}

void CZelGridDevice::BuildOptionLists()
{
    std::string channels;
    CanList().ChannelNamesText(&channels);
    // The channel names arrive as one newline-separated text; `SkipEmptyParts` drops empty pieces,
    // e.g. "CAN1\nCAN2\n" gives two options.
    m_channels = Text(channels).split('\n', Qt::SkipEmptyParts);
    m_baudrates.clear();
    for (const char* name : CanGridBaudrateNames())
        m_baudrates << name;
    m_dataFormats = {QStringLiteral("Intel"), QStringLiteral("Motorola")};
    m_reductions = {QStringLiteral("No Reduction")};
    // With `kMaxReduction` at 10 this yields ten entries: "No Reduction", then "Send 1 of 2" up to
    // "Send 1 of 10".
    for (int n = 2; n <= kMaxReduction; ++n)
        m_reductions << QStringLiteral("Send 1 of %1").arg(n);
}

QString CZelGridDevice::CellText(int row, int) const
{
    if (m_device == nullptr)
        return {};
    // The CCP rows read the configuration's CCP settings rather than the device, so they show the
    // same values for whichever device is selected.
    const CCcpSettings& ccp = m_configuration.Ccp();
    switch (row) {
    case kDescription:
        return Text(m_device->Desc());
    case kCanChannel:
        return Text(m_device->CanChannel());
    case kBaudrate:
        return Text(m_device->BaudrateText());
    case kDataFormat:
        return Text(m_device->ByteOrderText());
    case kRefreshRate:
        // The derived rows are shown to one decimal, e.g. 12.345 as "12.3".
        return QString::asprintf("%.1f", m_device->FrameFrequency());
    case kBusLoad:
        return QString::asprintf("%.1f", m_device->BusLoad());
    case kReduction:
        return Text(m_device->DataReductionText());
    case kStationAddress:
        return QString::number(ccp.GetStationAddress());
    case kCroId:
        return QString::number(ccp.GetCroId());
    case kDtoId:
        return QString::number(ccp.GetDtoId());
    default:
        return {};
    }
}

QString CZelGridDevice::ColumnHeading(int) const
{
    // The device name from `Rebuild`, or "--" until a device has been shown; the column argument
    // is ignored as there is at most one column.
    return m_heading;
}

QString CZelGridDevice::RowHeading(int row) const
{
    // Rows outside 0 to `kRowCount - 1` get an empty heading instead of reading past the array.
    return row >= 0 && row < kRowCount ? QString::fromUtf8(kRowHeadings[row]) : QString();
}

GridCellKind CZelGridDevice::CellKind(int row, int) const
{
    switch (row) {
    case kDescription:
    case kStationAddress:
    case kCroId:
    case kDtoId:
        return GridCellKind::Text;
    case kCanChannel:
    case kBaudrate:
    case kDataFormat:
    case kReduction:
        return GridCellKind::DropList;
    default:
        // Refresh rate and bus load are computed from the other settings, so they fall to
        // read-only.
        return GridCellKind::ReadOnly;
    }
}

QStringList CZelGridDevice::Options(int row, int) const
{
    switch (row) {
    case kCanChannel:
        return m_channels;
    case kBaudrate:
        return m_baudrates;
    case kDataFormat:
        return m_dataFormats;
    case kReduction:
        return m_reductions;
    default:
        return {};
    }
}

int CZelGridDevice::MaxLength(int row, int) const
{
    // Only the description is capped, at `kDescriptionLength`; every other row returns 0.
    return row == kDescription ? kDescriptionLength : 0;
}

QString CZelGridDevice::Hint(int row, int) const
{
    const CCcpSettings& ccp = m_configuration.Ccp();
    switch (row) {
    case kDescription:
        return QStringLiteral("Comment");
    case kCanChannel:
        return QStringLiteral("Select a CAN Channel");
    case kBaudrate:
        return QStringLiteral("Select a CAN Baudrate");
    case kRefreshRate:
        return QStringLiteral("CAN Data Rate");
    case kBusLoad:
        return QStringLiteral("CAN Bus Load in %");
    case kReduction:
        return QStringLiteral("CAN Data Reduction - Send only every x Value");
    case kStationAddress:
        return IdentifierHint("CCP-Adress= %u (Hex 0x%X)", ccp.GetStationAddress());
    case kCroId:
        return IdentifierHint("CCP-CRO Receive-ID= %u (Hex 0x%X)", ccp.GetCroId());
    case kDtoId:
        return IdentifierHint("CCP-DTO Transmit-ID= %u (Hex 0x%X)", ccp.GetDtoId());
    default:
        return QStringLiteral("Right mouse button opens menu");
    }
}

QString CZelGridDevice::Refusal(int row, int column, const QString& text) const
{
    // A typed value's own rule, which counts a text in the bytes the record holds, not characters.
    if (const std::optional<ZelField> field = FieldOf(row))
        return RuleRefusal(*field, text);
    // Rows with no typed field, the drop lists and derived rows, get the base model's check.
    return CGridModel::Refusal(row, column, text);
}

bool CZelGridDevice::EditFinish(int row, int, const QString& text)
{
    if (m_device == nullptr)
        return false;
    // The description is stored as given; its rule is applied in `Refusal`, not here.
    if (row == kDescription) {
        m_device->SetDesc(text.toStdString());
        return true;
    }
    // The reduction is chosen from its drop list, never typed.
    const std::optional<ZelField> field = FieldOf(row);
    // Only rows with a field are parsed as whole numbers under that field's rule; a failing value
    // leaves every setting unchanged and returns false.
    const ZelChecked<int64_t> value = field ? CheckWhole(*field, text.toStdString()) : ZelChecked<int64_t>{0, "no rule"};
    if (!value.Ok())
        return false;
    CCcpSettings& ccp = m_configuration.Ccp();
    // Rows past the check are taken as the three CCP rows: anything not the address or CRO ID is
    // written as the DTO ID, the address narrowed to 16 bits and the IDs to 32.
    if (row == kStationAddress)
        ccp.SetStationAddress(static_cast<uint16_t>(value.value));
    else if (row == kCroId)
        ccp.SetCroId(static_cast<uint32_t>(value.value));
    else
        ccp.SetDtoId(static_cast<uint32_t>(value.value));
    // The same notice the CCP menu commands send after changing these settings.
    Q_EMIT Notify(9, 1);
    return true;
}

bool CZelGridDevice::DropListChoice(int row, int, const QString& text)
{
    if (m_device == nullptr)
        return false;
    const std::string choice = text.toStdString();
    switch (row) {
    case kCanChannel:
        m_device->SetCanChannel(choice);
        break;
    case kBaudrate:
        m_device->SetBaudrateText(choice);
        // Only a baudrate change sends this notice; the other choices just refresh the grid.
        Q_EMIT Notify(8, 1);
        break;
    case kDataFormat:
        m_device->SetByteOrderText(choice);
        break;
    case kReduction:
        m_device->SetDataReductionText(choice);
        break;
    default:
        return false;
    }
    // Bit rate and reduction change the derived rate and bus load rows too.
    RefreshAll();
    return true;
}

QList<GridMenuItem> CZelGridDevice::MenuItems() const
{
    // The entry with command 0 and empty text sits between the CCP commands and Update Grid.
    return {
        {kResetCcpDefaults, QStringLiteral("Reset CCP Parameters to Default")},
        {kCopyFromHardware, QStringLiteral("Copy CCP Parameters from Hardware")},
        {0, {}},
        {kUpdateGrid, QStringLiteral("Update Grid")},
    };
}

void CZelGridDevice::MenuCommand(int command, const QModelIndex&)
{
    CCcpSettings& ccp = m_configuration.Ccp();
    switch (command) {
    case kCopyFromHardware:
        // The CCP change runs inside `RunEdit`, with the lambda returning its label; `Rebuild`
        // afterwards makes the cells show the new values.
        RunEdit([&ccp] {
            const ServiceParameterBlock& block = ccp.ServiceBlock();
            // Each value is read from the service block with the width that its setter takes.
            ccp.SetStationAddress(block.Get<uint16_t>(ServiceParameterBlock::CcpAddress));
            ccp.SetCroId(block.Get<uint32_t>(ServiceParameterBlock::CroId));
            ccp.SetDtoId(block.Get<uint32_t>(ServiceParameterBlock::DtoId));
            return QStringLiteral("Copy CCP Parameters from Hardware");
        });
        Rebuild();
        Q_EMIT Notify(9, 1);
        break;
    case kResetCcpDefaults:
        RunEdit([&ccp] {
            ccp.SetDefaults();
            return QStringLiteral("Reset CCP Parameters to Default");
        });
        Rebuild();
        Q_EMIT Notify(9, 1);
        break;
    case kUpdateGrid:
        // Update Grid only rereads the selection and sends no notice, as no setting changed.
        Rebuild();
        break;
    default:
        break;
    }
}
