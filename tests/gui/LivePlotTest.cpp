// The live plot window in the real main window, on the simulated module.
#include "AppFixture.h"
#include "CurveLayer.h"
#include "MainFrm.h"
#include "PythonCanReader.h"
#include "LiveSignals.h"
#include "PlotWindow.h"
#include "ZelConfigView.h"
#include "ZelGridBase.h"
#include "ZelGridSignals.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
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
    void ARecordingThatFailsWhileFramesArriveIsTold();
    void NoRecordingOverwritesTheReportLog();
    void LiveTicksDrawTheSameCurvesAsAWholeRepaint();
    void AGapInASignalIsNotBridgedByALine();
    void LabelsFollowTheSizeTheValuesAndTheFont();
    void TheCurveLayerMovedOnFarShowsWhatAFreshOneShows();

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
    m_fixture->Configuration().Add(m_fixture->Models().GetAt(1), CZelDevice::kUserKind);
    m_fixture->Configuration().GetAt(1)->SetCanChannel("Kvaser_Virtual_1_1");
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
    QCOMPARE(window->Plot()->Plotted().size(), std::size_t{m_fixture->ActiveDevice().Signals().CountOn()});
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
    QCOMPARE(plotted[0].name, QString::fromStdString(m_fixture->ActiveDevice().Signals().GetAt(2)->Name()));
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
    const CZelSignals& list = m_fixture->ActiveDevice().Signals();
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
    const bool allKept = m_fixture->ActiveDevice().DroppedFrames() == 0;
    if (allKept)
        QCOMPARE(read.size(), sent.size());
    double previous = 0.0;
    qsizetype next = 0;
    for (qsizetype n = 0; n < read.size(); ++n) {
        const QStringList fields = read[n].split(QLatin1Char(' '));
        QCOMPARE(fields.size(), 4);
        QCOMPARE(fields[1], QStringLiteral("kv12345c1"));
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

// The raw log's disk is full: the recording fails while frames arrive, between two ticks; the
// next tick tells it with the frames the file keeps, and the button offers a new recording.
void LivePlotTest::ARecordingThatFailsWhileFramesArriveIsTold()
{
    CPlotWindow* window = OpenFromDeviceMenu();
    QVERIFY(window != nullptr);
    m_fixture->dialogs.answers.push_back("/dev/full");
    QTest::mouseClick(window->RecordRawButton(), Qt::LeftButton);
    QVERIFY(window->RecordingRaw());
    CanRxFrame frame;
    frame.id = 0x64;
    frame.dlc = 1;
    for (int n = 0; n <= 150; ++n)
        View().LiveSignals().Sinks().OnRawFrame(n * 0.01, frame);
    QVERIFY(!window->RecordingRaw());
    const std::size_t shown = m_fixture->prompt.Shown().size();
    QTest::qWait(3 * CPlotWindow::kRepaintMs);
    QCOMPARE(m_fixture->prompt.Shown().size(), shown + 1);
    QVERIFY2(LastShown(m_fixture->prompt).find("stopped after 0 frames") != std::string::npos &&
                 LastShown(m_fixture->prompt).find("No space left on device") != std::string::npos,
             LastShown(m_fixture->prompt).c_str());
    QVERIFY2(window->StatusLabel()->text().contains(QStringLiteral("Recording to /dev/full failed after 0 frames")),
             qPrintable(window->StatusLabel()->text()));
    QCOMPARE(window->RecordRawButton()->text(), QStringLiteral("Record raw &frames..."));
}

// Pixels in which two pictures differ.
int Differing(const QImage& one, const QImage& other)
{
    int differing = 0;
    for (int y = 0; y < one.height(); ++y) {
        for (int x = 0; x < one.width(); ++x)
            differing += one.pixel(x, y) != other.pixel(x, y) ? 1 : 0;
    }
    return differing;
}

// While live, each tick draws only the columns that moved in and those of the curves with new
// samples; the picture is the one a whole repaint draws, on a short and a long span, for a fast
// signal and a slow one with a pause, ticks with many frames and with none.
void LivePlotTest::LiveTicksDrawTheSameCurvesAsAWholeRepaint()
{
    for (const double span : {10.0, 300.0}) {
        CSampleStore store;
        double slowNext = 0.0;
        const auto feed = [&](double from, double to) {
            for (double t = from; t < to; t += 1.0 / 1500.0) {
                std::vector<LiveValue> values{{1, 5.0 + 4.0 * std::sin(t * 3.0)}};
                if (t >= slowNext) {
                    values.push_back({2, std::fmod(t, 7.0) * 1.4});
                    // A pause of 6 s from 4 s before the end of the first fill.
                    slowNext += slowNext > span - 4.0 && slowNext < span + 2.0 ? 6.0 : 1.0;
                }
                store.OnFrame(t, values);
            }
        };
        CPlotWidget plot(store, {{1, QStringLiteral("Fast"), QStringLiteral("V"), 0.0, 10.0, {}},
                                 {2, QStringLiteral("Slow"), QStringLiteral("V"), 0.0, 10.0, {}}});
        plot.resize(900, 400);
        plot.SetWindowSeconds(span);
        plot.SetYAxis(CPlotWidget::YAxis::SignalRanges);
        QImage live(plot.size(), QImage::Format_ARGB32_Premultiplied);
        double seconds = span + 2.0;
        feed(0.0, seconds);
        plot.render(&live);
        for (int tick = 0; tick < 40; ++tick) {
            const double step = tick % 7 == 3 ? 0.0 : 0.1 * (1 + tick % 3);
            feed(seconds, seconds + step);
            seconds += step;
            plot.render(&live);
        }
        QVERIFY(plot.ShownTimes().begin > 2.0);
        plot.SetYAxis(CPlotWidget::YAxis::SignalRanges); // draws the curves whole
        QImage whole(plot.size(), QImage::Format_ARGB32_Premultiplied);
        plot.render(&whole);
        QVERIFY2(Differing(live, whole) == 0, qPrintable(QStringLiteral("%1 s span: %2 pixels differ")
                                                            .arg(span)
                                                            .arg(Differing(live, whole))));
    }
}

// A line joins the samples of a slow signal, but not across a pause of more than a few of its
// periods: the pause stays empty.
void LivePlotTest::AGapInASignalIsNotBridgedByALine()
{
    CSampleStore store;
    for (int second = 0; second <= 50; ++second) {
        if (second < 20 || second > 30) {
            const LiveValue value{1, 3.3};
            store.OnFrame(second, std::span(&value, 1));
        }
    }
    const QColor colour(200, 0, 0);
    CPlotWidget plot(store, {{1, QStringLiteral("Slow"), QStringLiteral("V"), 0.0, 10.0, colour}});
    plot.resize(900, 400);
    plot.SetWindowSeconds(60.0);
    plot.SetYAxis(CPlotWidget::YAxis::SignalRanges);
    const QImage image = plot.grab().toImage();
    // The curve's row: the one with the most pixels of its colour.
    int curveRow = 0, most = 0;
    for (int y = 0; y < image.height(); ++y) {
        int count = 0;
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, y) == colour ? 1 : 0;
        if (count > most)
            std::tie(curveRow, most) = std::pair(y, count);
    }
    // Widths of the stretches without the colour between its first and last pixel; the time axis
    // grid lines cross the curve in single pixels.
    QList<int> holes;
    int first = -1, last = -1;
    for (int x = 0; x < image.width(); ++x) {
        if (image.pixelColor(x, curveRow) == colour)
            std::tie(first, last) = std::pair(first < 0 ? x : first, x);
    }
    int hole = 0;
    for (int x = first; x <= last; ++x) {
        if (image.pixelColor(x, curveRow) == colour) {
            if (hole > 1)
                holes.append(hole);
            hole = 0;
        } else {
            ++hole;
        }
    }
    const double pixelsPerSecond = (last - first) / 50.0;
    QCOMPARE(holes.size(), 1);
    QVERIFY2(pixelsPerSecond > 5.0, qPrintable(QString::number(pixelsPerSecond)));
    // Nothing between the columns of the samples at 19 s and 31 s.
    QVERIFY2(std::abs(holes.front() - (12.0 * pixelsPerSecond - 1.0)) <= 2.0, qPrintable(QString::number(holes.front())));
}

