/*
 * Stacks a row of controls, a wrapping status line and the plot widget, and lets a 100 ms timer
 * drive the live work: each tick flushes both recorders, refreshes the status line and repaints
 * the plot unless it is paused. A recording starts by adding its recorder to the live signals'
 * sinks, which feed it the received frames, and ends by taking it out again. A failed flush or
 * close also takes it out and reports the failure in the status line and in a message box.
 * m_recorded keeps the summary of the last ended or failed recording until a new one begins.
 */
#include "PlotWindow.h"

#include "LiveSignals.h"
#include "Platform.h"
#include "PlatformDialogs.h"
#include "ProgIniFile.h"
#include "ReportFile.h"
#include "ScreenFit.h"
#include "ZelDevice.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// One choice of the time span box: its text, and the plot's window length, kept as the item's
// data.
struct TimeSpan {
    const char* text;
    double seconds;
};
// The first entry, shown at start, equals the plot widget's default window of 10 seconds, so box
// and plot agree before any choice.
constexpr TimeSpan kTimeSpans[] = {{"10 s", 10.0}, {"60 s", 60.0}, {"5 min", 300.0}};

} // namespace

CPlotWindow::CPlotWindow(CLiveSignals& live, const QString& deviceName, std::vector<PlotSignal> plotted,
                         QWidget* parent)
    : QWidget(parent, Qt::Window), m_live(live)
{
    // Closing, by Escape too, destroys the window, and its destructor stops both recordings.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Live Plot - ") + deviceName);
    // The signals now belong to the plot; the window reads them back through Plotted(), as
    // StartRecording does.
    m_plot = new CPlotWidget(live.Store(), std::move(plotted), this);
    m_plot->SetDecimals(static_cast<int>(ProgOptions().GetDecPlaces()));
    auto* layout = new QVBoxLayout(this);
    // BuildControls creates m_recordState, so it must run before the status line is added below.
    layout->addWidget(BuildControls());
    layout->addWidget(m_recordState);
    // Stretch 1: the plot takes all the height the controls and status line leave.
    layout->addWidget(m_plot, 1);
    // Within shrinks 960x560 to the screen's free area less the window frame.
    resize(CScreenFit::Within(*this, QSize(960, 560)));

    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &CPlotWindow::OnTick);
    // 100 ms gives ten flushes, status updates and repaints a second.
    m_timer->start(kRepaintMs);
}

CPlotWindow::~CPlotWindow()
{
    // Stop writes a summary only for an open recorder, so one never started leaves m_recorded as
    // it is.
    Stop(m_recorder, "rows");
    Stop(m_rawRecorder, "frames");
}

QWidget* CPlotWindow::BuildControls()
{
    auto* controls = new QWidget(this);
    auto* row = new QHBoxLayout(controls);
    row->setContentsMargins(0, 0, 0, 0);

    m_timeSpan = new QComboBox(controls);
    for (const TimeSpan& span : kTimeSpans)
        m_timeSpan->addItem(QString::fromLatin1(span.text), span.seconds);
    auto* timeLabel = new QLabel(QStringLiteral("&Time span:"), controls);
    timeLabel->setBuddy(m_timeSpan);
    // Connected after the items are added, so filling the list calls nothing on the plot.
    connect(m_timeSpan, &QComboBox::currentIndexChanged, this,
            [this](int index) { m_plot->SetWindowSeconds(m_timeSpan->itemData(index).toDouble()); });

    m_yAxis = new QComboBox(controls);
    m_yAxis->addItem(QStringLiteral("Fit to data"));
    m_yAxis->addItem(QStringLiteral("Signal ranges (From..To)"));
    auto* yLabel = new QLabel(QStringLiteral("&Y axis:"), controls);
    yLabel->setBuddy(m_yAxis);
    // Index 0 must stay "Fit to data"; every other index means signal ranges.
    connect(m_yAxis, &QComboBox::currentIndexChanged, this, [this](int index) {
        m_plot->SetYAxis(index == 0 ? CPlotWidget::YAxis::FitToData : CPlotWidget::YAxis::SignalRanges);
    });

    m_pause = new QPushButton(QStringLiteral("&Pause"), controls);
    // Checkable, so toggled hands the paused state to OnPause.
    m_pause->setCheckable(true);
    connect(m_pause, &QPushButton::toggled, this, &CPlotWindow::OnPause);
    m_record = new QPushButton(QStringLiteral("&Record..."), controls);
    connect(m_record, &QPushButton::clicked, this, &CPlotWindow::OnRecord);
    m_recordRaw = new QPushButton(QStringLiteral("Record raw &frames..."), controls);
    connect(m_recordRaw, &QPushButton::clicked, this, &CPlotWindow::OnRecordRaw);
    // A line of its own that wraps: long file names never widen the window beyond the screen.
    m_recordState = new QLabel(this);
    m_recordState->setWordWrap(true);
    m_recordState->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    row->addWidget(timeLabel);
    row->addWidget(m_timeSpan);
    row->addSpacing(12);
    row->addWidget(yLabel);
    row->addWidget(m_yAxis);
    row->addSpacing(12);
    row->addWidget(m_pause);
    row->addWidget(m_record);
    row->addWidget(m_recordRaw);
    // The stretch keeps the controls packed to the left.
    row->addStretch(1);
    return controls;
}

