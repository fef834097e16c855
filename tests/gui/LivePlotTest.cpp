// The live plot window in the real main window, on the simulated module.
#include "AppFixture.h"
#include "MainFrm.h"
#include "PlotWindow.h"
#include "ZelConfigView.h"
#include "ZelGridBase.h"
#include "ZelGridSignals.h"

#include <QApplication>
#include <QComboBox>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

#include <clocale>

class LivePlotTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void CurvesMoveAndPauseStopsThem();
    void MarkedRowsOfTheSignalsGridArePlotted();
    void RecordWritesTheSignalsOfThePlotUntilStop();

private:
    CZelConfigView& View() { return *m_fixture->app->MainFrame()->View(); }
    // The view's live ticks for about the time.
    void Ticks(int count);
    // "Live Plot" from the Device menu.
    CPlotWindow* OpenFromDeviceMenu();

    std::unique_ptr<CAppFixture> m_fixture;
};

void LivePlotTest::init()
{
    m_fixture = std::make_unique<CAppFixture>();
    m_fixture->UseUserFolder();
    QVERIFY(m_fixture->Start());
    UserConfiguration().Add(HardwareModels().GetAt(1), CZelDevice::kUserKind);
    UserConfiguration().GetAt(1)->SetCanChannel("Kvaser_Virtual_1_1");
    View().UpdateViews(CZelConfigView::kAll);
    View().OnConnect();
    m_fixture->prompt.QueueAnswer(PromptAnswer::No); // the new device is not saved before the read
    View().OnRead();
}

void LivePlotTest::cleanup()
{
    m_fixture->app->ExitInstance();
    m_fixture.reset();
}

void LivePlotTest::Ticks(int count)
{
    for (int tick = 0; tick < count; ++tick) {
        QTest::qWait(30);
        View().OnTimer();
    }
    QCoreApplication::processEvents();
}

CPlotWindow* LivePlotTest::OpenFromDeviceMenu()
{
    m_fixture->app->MainFrame()->FindAction(QStringLiteral("Live Plot"))->trigger();
    const QList<CPlotWindow*> windows = View().findChildren<CPlotWindow*>();
    return windows.size() == 1 ? windows.front() : nullptr;
}

void LivePlotTest::CurvesMoveAndPauseStopsThem()
{
    CPlotWindow* window = OpenFromDeviceMenu();
    QVERIFY(window != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(window->Plot()->Plotted().size(), std::size_t{ActiveDevice().Signals().CountOn()});
    Ticks(10);
    const QImage first = window->Plot()->grab().toImage();
    Ticks(10);
    const QImage moved = window->Plot()->grab().toImage();
    QVERIFY(first != moved);

    QTest::mouseClick(window->PauseButton(), Qt::LeftButton);
    QCOMPARE(window->PauseButton()->text(), QStringLiteral("Res&ume"));
    const QImage paused = window->Plot()->grab().toImage();
    Ticks(10);
    QCOMPARE(window->Plot()->grab().toImage(), paused);

    QTest::mouseClick(window->PauseButton(), Qt::LeftButton);
    Ticks(5);
    QVERIFY(window->Plot()->grab().toImage() != paused);
    window->TimeSpanBox()->setCurrentIndex(2);
    QCOMPARE(window->Plot()->WindowSeconds(), 300.0);
    QCOMPARE(window->Plot()->ShownTimes().end, 300.0);
}

void LivePlotTest::MarkedRowsOfTheSignalsGridArePlotted()
{
    CZelGridSignals& grid = *View().SignalsGrid();
    const QModelIndexList marked = {grid.index(2, 1), grid.index(1, 3), grid.index(2, 2)};
    grid.CellsCommand(CZelGridSignals::kLivePlot, marked.front(), marked);
    const QList<CPlotWindow*> windows = View().findChildren<CPlotWindow*>();
    QCOMPARE(windows.size(), 1);
    const std::vector<PlotSignal>& plotted = windows.front()->Plot()->Plotted();
    QCOMPARE(plotted.size(), std::size_t{2});
    QCOMPARE(plotted[0].number, 2u);
    QCOMPARE(plotted[1].number, 3u);
    QCOMPARE(plotted[0].name, QString::fromStdString(ActiveDevice().Signals().GetAt(2)->Name()));
    QVERIFY(plotted[0].colour != plotted[1].colour);
}

void LivePlotTest::RecordWritesTheSignalsOfThePlotUntilStop()
{
    CPlotWindow* window = OpenFromDeviceMenu();
    QVERIFY(window != nullptr);
    const std::string path = m_fixture->PathIn("run.csv");
    m_fixture->dialogs.answers.push_back(path);
    QTest::mouseClick(window->RecordButton(), Qt::LeftButton);
    QVERIFY(window->Recording());
    QCOMPARE(window->RecordButton()->text(), QStringLiteral("&Stop"));
    Ticks(15);
    // Rows reach the file while the recording runs.
    QVERIFY(ReadFile(path).size() > 100);
    QTest::mouseClick(window->RecordButton(), Qt::LeftButton);
    QVERIFY(!window->Recording());
    QCOMPARE(window->RecordButton()->text(), QStringLiteral("&Record..."));

    const QStringList lines = QString::fromStdString(ReadFile(path)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY(lines.size() > 3);
    const CZelSignals& list = ActiveDevice().Signals();
    std::string header = "Time [s]";
    for (uint32_t n = 1; n <= list.Count(); ++n) {
        if (list.GetAt(n)->On() != 0)
            header += "," + list.GetAt(n)->Name() + " [" + list.GetAt(n)->Unit() + "]";
    }
    QCOMPARE(lines.front(), QString::fromStdString(header));
    for (const QString& line : lines)
        QCOMPARE(line.count(QLatin1Char(',')), static_cast<qsizetype>(list.CountOn()));
    QVERIFY(lines[1].startsWith(QStringLiteral("0.000000,")));
    const std::size_t size = ReadFile(path).size();
    Ticks(5);
    QCOMPARE(ReadFile(path).size(), size);
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    LivePlotTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "LivePlotTest.moc"