// The labels around the curves are kept from tick to tick; a plot that was resized, rescaled to
// new values or given another font shows what a plot made for the same state shows.
void LivePlotTest::LabelsFollowTheSizeTheValuesAndTheFont()
{
    CSampleStore store;
    double seconds = 0.0;
    const auto feed = [&](double to, double level) {
        for (; seconds < to; seconds += 0.01) {
            const LiveValue value{1, level + std::sin(seconds)};
            store.OnFrame(seconds, std::span(&value, 1));
        }
    };
    const std::vector<PlotSignal> plotted{{1, QStringLiteral("Wave"), QStringLiteral("V"), 0.0, 10.0, {}}};
    CPlotWidget plot(store, plotted);
    plot.resize(900, 400);
    feed(12.0, 2.0);
    QImage shown(plot.size(), QImage::Format_ARGB32_Premultiplied);
    plot.render(&shown);
    const auto matchesAFreshPlot = [&](const char* after) {
        QImage live(plot.size(), QImage::Format_ARGB32_Premultiplied);
        plot.render(&live);
        CPlotWidget fresh(store, plotted);
        fresh.setFont(plot.font());
        fresh.resize(plot.size());
        QImage expected(fresh.size(), QImage::Format_ARGB32_Premultiplied);
        fresh.render(&expected);
        QVERIFY2(Differing(live, expected) == 0,
                 qPrintable(QStringLiteral("after %1: %2 pixels differ").arg(after).arg(Differing(live, expected))));
    };
    feed(14.0, 40.0);
    matchesAFreshPlot("new values");
    plot.resize(700, 300);
    matchesAFreshPlot("a resize");
    QFont larger = plot.font();
    larger.setPointSizeF(larger.pointSizeF() * 1.5);
    plot.setFont(larger);
    matchesAFreshPlot("a font change");
}