void CPlotWindow::OnPause(bool paused)
{
    // "Record..." has the R.
    m_pause->setText(paused ? QStringLiteral("Res&ume") : QStringLiteral("&Pause"));
    // Besides freezing the shown span, pausing makes OnTick skip the repaint.
    m_plot->SetPaused(paused);
}

void CPlotWindow::HoldTicks()
{
    // With the timer stopped there are no flushes, no status updates and no repaints until
    // ResumeTicks.
    m_timer->stop();
}

void CPlotWindow::ResumeTicks()
{
    // QTimer::start also restarts a running timer, so a call without HoldTicks only delays the
    // next tick.
    m_timer->start(kRepaintMs);
}

void CPlotWindow::OnTick()
{
    // The files get the lines at least once a second whatever the frames' own times say.
    Flush(m_recorder, "rows");
    // Both flushes come before ShowRecordingState, so a failure found in this tick already shows
    // in its status line.
    Flush(m_rawRecorder, "frames");
    ShowRecordingState();
    if (!m_plot->Paused())
        m_plot->update();
}

void CPlotWindow::Flush(CLineRecorder& recorder, const char* unit)
{
    // A negative result is a failure: the recorder leaves the sinks first, so no further frames
    // reach it, and then the failure is told.
    if (recorder.Flush() < 0) {
        m_live.Sinks().Remove(&recorder);
        TellFailure(recorder, unit);
    }
}

void CPlotWindow::TellFailure(const CLineRecorder& recorder, const char* unit)
{
    // For example "Recording to /data/run.csv failed after 120 rows".
    m_recorded = QStringLiteral("Recording to %1 failed after %2 %3")
                     .arg(QString::fromStdString(recorder.Path()))
                     .arg(recorder.Lines())
                     .arg(QString::fromUtf8(unit));
    // The status line is updated before the modal box opens, so it already reads the failure while
    // the box waits.
    ShowRecordingState();
    Platform().prompt->Show(recorder.Text(), PromptButtons::Ok, PromptIcon::Error);
}

// A recording that failed since the last tick still reads "Stop": the click tells the failure.
void CPlotWindow::OnRecord()
{
    if (m_recorder.IsOpen() || m_recorder.FailureUntold())
        Stop(m_recorder, "rows");
    else
        StartRecording();
    ShowRecordingState();
}

void CPlotWindow::OnRecordRaw()
{
    if (m_rawRecorder.IsOpen() || m_rawRecorder.FailureUntold())
        Stop(m_rawRecorder, "frames");
    else
        StartRawRecording();
    ShowRecordingState();
}

void CPlotWindow::StartRecording()
{
    const std::optional<std::string> path =
        PlatformDialogs().SaveFile(this, "Record", RecordingStart("recording.csv"), "CSV (*.csv)", "csv");
    if (!path || RefuseReportLog(*path))
        return;
    std::vector<CCsvRecorder::Column> columns;
    // One CSV column per plotted signal, in plot order: its number and a heading made of name and
    // unit.
    for (const PlotSignal& plotted : m_plot->Plotted())
        columns.push_back({plotted.number, CCsvRecorder::Heading(plotted.name.toStdString(), plotted.unit.toStdString())});
    // Open's result goes to Begin; anything below 1 counts as a failure to open.
    Begin(m_recorder, m_recorder.Open(*path, std::move(columns)));
}

