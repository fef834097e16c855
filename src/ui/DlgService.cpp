/*
 * Edits a ServiceParameterBlock in place through two field tables. AddNumber and NewPortGroup
 * record, for each number edit and check box, the block offset and byte width it maps to, and
 * ShowBlock, ShowDefaults and TakeFields walk those tables instead of naming each field.
 * TakeFields validates every number and the device type before writing any of them, so OK and
 * Write Eprom change the block only when all fields pass. WriteEprom then stamps the current date,
 * hands the block to the CCcpZelCan session, through the caller's transfer runner when one is
 * given, and restores the old date if the write failed. The firmware, hardware and date fields are
 * only displayed from the block.
 */
#include "DlgService.h"

#include "Mnemonics.h"
#include "CcpSettings.h"
#include "CcpZelCan.h"
#include "NumberEdit.h"
#include "ShownOnlyEdit.h"
#include "Platform.h"
#include "TextFormat.h"
#include "ZelValueRules.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace {

using B = ServiceParameterBlock;

// The device type keeps its last byte as the module has it.
constexpr std::size_t kDeviceTypeKept = B::kDeviceTypeWidth - 1;
// This value reaches the block only through ShowDefaults and the device type field, where it is
// validated like any typed text.
constexpr const char* kDefaultDeviceType = "K3P";
// Port B's bytes follow port A's.
constexpr std::size_t kPortA = 0;
// These values are added to the Port A offsets, so Port B's enable byte is read at PortAEnable +
// 1.
constexpr std::size_t kPortB = 1;

// A device connected through the session: its channel is open until it is closed again.
bool ModuleConnected(const CCcpZelCan& session)
{
    // Write Eprom is enabled from this test at construction and again after each write.
    return session.Master() != nullptr;
}

QString VersionText(uint16_t version)
{
    // The high byte is the major part and the low byte the minor part: 0x0203 reads as 2.3 and
    // 0x020A as 2.10.
    return QString::fromStdString(Format("%d.%d", version >> 8, version & 0xFF));
}

} // namespace

CDlgService::CDlgService(ServiceParameterBlock& block, CCcpZelCan& session, QWidget* parent, TransferRunner runTransfer)
    : QDialog(parent)
    , m_block(block)
    , m_session(session)
    , m_firmware(NewShownOnlyEdit(this))
    , m_hardware(NewShownOnlyEdit(this))
    , m_date(NewShownOnlyEdit(this))
    , m_deviceType(new QLineEdit(this))
    , m_runTransfer(std::move(runTransfer))
{
    setWindowTitle("Service Functions");
    m_firmware->setObjectName("firmwareVersion");
    m_hardware->setObjectName("hardwareVersion");
    m_date->setObjectName("lastProgramming");
    m_deviceType->setObjectName("deviceType");
    // setMaxLength caps typing at kDeviceTypeWidth - 1 characters, the same length TakeFields
    // passes to SetText.
    m_deviceType->setMaxLength(static_cast<int>(kDeviceTypeKept));

    auto* module = new QFormLayout;
    module->addRow("Firmware Version", m_firmware);
    module->addRow("Hardware Version", m_hardware);
    module->addRow("Last Eeprom Program.", m_date);
    module->addRow("Device T&yp", m_deviceType);
    // Each entry gives the offset, the width in bytes, the default, the validation rule and the
    // name used in refusals; the width also picks the Get and Set width in ShowBlock and
    // TakeFields.
    module->addRow("&Serial No",
                   AddNumber("serialNo", {nullptr, B::SerialNumber, 4, 999, ZelField::SerialNumber, "Serial No"}));

    auto* ccp = new QFormLayout;
    // The CCP address is stored in 2 bytes, CRO and DTO in 4; their defaults are CCcpSettings
    // constants.
    ccp->addRow("CCP - &Adress", AddNumber("ccpAddress", {nullptr, B::CcpAddress, 2, CCcpSettings::kDefaultStationAddress,
                                                          ZelField::StationAddress, "CCP - Adress"}));
    ccp->addRow("CCP - &CRO (Dez)",
                AddNumber("croId", {nullptr, B::CroId, 4, CCcpSettings::kDefaultCroId, ZelField::CroId, "CCP - CRO"}));
    ccp->addRow("CCP - D&TO (Dez)",
                AddNumber("dtoId", {nullptr, B::DtoId, 4, CCcpSettings::kDefaultDtoId, ZelField::DtoId, "CCP - DTO"}));
    ccp->addRow("&Port A+B CAN Adress (Dez)",
                AddNumber("portCanAddress", {nullptr, B::PortCanAddress, 4, 1000, ZelField::PortCanAddress,
                                             "Port A+B CAN Adress"}));

    // Created in the order they are shown: the tab order follows.
    QWidget* portA = NewPortGroup("Port A", kPortA);
    QWidget* portB = NewPortGroup("Port B", kPortB);
    auto* defaults = new QPushButton("&Default", this);
    m_write = new QPushButton("&Write Eprom", this);
    // Without a session the write could only fail.
    m_write->setEnabled(ModuleConnected(m_session));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(defaults);
    buttonRow->addWidget(m_write);
    buttonRow->addStretch(1);
    buttonRow->addWidget(buttons);

    auto* layout = new QGridLayout(this);
    layout->addLayout(module, 0, 0);
    layout->addLayout(ccp, 0, 1);
    layout->addWidget(portA, 1, 0);
    layout->addWidget(portB, 1, 1);
    layout->setRowStretch(2, 1);
    // The button row spans both columns below row 2, an empty row that takes any extra height.
    layout->addLayout(buttonRow, 3, 0, 1, 2);
    layout->setHorizontalSpacing(18);

    connect(buttons, &QDialogButtonBox::accepted, this, &CDlgService::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CDlgService::reject);
    connect(defaults, &QPushButton::clicked, this, &CDlgService::ShowDefaults);
    connect(m_write, &QPushButton::clicked, this, &CDlgService::WriteEprom);
    // ShowBlock runs only after both field tables are filled, since it fills the edits only by
    // walking m_numbers and m_checks.
    ShowBlock();
    MarkDialogButtons(*buttons);
    m_deviceType->setFocus();
}

