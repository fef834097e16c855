#include "MainWindow.h"

#include <QTest>
#include <QTreeWidget>

class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void showsTitleAndDeviceTree()
    {
        CMainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.windowTitle(), QString("ZelCanConfig"));
        QCOMPARE(window.DeviceTree()->topLevelItemCount(), 1);
    }
};

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
