// The live plot window in the real main window, on the simulated module.
#include "AppFixture.h"
#include "MainFrm.h"
#include "PythonCanReader.h"
#include "PlotWindow.h"
#include "ZelConfigView.h"
#include "ZelGridBase.h"
#include "ZelGridSignals.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

#include <clocale>
#include <cmath>

class LivePlotTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void CurvesMoveAndPauseStopsThem();
    void MarkedRowsOfTheSignalsGridArePlotted();
    void RecordWritesTheSignalsOfThePlotUntilStop();
    void RecordRawFramesWritesEveryFrameForPythonCan();
    void NoRecordingOverwritesTheReportLog();
    void LiveTicksDrawTheSameCurvesAsAWholeRepaint();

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

void LivePlotTest::NoRecordingOverwritesTheReportLog()
{
    CPlotWindow* window = OpenFromDeviceMenu();
    QVERIFY(window != nullptr);
    const std::string log = ReportLog().Path();
    ZEL_REPORT(0, "a line the recording must leave");
    const std::string before = ReadFile(log);
    QVERIFY(!before.empty());
    for (QPushButton* button : {window->RecordButton(), window->RecordRawButton()}) {
        m_fixture->dialogs.answers.push_back(log);
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(!window->Recording());
        QVERIFY(window->RecordingText().isEmpty());
        QVERIFY2(LastShown(m_fixture->prompt).find("is the program's report log") != std::string::npos,
                 LastShown(m_fixture->prompt).c_str());
    }
    QCOMPARE(ReadFile(log).substr(0, before.size()), before);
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

void LivePlotTest::RecordRawFramesWritesEveryFrameForPythonCan()
{
    CPlotWindow* window = OpenFromDeviceMenu();
    QVERIFY(window != nullptr);
    Ticks(2);
    const std::string path = m_fixture->PathIn("frames.log");
    m_fixture->dialogs.answers.push_back(path);
    QTest::mouseClick(window->RecordRawButton(), Qt::LeftButton);
    QVERIFY(window->RecordingRaw());
    // A busy test machine must not eat the ticks' budget: on this clock decoding takes no time.
    CFakeClock calm;
    IClock* clock = Platform().clock;
    Platform().clock = &calm;
    CAppFixture::World().ClearFrameLog();
    Ticks(15);
    Platform().clock = clock;
    QVERIFY(window->StatusLabel()->text().contains(QString::fromStdString(path)));
    QTest::mouseClick(window->RecordRawButton(), Qt::LeftButton);
    QVERIFY(!window->RecordingRaw());
    QCOMPARE(window->RecordRawButton()->text(), QStringLiteral("Record raw &frames..."));

    // Every frame the module sent since the start, in order, with its identifier and data bytes;
    // when a tick came so late that the driver's queue overflowed, the frames it kept.
    QStringList sent;
    for (const ZelSimLogEntry& entry : CAppFixture::World().FrameLog()) {
        if (entry.origin != ZelSimOrigin::Module)
            continue;
        const QByteArray data(reinterpret_cast<const char*>(entry.frame.data), entry.frame.dlc);
        sent.append(QString::number(entry.frame.id, 16).toUpper() + QLatin1Char(' ') + QString::fromLatin1(data.toHex()));
    }
    const QStringList read =
        QString::fromStdString(ReadWithPythonCan(path)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY2(sent.size() > 100, qPrintable(QString::number(sent.size())));
    const bool allKept = ActiveDevice().DroppedFrames() == 0;
    if (allKept)
        QCOMPARE(read.size(), sent.size());
    double previous = 0.0;
    qsizetype next = 0;
    for (qsizetype n = 0; n < read.size(); ++n) {
        const QStringList fields = read[n].split(QLatin1Char(' '));
        QCOMPARE(fields.size(), 4);
        QCOMPARE(fields[1], QStringLiteral("Kvaser_Virtual_1_1"));
        const QString frame = fields[2] + QLatin1Char(' ') + fields[3];
        while (!allKept && next < sent.size() && sent[next] != frame)
            ++next;
        QVERIFY2(next < sent.size(), qPrintable(frame));
        QCOMPARE(frame, sent[next++]);
        // Times as the driver stamped them: never backwards, spread over the ticks' time.
        QVERIFY(fields[0].toDouble() >= previous);
        previous = fields[0].toDouble();
    }
    const double spread = read.back().split(QLatin1Char(' '))[0].toDouble() - read.front().split(QLatin1Char(' '))[0].toDouble();
    QVERIFY2(spread > 0.3, qPrintable(QString::number(spread)));
}

// While live, each tick scrolls the curves and draws only the new columns; the picture is the
// one a whole repaint draws.
void LivePlotTest::LiveTicksDrawTheSameCurvesAsAWholeRepaint()
{
    CSampleStore store;
    const auto feed = [&store](double from, double to) {
        for (double t = from; t < to; t += 1.0 / 1570.0) {
            const std::vector<LiveValue> values{{1, 5.0 + 4.0 * std::sin(t * 3.0)}, {2, std::fmod(t, 4.0) * 2.5}};
            store.OnFrame(t, values);
        }
    };
    CPlotWidget plot(store, {{1, QStringLiteral("Sine"), QStringLiteral("V"), 0.0, 10.0, {}},
                             {2, QStringLiteral("Ramp"), QStringLiteral("V"), 0.0, 10.0, {}}});
    plot.resize(900, 400);
    plot.SetYAxis(CPlotWidget::YAxis::SignalRanges);
    QImage live(plot.size(), QImage::Format_ARGB32_Premultiplied);
    double seconds = 12.0;
    feed(0.0, seconds);
    plot.render(&live);
    for (int tick = 0; tick < 25; ++tick) {
        feed(seconds, seconds + 0.1);
        seconds += 0.1;
        plot.render(&live);
    }
    QVERIFY(plot.ShownTimes().begin > 2.0);
    plot.SetYAxis(CPlotWidget::YAxis::SignalRanges); // draws the curves whole
    QImage whole(plot.size(), QImage::Format_ARGB32_Premultiplied);
    plot.render(&whole);
    int differing = 0;
    for (int y = 0; y < live.height(); ++y) {
        for (int x = 0; x < live.width(); ++x)
            differing += live.pixel(x, y) != whole.pixel(x, y) ? 1 : 0;
    }
    // A sample right on a column border may fall on either side of it.
    QVERIFY2(differing < 40, qPrintable(QString::number(differing)));
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    LivePlotTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "LivePlotTest.moc"
