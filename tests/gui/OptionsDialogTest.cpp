/*
 * Tests the program options dialog against a program-wide CProgIniFile. COptionsWorld fills that
 * file with known values and installs it through ProgramWide for its own lifetime, so CDlgOptions,
 * which takes no arguments, reads and writes these values. Some tests construct the dialog
 * directly. Others call CDlgOptions::Edit and fill the fields from a zero-delay timer inside its
 * modal loop. The checks cover what the fields show, what OK stores and Cancel discards, the value
 * Edit returns, and the prompt that the test platform records for input that is not a number.
 */
#include "OptionsDialogTest.h"

#include "DlgOptions.h"
#include "ProgIniFile.h"
#include "TestPlatform.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// Program options of a user with their own settings.
class COptionsWorld {
public:
    // The values the tests expect to see: 2 decimal places, error value -1.5, format 0, and the
    // four paths.
    COptionsWorld()
    {
        options.SetDecPlaces(2);
        options.SetErrorValue(-1.5);
        options.SetResultViewFormat(0);
        options.SetUserFolder("/home/tech/zel");
        options.SetOptionsFilePath("/home/tech/zel/ZelCanConfig.OPT");
        options.SetReportFilePath("/home/tech/zel/ZelCanConfig.LOG");
        options.SetDeviceFilePath("/opt/zel/Config/zelconfig_devices.ini");
    }

    CTestPlatform platform;
    CProgIniFile options;
    // Declared after options, so the scope binds an object that already exists and is released
    // before it.
    ProgramWide<CProgIniFile>::Scope scope{options};
};

QLineEdit& Field(const QDialog& dialog, const char* name)
{
    return *dialog.findChild<QLineEdit*>(name);
}

// A click on the box itself: a check box row may be wider than its box and text.
void ClickBox(QCheckBox* box)
{
    // The point sits 4 pixels from the left edge at half the height, for example (4, 10) for a box
    // 20 pixels high.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
}

void Type(QLineEdit& edit, const QString& text)
{
    // Clearing the field first makes the typed text replace the old value instead of adding to it.
    edit.clear();
    QTest::keyClicks(&edit, text);
}

void Click(const QDialog& dialog, QDialogButtonBox::StandardButton button)
{
    QTest::mouseClick(dialog.findChild<QDialogButtonBox*>()->button(button), Qt::LeftButton);
}

QStringList Texts(const QDialog& dialog)
{
    QStringList texts;
    // Line edits and labels are pooled, so the path and version checks pass whichever widget shows
    // the text.
    for (const QLineEdit* edit : dialog.findChildren<QLineEdit*>())
        texts << edit->text();
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        texts << label->text();
    return texts;
}

} // namespace

void OptionsDialogTest::showsTheOptionsFilesAndVersion()
{
    COptionsWorld world;
    // Set before the dialog is built, so the dialog opens on the third of its four formats.
    world.options.SetResultViewFormat(2);
    CDlgOptions dialog;

    QCOMPARE(dialog.windowTitle(), QString("Program Options"));
    const auto* format = dialog.findChild<QComboBox*>("format");
    QCOMPARE(format->count(), 4);
    QCOMPARE(format->currentText(), QString("Raw Hex"));
    QCOMPARE(Field(dialog, "decPlaces").text(), QString("2"));
    QCOMPARE(Field(dialog, "errorValue").text(), QString("-1.5"));
    // The box starts checked. The later test clicks it once and expects GetDeleteBeforeSaving to
    // be false after OK and true after Cancel.
    QVERIFY(dialog.findChild<QCheckBox*>()->isChecked());
    const QStringList texts = Texts(dialog);
    for (const char* path : {"/home/tech/zel", "/home/tech/zel/ZelCanConfig.OPT", "/home/tech/zel/ZelCanConfig.LOG",
                             "/opt/zel/Config/zelconfig_devices.ini"})
        QVERIFY2(texts.contains(path), path);
    QVERIFY(texts.contains("Programm Version: ZELCANCONFIG - Version 1.3 - Revision 9 (23.10.2012)"));
    // Exactly one text must match, with any digits for width and height.
    QVERIFY(texts.filter(QRegularExpression("^Bildschirm Auflösung \\(BxH\\): \\d+ x \\d+$")).size() == 1);
}

