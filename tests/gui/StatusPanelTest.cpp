// The status panel alone: what its four lines and buttons show for a module status, and when it
// forgets a device.
#include "StatusPanel.h"
#include "ZelDevices.h"

#include <QAction>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

void SetStatus(CStatusPanel& panel, const CZelDevice* device, int connection, int data, bool write = false,
               bool equal = true)
{
    ModuleStatus& status = panel.Status();
    status.device = device;
    status.connectionState = connection;
    status.dataState = data;
    status.lastWasWrite = write;
    status.parametersEqual = equal;
    status.lastErrorText = "module silent";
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
        QTest::addColumn<int>("errorsShown");
        QTest::newRow("never connected") << 0 << true << 0 << false << QStringList{"No Conection", "--", ""}
                                         << false << 0;
        QTest::newRow("connected, equal")
            << 1 << true << 0 << false << QStringList{"Connection OK", "Parameter OK", ""} << true << 0;
        QTest::newRow("connected, different, written")
            << 1 << false << 1 << true << QStringList{"Connection OK", "Parameters are Different", "Daten Writing OK"}
            << true << 0;
        QTest::newRow("read") << 1 << true << 1 << false
                              << QStringList{"Connection OK", "Parameter OK", "Data Reading OK"} << true << 0;
        QTest::newRow("connection failed") << -3 << true << 0 << false
                                           << QStringList{"CCP Connection Error", "--", ""} << false << 1;
        QTest::newRow("write failed") << 1 << true << -2 << true
                                      << QStringList{"Connection OK", "Parameter OK", "Error! Data Write -2"} << true
                                      << 1;
        QTest::newRow("both failed") << -1 << false << -5 << false
                                     << QStringList{"CCP Connection Error", "--", "Error! Data Read -5"} << false << 2;
    }

    void LinesFollowTheStatus()
    {
        QFETCH(int, connection);
        QFETCH(bool, equal);
        QFETCH(int, data);
        QFETCH(bool, write);
        QFETCH(QStringList, lines);
        QFETCH(bool, connected);
        QFETCH(int, errorsShown);
        CStatusPanel panel(nullptr);
        QSignalSpy statusBar(&panel, &CStatusPanel::StatusText);
        SetStatus(panel, nullptr, connection, data, write, equal);
        QCOMPARE((QStringList{panel.ConnectionText(), panel.ParameterText(), panel.DataText()}), lines);
        QCOMPARE(panel.ModuleText(), QStringLiteral("--"));
        for (const QPushButton* button : {panel.ReadButton(), panel.WriteButton(), panel.CompareButton()})
            QCOMPARE(button->isEnabled(), connected);
        QCOMPARE(panel.CompareAction()->isEnabled(), connected);
        QCOMPARE(statusBar.count(), errorsShown);
        for (const QList<QVariant>& shown : statusBar)
            QCOMPARE(shown.at(0).toString(), QStringLiteral("module silent"));
    }

    // The lines speak of one device: another device, or a connected one whose channel is gone,
    // brings back the not-connected texts; the same unconnected device keeps its Read result.
    void ForgetsOnlyAnotherDeviceOrALostChannel()
    {
        const CZelDevice first(1, CZelDevice::kUserKind);
        const CZelDevice second(2, CZelDevice::kUserKind);
        CStatusPanel panel(nullptr);

        SetStatus(panel, &first, 0, 1);
        panel.ForgetOtherDevice(&first);
        QCOMPARE(panel.DataText(), QStringLiteral("Data Reading OK"));
        panel.ForgetOtherDevice(&second);
        QCOMPARE(panel.DataText(), QString());
        QCOMPARE(panel.Status().device, &second);

        SetStatus(panel, &first, 1, 1);
        panel.ForgetOtherDevice(&first);
        QCOMPARE(panel.ConnectionText(), QStringLiteral("No Conection"));
        QVERIFY(!panel.ReadButton()->isEnabled());

        SetStatus(panel, &first, 1, 0);
        panel.ForgetOtherDevice(nullptr);
        QCOMPARE(panel.ConnectionText(), QStringLiteral("No Conection"));
        QCOMPARE(panel.Status().device, nullptr);
    }
};

QTEST_MAIN(StatusPanelTest)
#include "StatusPanelTest.moc"
