#include "PlotWindow.h"

#include "LiveSignals.h"
#include "Platform.h"
#include "PlatformDialogs.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

struct TimeSpan {
    const char* text;
    double seconds;
};
constexpr TimeSpan kTimeSpans[] = {{"10 s", 10.0}, {"60 s", 60.0}, {"5 min", 300.0}};

} // namespace

CPlotWindow::CPlotWindow(CLiveSignals& live, const QString& deviceName, std::vector<PlotSignal> plotted,
                         QWidget* parent)
    : QWidget(parent, Qt::Window), m_live(live)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Live Plot - ") + deviceName);
    m_plot = new CPlotWidget(live.Store(), std::move(plotted), this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(BuildControls());
    layout->addWidget(m_plot, 1);
    resize(960, 560);

    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &CPlotWindow::OnTick);
    m_timer->start(kRepaintMs);
}

CPlotWindow::~CPlotWindow()
{
    StopRecording();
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
    connect(m_timeSpan, &QComboBox::currentIndexChanged, this,
            [this](int index) { m_plot->SetWindowSeconds(m_timeSpan->itemData(index).toDouble()); });

    m_yAxis = new QComboBox(controls);
    m_yAxis->addItem(QStringLiteral("Fit to data"));
    m_yAxis->addItem(QStringLiteral("Signal ranges (From..To)"));
    auto* yLabel = new QLabel(QStringLiteral("&Y axis:"), controls);
    yLabel->setBuddy(m_yAxis);
    connect(m_yAxis, &QComboBox::currentIndexChanged, this, [this](int index) {
        m_plot->SetYAxis(index == 0 ? CPlotWidget::YAxis::FitToData : CPlotWidget::YAxis::SignalRanges);
    });

    m_pause = new QPushButton(QStringLiteral("&Pause"), controls);
    m_pause->setCheckable(true);
    connect(m_pause, &QPushButton::toggled, this, &CPlotWindow::OnPause);
    m_record = new QPushButton(QStringLiteral("&Record..."), controls);
    connect(m_record, &QPushButton::clicked, this, &CPlotWindow::OnRecord);
    m_recordState = new QLabel(controls);

    row->addWidget(timeLabel);
    row->addWidget(m_timeSpan);
    row->addSpacing(12);
    row->addWidget(yLabel);
    row->addWidget(m_yAxis);
    row->addSpacing(12);
    row->addWidget(m_pause);
    row->addWidget(m_record);
    row->addWidget(m_recordState, 1);
    return controls;
}

void CPlotWindow::OnPause(bool paused)
{
    m_pause->setText(paused ? QStringLiteral("&Resume") : QStringLiteral("&Pause"));
    m_plot->SetPaused(paused);
}

void CPlotWindow::HoldTicks()
{
    m_timer->stop();
}

void CPlotWindow::ResumeTicks()
{
    m_timer->start(kRepaintMs);
}

void CPlotWindow::OnTick()
{
    // The file gets the rows at least once a second whatever the frames' own times say.
    if (m_recorder.IsOpen() && m_recorder.Flush() < 0) {
        m_live.Sinks().Remove(&m_recorder);
        ShowRecordingState();
        Platform().prompt->Show(m_recorder.Text(), PromptButtons::Ok, PromptIcon::Error);
    } else if (m_recorder.IsOpen()) {
        ShowRecordingState();
    }
    if (!m_plot->Paused())
        m_plot->update();
}

void CPlotWindow::OnRecord()
{
    if (m_recorder.IsOpen())
        StopRecording();
    else
        StartRecording();
    ShowRecordingState();
}

void CPlotWindow::StartRecording()
{
    const std::optional<std::string> path =
        PlatformDialogs().SaveFile(this, "Record", "recording.csv", "CSV (*.csv)", "csv");
    if (!path)
        return;
    std::vector<CCsvRecorder::Column> columns;
    for (const PlotSignal& plotted : m_plot->Plotted())
        columns.push_back({plotted.number, CCsvRecorder::Heading(plotted.name.toStdString(), plotted.unit.toStdString())});
    if (m_recorder.Open(*path, std::move(columns)) < 1) {
        Platform().prompt->Show(m_recorder.Text(), PromptButtons::Ok, PromptIcon::Error);
        return;
    }
    m_live.Sinks().Add(&m_recorder);
}

void CPlotWindow::StopRecording()
{
    m_live.Sinks().Remove(&m_recorder);
    if (m_recorder.IsOpen() && m_recorder.Close() < 0)
        Platform().prompt->Show(m_recorder.Text(), PromptButtons::Ok, PromptIcon::Error);
}

void CPlotWindow::ShowRecordingState()
{
    const bool recording = m_recorder.IsOpen();
    m_record->setText(recording ? QStringLiteral("&Stop") : QStringLiteral("&Record..."));
    m_recordState->setText(recording ? QStringLiteral("Recording to %1 (%2 rows)")
                                           .arg(QString::fromStdString(m_recorder.Path()))
                                           .arg(m_recorder.Rows())
                                     : QString());
}
