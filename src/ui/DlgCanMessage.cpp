/*
 * Builds the CAN message dialog and sends its frame through the session's channel, either from the
 * Send button or from a QTimer. Send checks the identifier, the byte count and all eight byte
 * fields before writing. Ticking the timer box starts the timer with the entered interval and
 * disables the Send button. StopTimer undoes both and is reached from clearing the box, from a
 * tick after a failed send, and from done. m_busy keeps a tick from starting a send while another
 * is still running.
 */
#include "DlgCanMessage.h"

#include "Mnemonics.h"
#include "CanChannel.h"
#include "CcpZelCan.h"
#include "NumberEdit.h"
#include "Platform.h"
#include "ZelValueRules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int32_t kStartCanId = 2000;
constexpr double kStartIntervalSeconds = 1.0;

void Tell(const char* text)
{
    Platform().prompt->Show(text, PromptButtons::Ok, PromptIcon::Warning);
}

} // namespace

CDlgCanMessage::CDlgCanMessage(CCcpZelCan& session, QWidget* parent)
    : QDialog(parent)
    , m_session(session)
    , m_canId(NewWholeEdit(this))
    , m_byteCount(new QComboBox(this))
    , m_timerOn(new QCheckBox("&Timer ON", this))
    , m_interval(NewRealEdit(this))
    , m_send(new QPushButton("&Send Message", this))
{
    setWindowTitle("Send CAN Message");
    m_canId->setObjectName("canId");
    m_byteCount->setObjectName("byteCount");
    m_timerOn->setObjectName("timerOn");
    m_interval->setObjectName("interval");
    m_send->setObjectName("sendMessage");
    // Index n holds the count n + 1, so index 0 means one byte.
    for (int count = 1; count <= 8; ++count)
        m_byteCount->addItem(QString::number(count));

    FitNumberWidth(*m_canId, "00000");
    FitNumberWidth(*m_interval, "00.000");
    auto* frame = new QFormLayout;
    frame->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    frame->addRow("CAN-&ID (0..2047)", m_canId);
    frame->addRow("&Bytezahl (1..8)", m_byteCount);

    auto* data = new QGroupBox("Data Bytes", this);
    auto* bytes = new QGridLayout(data);
    for (std::size_t n = 0; n < m_bytes.size(); ++n) {
        m_bytes[n] = NewWholeEdit(data);
        m_bytes[n]->setObjectName(QString("byte%1").arg(n + 1));
        FitNumberWidth(*m_bytes[n], "0000");
        auto* label = new QLabel(QStringLiteral("&%1").arg(n + 1), data);
        label->setAlignment(Qt::AlignCenter);
        label->setBuddy(m_bytes[n]);
        bytes->addWidget(label, 0, static_cast<int>(n));
        bytes->addWidget(m_bytes[n], 1, static_cast<int>(n));
    }

    // The timer fields come after the data bytes, as shown.
    setTabOrder(m_bytes.back(), m_timerOn);
    setTabOrder(m_timerOn, m_interval);
    setTabOrder(m_interval, m_send);

    auto* timed = new QFormLayout;
    timed->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    timed->addRow(m_timerOn);
    timed->addRow("I&nterval [sec]", m_interval);

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(m_send, QDialogButtonBox::ActionRole);
    buttons->addButton(QDialogButtonBox::Close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(frame);
    layout->addWidget(data);
    layout->addLayout(timed);
    layout->addWidget(buttons);
    // As large as the fields need and no larger.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_send, &QPushButton::clicked, this, &CDlgCanMessage::Send);
    connect(buttons, &QDialogButtonBox::rejected, this, &CDlgCanMessage::reject);
    connect(m_timerOn, &QCheckBox::clicked, this, &CDlgCanMessage::TimerClicked);
    connect(&m_timer, &QTimer::timeout, this, &CDlgCanMessage::Tick);
    MarkDialogButtons(*buttons);
    ShowStart();
    m_canId->setFocus();
}

void CDlgCanMessage::ShowStart()
{
    m_byteCount->setCurrentIndex(0);
    ShowNumber(*m_canId, kStartCanId);
    ShowNumber(*m_interval, kStartIntervalSeconds);
    m_timerOn->setChecked(false);
    for (QLineEdit* byte : m_bytes)
        ShowNumber(*byte, 0);
    m_send->setEnabled(true);
}

int CDlgCanMessage::Send()
{
    // A refused identifier shows the rule's label and its reason, then puts 0 in the field.
    const ZelChecked<int64_t> canId = CheckWhole(ZelField::CanId, m_canId->text().toStdString());
    if (!canId.Ok()) {
        Platform().prompt->Show("Set CAN ID <= 0 and < 2047\n" + std::string(RuleOf(ZelField::CanId).label) + " " +
                                    canId.refusal,
                                PromptButtons::Ok, PromptIcon::Warning);
        ShowNumber(*m_canId, 0);
        return -1;
    }
    if (m_byteCount->currentIndex() < 0) {
        Tell("No Valid DLC");
        return -1;
    }
    // The clamp keeps the length within 1..8, whatever number the item text holds.
    const int count = std::clamp(m_byteCount->currentText().toInt(), 1, 8);
    std::array<uint8_t, 8> buffer{};
    // All eight fields are checked and copied even when fewer bytes are sent. Any refused field
    // ends the send with -1, and Write gets the count as the length.
    for (std::size_t n = 0; n < m_bytes.size(); ++n) {
        const std::optional<int64_t> value =
            RuledValueOf(*m_bytes[n], ZelField::DataByte, QStringLiteral("Data byte %1").arg(n + 1));
        if (!value)
            return -1;
        buffer[n] = static_cast<uint8_t>(*value);
    }
    CCanChannel* channel = m_session.Channel();
    if (channel == nullptr) {
        Tell("No Valid Can Channel");
        return -2;
    }
    channel->Write(static_cast<uint32_t>(canId.value), buffer.data(), static_cast<uint8_t>(count), 0, 0);
    return 0;
}

void CDlgCanMessage::TimerClicked()
{
    if (!m_timerOn->isChecked()) {
        // Clearing the box stops the timed sending at once.
        StopTimer();
        return;
    }
    const std::optional<double> seconds = RealOf(*m_interval);
    // Whole milliseconds; rounding keeps 0.1 s from coming out as 99 ms.
    const long long ms = seconds ? std::llround(*seconds * 1000.0) : 0;
    // The bounds are whole milliseconds: 0.1 s gives 100, the lowest value accepted. A missing or
    // unreadable value gives 0 and is refused.
    if (ms < kMinIntervalMs || ms > kMaxIntervalMs) {
        RefuseInterval();
        return;
    }
    // While the timer runs the Send button is off, so frames go out only from ticks.
    m_timer.start(static_cast<int>(ms));
    m_send->setEnabled(false);
    m_timerActive = true;
}

void CDlgCanMessage::RefuseInterval()
{
    m_timerOn->setChecked(false);
    ShowNumber(*m_interval, kStartIntervalSeconds);
    Tell("Set Timer Interval >= 0.1sec and <= 10 sec");
}

void CDlgCanMessage::Tick()
{
    // A send can open a modal message box whose event loop delivers further ticks; those return
    // here at once.
    if (m_busy)
        return;
    m_busy = true;
    if (m_timerActive) {
        // A failing send stops the timer at the next tick.
        if (Send() < 0)
            m_timerActive = false;
    } else {
        // Reached on the tick after a failed send cleared m_timerActive. The timer stops, and the
        // box and the button go back to their idle state.
        StopTimer();
    }
    m_busy = false;
}

void CDlgCanMessage::StopTimer()
{
    m_timer.stop();
    m_timerActive = false;
    m_send->setEnabled(true);
    m_timerOn->setChecked(false);
}

void CDlgCanMessage::done(int result)
{
    // Every way of closing passes through done, so the timer is stopped whenever the dialog
    // closes.
    StopTimer();
    QDialog::done(result);
}