QLineEdit* CDlgService::AddNumber(const QString& objectName, const NumberField& field)
{
    // The edit pointer inside the passed field is ignored: it is replaced by the new edit after
    // the copy is stored, so callers pass nullptr.
    QLineEdit* edit = NewWholeEdit(this);
    edit->setObjectName(objectName);
    m_numbers.push_back(field);
    m_numbers.back().edit = edit;
    return edit;
}

QWidget* CDlgService::NewPortGroup(const QString& title, std::size_t port)
{
    auto* group = new QGroupBox(title, this);
    // Any port other than kPortA gets Port B's object names and shortcut letters.
    const bool a = port == kPortA;
    const QString prefix = a ? "portA" : "portB";
    // Both ports' fields are in one window: each gets its own letters.
    auto* enable = new QCheckBox(a ? "&Enable" : "E&nable", group);
    auto* defaultOn = new QCheckBox(a ? "De&fault" : "Defa&ult", group);
    enable->setObjectName(prefix + "Enable");
    defaultOn->setObjectName(prefix + "Default");
    // The flag bytes are indexed by port, so port 1 uses PortAEnable + 1 and PortADefault + 1.
    m_checks.push_back({enable, B::PortAEnable + port});
    m_checks.push_back({defaultOn, B::PortADefault + port});
    auto* form = new QFormLayout(group);
    form->addRow(enable);
    form->addRow(defaultOn);
    // The default bit address is 0 for Port A and 1 for Port B; the default mask is 1 for both.
    form->addRow(a ? "&Bitadress[0..63]" : "B&itadress[0..63]",
                 AddNumber(prefix + "BitAddress", {nullptr, B::PortABitAddress + port, 1, port == kPortA ? 0u : 1u,
                                                   ZelField::PortBitAddress, title + " Bitadress"}));
    form->addRow(a ? "&Mask ON" : "Mas&k ON", AddNumber(prefix + "MaskOn", {nullptr, B::PortAMaskOn + port, 1, 1,
                                                                            ZelField::PortMaskOn, title + " Mask ON"}));
    return group;
}

void CDlgService::ShowBlock()
{
    ShowDate();
    // The device type is read over the full kDeviceTypeWidth, one byte more than the edit accepts.
    m_deviceType->setText(QString::fromStdString(m_block.GetText(B::DeviceType, B::kDeviceTypeWidth)));
    m_firmware->setText(VersionText(m_block.Get<uint16_t>(B::FirmwareVersion)));
    m_hardware->setText(VersionText(m_block.Get<uint16_t>(B::HardwareVersion)));
    for (const CheckField& check : m_checks)
        check.box->setChecked(m_block.Get<uint8_t>(check.offset) != 0);
    for (const NumberField& number : m_numbers) {
        // Any width other than 4 or 2 is read as one byte, the same fallback TakeFields uses when
        // writing.
        const uint32_t value = number.bytes == 4   ? m_block.Get<uint32_t>(number.offset)
                               : number.bytes == 2 ? m_block.Get<uint16_t>(number.offset)
                                                   : m_block.Get<uint8_t>(number.offset);
        ShowNumber(*number.edit, value);
    }
}

