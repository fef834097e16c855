#pragma once

#include "CanutilsRecorder.h"
#include "CsvRecorder.h"
#include "PlotWidget.h"

#include <QWidget>

class CLiveSignals;
class QComboBox;
class QLabel;
class QPushButton;
class QTimer;

// "Live Plot": the chosen signals of the active device over time, with the choice of time span
// and y axis, pause and resume, the recording of the same signals into a CSV file and of every
// received frame into a can-utils log; the status line counts the frames dropped.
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
    QPushButton* RecordRawButton() const { return m_recordRaw; }
    QLabel* StatusLabel() const { return m_recordState; }
    QComboBox* TimeSpanBox() const { return m_timeSpan; }
    QComboBox* YAxisBox() const { return m_yAxis; }
    QString RecordingText() const;
    bool Recording() const { return m_recorder.IsOpen(); }
    bool RecordingRaw() const { return m_rawRecorder.IsOpen(); }

    // "Record...": asks for the file and starts; "Stop" ends the recording.
    void OnRecord();
    // "Record raw frames...": the same for the can-utils log.
    void OnRecordRaw();
    void OnPause(bool paused);
    // While a module transfer runs the window neither repaints nor flushes its recording, so
    // nothing it might tell (a failed recording) comes in the middle of the transfer.
    void HoldTicks();
    void ResumeTicks();

protected:
    // Escape closes the window, as it closes the program's dialogs.
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* BuildControls();
    void OnTick();
    void StartRecording();
    void StartRawRecording();
    // True, with a message, when the chosen file is the report log.
    static bool RefuseReportLog(const std::string& path);
    // Adds the opened recorder to the live frames; tells why when it could not be opened.
    void Begin(CLineRecorder& recorder, int opened);
    // Ends the recording; the window then says how many lines (the unit's) went to which file.
    void Stop(CLineRecorder& recorder, const char* unit);
    // Hands the recorder's lines to its file; a failure, now or while frames arrived, stops it
    // and tells why.
    void Flush(CLineRecorder& recorder, const char* unit);
    // In the status line and a message: the failure and how many lines the file keeps.
    void TellFailure(const CLineRecorder& recorder, const char* unit);
    void ShowRecordingState();
    // Where a new recording is offered: the user folder, else the home folder.
    static std::string RecordingStart(const char* fileName);

    CLiveSignals& m_live;
    CPlotWidget* m_plot = nullptr;
    QComboBox* m_timeSpan = nullptr;
    QComboBox* m_yAxis = nullptr;
    QPushButton* m_pause = nullptr;
    QPushButton* m_record = nullptr;
    QPushButton* m_recordRaw = nullptr;
    QLabel* m_recordState = nullptr;
    // What the last recording wrote, for the line after Stop.
    QString m_recorded;
    QTimer* m_timer = nullptr;
    CCsvRecorder m_recorder;
    CCanutilsRecorder m_rawRecorder;
};