// The layer shows each column's background with its runs over it, the last curve's on top; it
// keeps the pixels of the columns shown in one block that moves on with them and goes back to the
// start now and then: moved on by steps of one column up to a whole width, with some columns
// before the step composed again, it shows what a layer composed whole for the same columns
// shows, across several of those returns.
void LivePlotTest::TheCurveLayerMovedOnFarShowsWhatAFreshOneShows()
{
    const QSize size(24, 10);
    const std::vector<QRgb> colours{qRgb(200, 0, 0), qRgb(0, 150, 0), qRgb(0, 0, 220)};
    const QRgb background = qRgb(255, 255, 255);
    // A run of each curve in each column, some empty, some over others, touching or apart.
    const auto runOf = [&](std::size_t curve, int64_t column) {
        const auto hash = static_cast<int>((column * 7919 + static_cast<int64_t>(curve) * 104729) % 1009);
        if (hash % 5 == 0)
            return CCurveLayer::Run{};
        const int top = hash % size.height();
        return CCurveLayer::Run{top, std::min(size.height() - 1, top + hash % 4)};
    };
    // The picture painted run after run.
    const auto painted = [&](int64_t first) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(background);
        for (int x = 0; x < size.width(); ++x) {
            for (std::size_t curve = 0; curve < colours.size(); ++curve) {
                const CCurveLayer::Run run = runOf(curve, first + x);
                for (int y = run.top; y <= run.bottom; ++y)
                    image.setPixel(x, y, colours[curve]);
            }
        }
        return image;
    };
    const auto setRuns = [&](CCurveLayer& layer, int64_t from, int64_t to) {
        for (std::size_t curve = 0; curve < colours.size(); ++curve) {
            const CCurveLayer::Columns runs = layer.RunsFrom(curve, from);
            for (int64_t column = from; column < to; ++column)
                runs[static_cast<std::size_t>(column - from)] = runOf(curve, column);
        }
    };
    const auto shown = [&](const CCurveLayer& layer, int64_t first) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        layer.Draw(painter, QPoint(0, 0), first);
        return image;
    };
    const int64_t width = size.width();
    CCurveLayer live;
    live.Reset(size, colours, background, 3);
    setRuns(live, 3, width + 3);
    live.Compose(3, width + 3);
    int64_t end = width + 3;
    for (int step = 0; step < 500; ++step) {
        const int64_t moved = 1 + (step * 7) % width;
        const int64_t again = std::min<int64_t>(step % 3, width - moved);
        live.ClearColumns(end, end + moved);
        setRuns(live, end - again, end + moved);
        live.Compose(end - again, end + moved);
        end += moved;
        CCurveLayer fresh;
        fresh.Reset(size, colours, background, end - width);
        setRuns(fresh, end - width, end);
        fresh.Compose(end - width, end);
        const int differing = Differing(shown(live, end - width), shown(fresh, end - width));
        QVERIFY2(differing == 0, qPrintable(QStringLiteral("up to column %1: %2 pixels differ").arg(end).arg(differing)));
        const int wrong = Differing(shown(fresh, end - width), painted(end - width));
        QVERIFY2(wrong == 0, qPrintable(QStringLiteral("up to column %1: %2 pixels wrong").arg(end).arg(wrong)));
    }
    QVERIFY(end > 3 * static_cast<int64_t>(CCurveLayer::kSpareRows + 1) * width); // back to the start three times
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    LivePlotTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "LivePlotTest.moc"