void CDlgService::ShowDate()
{
    const uint32_t date = m_block.Get<uint32_t>(B::ProgrammingDate);
    // The low byte is the day, the next byte the month and the upper 16 bits the year, the same
    // layout WriteEprom packs, shown as dd.mm.yyyy.
    m_date->setText(QString::fromStdString(Format("%02u.%02u.%04u", date & 0xFF, (date >> 8) & 0xFF, date >> 16)));
}

void CDlgService::ShowDefaults()
{
    // Only the edit fields and check boxes change, with every box cleared; the block itself stays
    // as it is until OK or Write Eprom runs TakeFields.
    m_deviceType->setText(kDefaultDeviceType);
    for (const NumberField& number : m_numbers)
        ShowNumber(*number.edit, number.defaultValue);
    for (const CheckField& check : m_checks)
        check.box->setChecked(false);
}

bool CDlgService::TakeFields()
{
    // All fields are checked before the block changes, so a refused field changes nothing.
    std::vector<uint32_t> values;
    for (const NumberField& number : m_numbers) {
        // The first number field without an acceptable value ends the check with false, before the
        // device type is looked at.
        const std::optional<int64_t> value = RuledValueOf(*number.edit, number.field, number.name);
        if (!value)
            return false;
        // Values are kept in table order so the write loop can pair values[n] with m_numbers[n].
        values.push_back(static_cast<uint32_t>(*value));
    }
    const std::string deviceType = m_deviceType->text().toStdString();
    // An empty refusal text means the device type passes.
    if (const std::string refusal = Refusal(ZelField::DeviceType, deviceType); !refusal.empty()) {
        Platform().prompt->Show("Device Typ: " + refusal, PromptButtons::Ok, PromptIcon::Warning);
        m_deviceType->setFocus();
        return false;
    }
    for (std::size_t n = 0; n < m_numbers.size(); ++n) {
        const NumberField& number = m_numbers[n];
        if (number.bytes == 4)
            m_block.Set<uint32_t>(number.offset, values[n]);
        else if (number.bytes == 2)
            m_block.Set<uint16_t>(number.offset, static_cast<uint16_t>(values[n]));
        else
            m_block.Set<uint8_t>(number.offset, static_cast<uint8_t>(values[n]));
    }
    m_block.SetText(B::DeviceType, kDeviceTypeKept, deviceType, kDeviceTypeKept);
    for (const CheckField& check : m_checks)
        m_block.Set<uint8_t>(check.offset, check.box->isChecked() ? 1 : 0);
    return true;
}

void CDlgService::accept()
{
    // A refused field leaves the dialog open and the block unchanged.
    if (TakeFields())
        QDialog::accept();
}

void CDlgService::WriteEprom()
{
    // The fields are taken first, so the write carries what the dialog shows. This also writes
    // into the caller's block, and the change stays even if the dialog is cancelled afterwards.
    if (!TakeFields())
        return;
    // The block carries the date into the module; a failed write keeps the date it had.
    const uint32_t previousDate = m_block.Get<uint32_t>(B::ProgrammingDate);
    const LocalTime today = Platform().clock->Now();
    // The current date is packed as year << 16 | month << 8 | day, the layout ShowDate unpacks.
    m_block.Set<uint32_t>(B::ProgrammingDate, uint32_t(today.year) << 16 | uint32_t(today.month) << 8 | today.day);

    ZelResult written;
    // The result reaches this function only through the captured reference, so the runner must
    // have called the transfer before it returns.
    const auto write = [this, &written] { written = m_session.WriteServiceBlock(m_block); };
    if (m_runTransfer) {
        m_runTransfer(write);
    } else {
        // Without a runner the write blocks in place, with only a wait cursor shown.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        write();
        QApplication::restoreOverrideCursor();
    }
    // A technician must not take a failed EEPROM write, or a refused store command after it, for a good one.
    if (!written.Ok())
        m_block.Set<uint32_t>(B::ProgrammingDate, previousDate);
    // The date field is refreshed whether the write succeeded or not, so it shows either the new
    // date or the restored one.
    ShowDate();
    // The connection is tested again after the write, which can disable the button.
    m_write->setEnabled(ModuleConnected(m_session));
    if (!written.Ok())
        Platform().prompt->Show("Error Writing Eprom!\n" + written.cause, PromptButtons::Ok, PromptIcon::Error);
}