void CPlotWindow::StartRawRecording()
{
    const std::optional<std::string> path = PlatformDialogs().SaveFile(
        this, "Record raw frames", RecordingStart("frames.log"), "can-utils log (*.log)", "log");
    if (!path || RefuseReportLog(*path))
        return;
    const CZelDevice* device = m_live.Device();
    // Without a device the log gets an empty channel name.
    const std::string channel = device != nullptr ? device->LogInterfaceName() : std::string();
    Begin(m_rawRecorder, m_rawRecorder.Open(*path, channel));
}

bool CPlotWindow::RefuseReportLog(const std::string& path)
{
    // The file chooser offers every *.log, the program's own report log too: a recording would overwrite it.
    const QFileInfo chosen(QString::fromStdString(path));
    const QFileInfo log(QString::fromStdString(ReportLog().Path()));
    // canonicalFilePath is empty for a file that does not exist, so unless both exist the absolute
    // paths are compared; two missing files then never match on empty strings.
    const bool same = chosen.exists() && log.exists() ? chosen.canonicalFilePath() == log.canonicalFilePath()
                                                      : chosen.absoluteFilePath() == log.absoluteFilePath();
    if (same)
        Platform().prompt->Show(path + " is the program's report log - choose another file for the recording.",
                                PromptButtons::Ok, PromptIcon::Warning);
    return same;
}

std::string CPlotWindow::RecordingStart(const char* fileName)
{
    const QString folder = QString::fromStdString(ProgOptions().GetUserFolder());
    // An empty setting or a folder that no longer exists falls back to the home folder.
    const QDir start(folder.isEmpty() || !QDir(folder).exists() ? QDir::homePath() : folder);
    return start.filePath(QString::fromUtf8(fileName)).toStdString();
}

void CPlotWindow::Begin(CLineRecorder& recorder, int opened)
{
    // On failure no sink is added and m_recorded keeps the previous summary.
    if (opened < 1) {
        Platform().prompt->Show(recorder.Text(), PromptButtons::Ok, PromptIcon::Error);
        return;
    }
    // Cleared so the status line stops showing the previous recording's summary.
    m_recorded.clear();
    m_live.Sinks().Add(&recorder);
}

void CPlotWindow::Stop(CLineRecorder& recorder, const char* unit)
{
    // Taken out of the sinks before Close, so no frame arrives at a closing recorder.
    m_live.Sinks().Remove(&recorder);
    // Read before Close: only a recorder that was recording gets a summary.
    const bool open = recorder.IsOpen();
    if (recorder.Close() < 0)
        TellFailure(recorder, unit);
    else if (open)
        m_recorded = QStringLiteral("Recorded %1 %2 to %3")
                         .arg(recorder.Lines())
                         .arg(QString::fromUtf8(unit), QString::fromStdString(recorder.Path()));
}

void CPlotWindow::keyPressEvent(QKeyEvent* event)
{
    // Only a plain Escape closes; Escape with a modifier goes to QWidget like any other key.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

QString CPlotWindow::RecordingText() const
{
    return m_recordState->text();
}

void CPlotWindow::ShowRecordingState()
{
    QStringList parts;
    if (m_recorder.IsOpen())
        parts.append(QStringLiteral("Recording to %1 (%2 rows)")
                         .arg(QString::fromStdString(m_recorder.Path()))
                         .arg(m_recorder.Rows()));
    if (m_rawRecorder.IsOpen())
        parts.append(QStringLiteral("Raw frames to %1 (%2 frames)")
                         .arg(QString::fromStdString(m_rawRecorder.Path()))
                         .arg(m_rawRecorder.Frames()));
    if (!m_recorded.isEmpty())
        parts.append(m_recorded);
    // The dropped-frames count joins the line only once frames were dropped.
    if (m_live.DroppedFrames() > 0)
        parts.append(QString::fromStdString(m_live.Device()->DroppedText(" frames dropped since Connect")));
    // The button texts follow whether each recorder is open, so a stopped or failed recording
    // reads "Record..." again.
    m_record->setText(m_recorder.IsOpen() ? QStringLiteral("&Stop") : QStringLiteral("&Record..."));
    m_recordRaw->setText(m_rawRecorder.IsOpen() ? QStringLiteral("Stop raw &frames")
                                                : QStringLiteral("Record raw &frames..."));
    // The parts join with " - "; with nothing to report the line is empty.
    m_recordState->setText(parts.join(QStringLiteral(" - ")));
    // The tooltip repeats the whole line.
    m_recordState->setToolTip(m_recordState->text());
}
