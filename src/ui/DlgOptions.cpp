/*
 * Builds the program-options dialog from the shared CProgIniFile returned by ProgOptions. The
 * result-view fields are filled from it on construction, while the file paths, program version and
 * primary-screen size are only displayed. accept parses the two number fields first and returns
 * without closing, and without touching the options, if either holds no number. Otherwise it
 * writes every editable value back and records whether any value that changes how results are
 * drawn has changed. Edit runs the dialog modally and reports that flag only when the user
 * confirmed.
 */
#include "DlgOptions.h"

#include "Mnemonics.h"
#include "NumberEdit.h"
#include "ShownOnlyEdit.h"
#include "ProgIniFile.h"
#include "TextFormat.h"
#include "ZelStartup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// Each path is shown for reading only; accept never reads these fields back.
QLineEdit* NewPathField(const std::string& path, QWidget* parent)
{
    return NewShownOnlyEdit(QString::fromStdString(path), parent);
}

QString ScreenSizeLine()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // QGuiApplication can have no primary screen, for example on a platform without a display; the
    // line then shows two dashes instead of a size.
    if (screen == nullptr)
        return "--";
    const QRect desktop = screen->geometry();
    // This uses the screen's full geometry, not its available area, so a 1920 by 1080 screen reads
    // 1920 x 1080 even with a taskbar.
    return QString::fromStdString(Format("Bildschirm Auflösung (BxH): %d x %d", desktop.width(), desktop.height()));
}

QString VersionLine()
{
    return QString::fromStdString("Programm Version: " + VersionText() + " - " + RevisionText());
}

} // namespace

CDlgOptions::CDlgOptions(QWidget* parent)
    : QDialog(parent)
    , m_format(new QComboBox(this))
    , m_decPlaces(NewUnsignedEdit(this))
    , m_errorValue(NewRealEdit(this))
    , m_deleteBeforeSaving(new QCheckBox("&Delete Options File before Saving", this))
{
    setWindowTitle("Program Options");
    const CProgIniFile& options = ProgOptions();
    m_format->setObjectName("format");
    m_decPlaces->setObjectName("decPlaces");
    m_errorValue->setObjectName("errorValue");
    m_format->addItems({"Skaliert", "Raw Dezimal", "Raw Hex", "2 Bytes"});
    // The combo's row order matches the stored format number: a stored 2 selects Raw Hex.
    m_format->setCurrentIndex(static_cast<int>(options.GetResultViewFormat()));
    ShowNumber(*m_decPlaces, options.GetDecPlaces());
    ShowNumber(*m_errorValue, options.GetErrorValue());
    m_deleteBeforeSaving->setChecked(options.GetDeleteBeforeSaving());

    auto* resultView = new QGroupBox("Result View", this);
    auto* view = new QFormLayout(resultView);
    view->addRow("&Format", m_format);
    view->addRow("&Kommastellen für Skalierung", m_decPlaces);
    view->addRow("&Error Value", m_errorValue);

    auto* filesGroup = new QGroupBox("Files and Folders", this);
    auto* files = new QFormLayout(filesGroup);
    files->addRow(m_deleteBeforeSaving);
    files->addRow("User Folder", NewPathField(options.GetUserFolder(), filesGroup));
    files->addRow("File for Program Options", NewPathField(options.GetOptionsFilePath(), filesGroup));
    files->addRow("Report File", NewPathField(options.GetReportFilePath(), filesGroup));
    files->addRow("Hardware Models", NewPathField(options.GetDeviceFilePath(), filesGroup));
    files->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);

    auto* status = new QHBoxLayout;
    status->setSpacing(24);
    status->addWidget(new QLabel(VersionLine(), this), 1);
    status->addWidget(new QLabel(ScreenSizeLine(), this));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(resultView);
    layout->addWidget(filesGroup);
    layout->addStretch(1);
    layout->addLayout(status);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CDlgOptions::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CDlgOptions::reject);
    MarkDialogButtons(*buttons);
    // The width is fixed at 560, while the height follows the laid-out contents.
    resize(560, sizeHint().height());
}

bool CDlgOptions::Edit(QWidget* parent)
{
    CDlgOptions dialog(parent);
    // A cancelled dialog returns false without asking DisplayChanged.
    return dialog.exec() == QDialog::Accepted && dialog.DisplayChanged();
}

void CDlgOptions::accept()
{
    const std::optional<uint32_t> decPlaces = UnsignedOf(*m_decPlaces);
    // Both numbers are parsed before any option is written, so a refused field leaves every option
    // unchanged and the dialog open.
    if (!decPlaces) {
        RefuseNotANumber(*m_decPlaces);
        return;
    }
    const std::optional<double> errorValue = RealOf(*m_errorValue);
    if (!errorValue) {
        RefuseNotANumber(*m_errorValue);
        return;
    }
    CProgIniFile& options = ProgOptions();
    // The old values are read before the setters run, so the comparison below sees what the
    // display was using.
    const uint32_t oldDecPlaces = options.GetDecPlaces();
    const double oldErrorValue = options.GetErrorValue();
    const uint32_t oldFormat = options.GetResultViewFormat();
    options.SetDecPlaces(*decPlaces);
    // Delete-before-saving does not count toward m_displayChanged because it changes no shown
    // value.
    options.SetDeleteBeforeSaving(m_deleteBeforeSaving->isChecked());
    options.SetErrorValue(*errorValue);
    // currentIndex is -1 only when the combo has no current entry; the stored format is then kept.
    if (m_format->currentIndex() >= 0)
        options.SetResultViewFormat(static_cast<uint32_t>(m_format->currentIndex()));
    // This compares what the options hold after the setters, not the raw field texts; entering the
    // same 3 decimal places again, with the format and error value unchanged, yields false.
    m_displayChanged = options.GetDecPlaces() != oldDecPlaces || options.GetErrorValue() != oldErrorValue
                       || options.GetResultViewFormat() != oldFormat;
    QDialog::accept();
}
