#pragma once

#include "CsvRecorder.h"
#include "PlotWidget.h"

#include <QWidget>

class CLiveSignals;
class QComboBox;
class QLabel;
class QPushButton;
class QTimer;

// "Live Plot": the chosen signals of the active device over time, with the choice of time span
// and y axis, pause and resume, and the recording of the same signals into a CSV file.
class CPlotWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRepaintMs = 100;

    CPlotWindow(CLiveSignals& live, const QString& deviceName, std::vector<PlotSignal> plotted,
                QWidget* parent = nullptr);
    ~CPlotWindow() override;

    CPlotWidget* Plot() const { return m_plot; }
    QPushButton* PauseButton() const { return m_pause; }
    QPushButton* RecordButton() const { return m_record; }
    QComboBox* TimeSpanBox() const { return m_timeSpan; }
    QComboBox* YAxisBox() const { return m_yAxis; }
    bool Recording() const { return m_recorder.IsOpen(); }

    // "Record...": asks for the file and starts; "Stop" ends the recording.
    void OnRecord();
    void OnPause(bool paused);
    // While a module transfer runs the window neither repaints nor flushes its recording, so
    // nothing it might tell (a failed recording) comes in the middle of the transfer.
    void HoldTicks();
    void ResumeTicks();

private:
    QWidget* BuildControls();
    void OnTick();
    void StartRecording();
    void StopRecording();
    void ShowRecordingState();

    CLiveSignals& m_live;
    CPlotWidget* m_plot = nullptr;
    QComboBox* m_timeSpan = nullptr;
    QComboBox* m_yAxis = nullptr;
    QPushButton* m_pause = nullptr;
    QPushButton* m_record = nullptr;
    QLabel* m_recordState = nullptr;
    QTimer* m_timer = nullptr;
    CCsvRecorder m_recorder;
};
