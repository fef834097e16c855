// What a user meets first on a 1600x1000 screen: the keyboard, the first window and status
// lines that speak only of a device that is connected.
#include "AppFixture.h"
#include "MainFrm.h"
#include "ZelConfigDoc.h"
#include "ZelConfigView.h"
#include "ZelGridDevice.h"

#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

namespace {

CZelConfigView& ViewOf(const CAppFixture& fixture)
{
    return *fixture.app->MainFrame()->View();
}

} // namespace

class WindowConventionsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void statusLinesForgetAConnectionTheDeviceNoLongerHas_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("another device selected") << QStringLiteral("select");
        QTest::newRow("File New") << QStringLiteral("new");
        QTest::newRow("channel closed by another CAN channel") << QStringLiteral("channel");
    }
    void statusLinesForgetAConnectionTheDeviceNoLongerHas()
    {
        QFETCH(QString, action);
        CAppFixture fixture;
        fixture.UseUserFolder();
        QVERIFY(fixture.Start());
        CZelConfigView& view = ViewOf(fixture);
        AddModelOn(view, QStringLiteral("Kvaser_Virtual_1_2"));
        AddModelOn(view, QStringLiteral("Kvaser_Virtual_1_1"));
        view.OnConnect();
        fixture.prompt.QueueAnswer(PromptAnswer::No); // the new devices are not saved before the read
        view.OnRead();
        QCOMPARE(view.ConnectionText(), QStringLiteral("Connection OK"));
        QCOMPARE(view.DataText(), QStringLiteral("Data Reading OK"));

        if (action == QLatin1String("select")) {
            view.Tree()->setCurrentItem(view.Tree()->topLevelItem(0)->child(0));
        } else if (action == QLatin1String("new")) {
            fixture.prompt.QueueAnswer(PromptAnswer::No);
            QVERIFY(fixture.app->Document()->FileNew());
        } else {
            CZelGridDevice& grid = *view.DeviceGrid();
            grid.setData(grid.index(CZelGridDevice::kCanChannel, 0), QStringLiteral("Kvaser_Virtual_1_2"),
                         CGridModel::kDropListRole);
            view.OnTimer();
        }

        QCOMPARE(view.ConnectionText(), QStringLiteral("No Conection"));
        QCOMPARE(view.ParameterText(), QStringLiteral("--"));
        QCOMPARE(view.DataText(), QString());
        QVERIFY(!view.ReadButton()->isEnabled());
        QVERIFY(!view.WriteButton()->isEnabled());
        QVERIFY(!view.CompareButton()->isEnabled());
        QVERIFY(view.ConnectButton()->isEnabled());
    }
};

QTEST_MAIN(WindowConventionsTest)
#include "WindowConventionsTest.moc"