void OptionsDialogTest::okTakesTheFieldsAndCancelKeepsThem_data()
{
    QTest::addColumn<QString>("decPlaces");
    QTest::addColumn<QString>("errorValue");
    QTest::addColumn<int>("format");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<uint>("storedDecPlaces");
    QTest::addColumn<double>("storedErrorValue");
    QTest::addColumn<uint>("storedFormat");
    QTest::addColumn<bool>("redraw");

    // Typing 12 is expected to be stored as 10.
    QTest::newRow("12 decimal places stored as 10") << "12" << "-1.5" << 0 << true << 10u << -1.5 << 0u << true;
    QTest::newRow("Cancel keeps the old error value") << "3" << "99.25" << 1 << false << 2u << -1.5 << 0u << false;
    QTest::newRow("new error value") << "2" << "1e3" << 0 << true << 2u << 1000.0 << 0u << true;
    QTest::newRow("new format") << "2" << "-1.5" << 3 << true << 2u << -1.5 << 3u << true;
    // "-1.50" parses to the stored -1.5, so nothing changes and Edit is expected to report no
    // redraw even after OK.
    QTest::newRow("OK without a change redraws nothing") << "2" << "-1.50" << 0 << true << 2u << -1.5 << 0u << false;
}

void OptionsDialogTest::okTakesTheFieldsAndCancelKeepsThem()
{
    QFETCH(QString, decPlaces);
    QFETCH(QString, errorValue);
    QFETCH(int, format);
    QFETCH(bool, ok);
    QFETCH(uint, storedDecPlaces);
    QFETCH(double, storedErrorValue);
    QFETCH(uint, storedFormat);
    QFETCH(bool, redraw);
    COptionsWorld world;
    // Capturing by reference is fine here because Edit does not return until this lambda has
    // closed the dialog, so the fetched locals are still alive.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<CDlgOptions*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        Type(Field(*dialog, "decPlaces"), decPlaces);
        Type(Field(*dialog, "errorValue"), errorValue);
        dialog->findChild<QComboBox*>("format")->setCurrentIndex(format);
        ClickBox(dialog->findChild<QCheckBox*>());
        Click(*dialog, ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel);
    });

    // Edit's return value is compared with the expected redraw flag, which is true only for OK
    // with a changed value.
    QCOMPARE(CDlgOptions::Edit(), redraw);

    QCOMPARE(world.options.GetDecPlaces(), storedDecPlaces);
    QCOMPARE(world.options.GetErrorValue(), storedErrorValue);
    QCOMPARE(world.options.GetResultViewFormat(), storedFormat);
    QCOMPARE(world.options.GetDeleteBeforeSaving(), !ok);
}

void OptionsDialogTest::aFieldWithoutANumberKeepsTheDialogOpen()
{
    COptionsWorld world;
    CDlgOptions dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // A lone minus sign is not a number.
    Type(Field(dialog, "errorValue"), "-");

    Click(dialog, QDialogButtonBox::Ok);

    QVERIFY(dialog.isVisible());
    // The dialog stays open, shows the prompt once, and keeps -1.5. A valid 7 then closes it and
    // is stored.
    QCOMPARE(world.platform.prompt.Shown(), std::vector<std::string>{"Please enter a number."});
    QCOMPARE(world.options.GetErrorValue(), -1.5);
    Type(Field(dialog, "errorValue"), "7");
    Click(dialog, QDialogButtonBox::Ok);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(world.options.GetErrorValue(), 7.0);
}
