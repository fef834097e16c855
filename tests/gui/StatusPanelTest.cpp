// The status panel alone: what its four lines and buttons show for a module status, and when it
// forgets a device.
#include "StatusPanel.h"
#include "ZelDevices.h"

#include <QAction>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

// 0 no result, 1 done, a negative code a failure of that code.
std::optional<ZelResult> ResultFor(int state)
{
    // A state of 0 leaves the optional empty, which the panel shows as "no result yet" rather than
    // as success or failure.
    if (state == 0)
        return std::nullopt;
    if (state == 1)
        return ZelResult::Success();
    // Every other value becomes a Failed result that carries the state as its code and the message
    // "module silent", which the status-bar expectations repeat.
    return ZelResult::Failure(ZelOutcome::Failed, state, "module silent");
}

// Writes the panel's own status in place and then calls Update, so the checks see the texts and
// buttons the panel derives from these fields; connection and data use the ResultFor encoding.
void SetStatus(CStatusPanel& panel, const CZelDevice* device, int connection, int data, bool write = false,
               bool equal = true)
{
    ModuleStatus& status = panel.Status();
    status.device = device;
    status.connection = ResultFor(connection);
    status.transfer = ResultFor(data);
    status.lastWasWrite = write;
    status.parametersEqual = equal;
    panel.Update();
}

} // namespace

class StatusPanelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void LinesFollowTheStatus_data()
    {
        QTest::addColumn<int>("connection");
        QTest::addColumn<bool>("equal");
        QTest::addColumn<int>("data");
        QTest::addColumn<bool>("write");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<QStringList>("statusBar");
        // A failed connection reaches the status bar as "Connection Failure: ", a blank line, then
        // the result's message.
        const QString connectionFailure = QStringLiteral("Connection Failure: \n\nmodule silent");
        QTest::newRow("never connected") << 0 << true << 0 << false << QStringList{"No Conection", "--", ""}
                                         << false << QStringList{};
        QTest::newRow("connected, equal")
            << 1 << true << 0 << false << QStringList{"Connection OK", "Parameter OK", ""} << true << QStringList{};
        QTest::newRow("connected, different, written")
            << 1 << false << 1 << true << QStringList{"Connection OK", "Parameters are Different", "Daten Writing OK"}
            << true << QStringList{};
        QTest::newRow("read") << 1 << true << 1 << false
                              << QStringList{"Connection OK", "Parameter OK", "Data Reading OK"} << true
                              << QStringList{};
        QTest::newRow("connection failed") << -3 << true << 0 << false
                                           << QStringList{"CCP Connection Error", "--", ""} << false
                                           << QStringList{connectionFailure};
        QTest::newRow("write failed") << 1 << true << -2 << true
                                      << QStringList{"Connection OK", "Parameter OK", "Error! Data Write -1"} << true
                                      << QStringList{"module silent"};
        // Both results failed, so two StatusText emissions are expected, the connection one first
        // and then the data one.
        QTest::newRow("both failed") << -1 << false << -5 << false
                                     << QStringList{"CCP Connection Error", "--", "Error! Data Read -1"} << false
                                     << QStringList{connectionFailure, "module silent"};
    }

    void LinesFollowTheStatus()
    {
        QFETCH(int, connection);
        QFETCH(bool, equal);
        QFETCH(int, data);
        QFETCH(bool, write);
        QFETCH(QStringList, lines);
        QFETCH(bool, connected);
        QFETCH(QStringList, statusBar);
        CStatusPanel panel(nullptr);
        // The spy records each StatusText emission caused by Update, in order, so an empty list
        // means nothing went to the status bar.
        QSignalSpy shown(&panel, &CStatusPanel::StatusText);
        // No device is given, so the module line stays "--" in every row.
        SetStatus(panel, nullptr, connection, data, write, equal);
        QCOMPARE((QStringList{panel.ConnectionText(), panel.ParameterText(), panel.DataText()}), lines);
        QCOMPARE(panel.ModuleText(), QStringLiteral("--"));
        // Read, Write, Compare and the compare action are enabled exactly in the rows whose
        // connection result is a success.
        for (const QPushButton* button : {panel.ReadButton(), panel.WriteButton(), panel.CompareButton()})
            QCOMPARE(button->isEnabled(), connected);
        QCOMPARE(panel.CompareAction()->isEnabled(), connected);
        QStringList shownTexts;
        for (const QList<QVariant>& text : shown)
            shownTexts.append(text.at(0).toString());
        QCOMPARE(shownTexts, statusBar);
    }

    // The lines speak of one device: another device, or a connected one whose channel is gone,
    // brings back the not-connected texts; the same unconnected device keeps its Read result.
    void ForgetsOnlyAnotherDeviceOrALostChannel()
    {
        const CZelDevice first(1, CZelDevice::kUserKind);
        const CZelDevice second(2, CZelDevice::kUserKind);
        CStatusPanel panel(nullptr);

        // The first device is unconnected (0) and a read has succeeded (1).
        SetStatus(panel, &first, 0, 1);
        // The same unconnected device is passed, so the Read result stays.
        panel.ForgetOtherDevice(&first);
        QCOMPARE(panel.DataText(), QStringLiteral("Data Reading OK"));
        // A different device clears the data line and the status now refers to that device.
        panel.ForgetOtherDevice(&second);
        QCOMPARE(panel.DataText(), QString());
        QCOMPARE(panel.Status().device, &second);

        // Once connected, even the same device is forgotten: the lines return to the unconnected
        // texts and Read is disabled.
        SetStatus(panel, &first, 1, 1);
        panel.ForgetOtherDevice(&first);
        QCOMPARE(panel.ConnectionText(), QStringLiteral("No Conection"));
        QVERIFY(!panel.ReadButton()->isEnabled());

        SetStatus(panel, &first, 1, 0);
        // A null device counts as another device, and the status then holds null.
        panel.ForgetOtherDevice(nullptr);
        QCOMPARE(panel.ConnectionText(), QStringLiteral("No Conection"));
        QCOMPARE(panel.Status().device, nullptr);
    }
};

QTEST_MAIN(StatusPanelTest)
#include "StatusPanelTest.moc"
