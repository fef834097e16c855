#pragma once

#include <QDialog>
#include <QTimer>

#include <array>
#include <cstdint>

class CCcpZelCan;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

// "Send CAN Message": sends one frame with a chosen identifier and up to eight data bytes on
// the channel of the device connected through the session, once per "Send Message" or
// periodically while "Timer ON".
class CDlgCanMessage : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMinIntervalMs = 100;
    static constexpr int kMaxIntervalMs = 10000;

    explicit CDlgCanMessage(CCcpZelCan& session, QWidget* parent = nullptr);

    // 0 when the frame went to the channel, -1 for a refused value, -2 without a connected device.
    int Send();
    const QTimer& SendTimer() const { return m_timer; }

    // Closing ends the timed sending.
    void done(int result) override;

private:
    void ShowStart();
    void TimerClicked();
    void Tick();
    void StopTimer();
    void RefuseInterval();

    CCcpZelCan& m_session;
    QLineEdit* m_canId;
    QComboBox* m_byteCount;
    std::array<QLineEdit*, 8> m_bytes{};
    QCheckBox* m_timerOn;
    QLineEdit* m_interval;
    QPushButton* m_send;
    QTimer m_timer;
    bool m_timerActive = false;
    // A tick that comes while a send or its message box is still open sends nothing.
    bool m_busy = false;
};
