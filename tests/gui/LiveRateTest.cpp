// The live path at the module's full frame rate, on each adapter's stand-in: every frame is
// decoded and recorded, and a flood beyond the tick's time budget is counted, never hidden.
#include "AppFixture.h"
#include "MainFrm.h"
#include "PlotWindow.h"
#include "SimBusProcess.h"
#include "ZelConfigView.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <linux/can.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <clocale>
#include <cstring>
#include <map>
#include <memory>

namespace {

using FrameCounts = std::map<uint32_t, uint64_t>;

// Another node on a SocketCAN stand-in bus, counting the frames it sees per identifier.
class CBusListener {
public:
    explicit CBusListener(const std::string& busSocket)
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, busSocket.c_str(), sizeof address.sun_path - 1);
        m_fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (m_fd >= 0 && ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~CBusListener()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    CBusListener(const CBusListener&) = delete;
    CBusListener& operator=(const CBusListener&) = delete;

    bool Connected() const { return m_fd >= 0; }
    void Drain()
    {
        can_frame frame{};
        while (::recv(m_fd, &frame, sizeof frame, 0) == static_cast<ssize_t>(sizeof frame))
            ++counts[frame.can_id];
    }

    FrameCounts counts;

private:
    int m_fd = -1;
};

// The measurement frames the simulated module sent since the log was cleared, per identifier.
FrameCounts ModuleFramesLogged()
{
    FrameCounts counts;
    for (const ZelSimLogEntry& entry : CAppFixture::World().FrameLog()) {
        if (entry.origin == ZelSimOrigin::Module)
            ++counts[entry.frame.id];
    }
    return counts;
}

// Frames received per identifier as the signals count them (the first frame counts 0).
FrameCounts FramesDecoded(const CZelDevice& device)
{
    FrameCounts counts;
    const CZelSignals& signals = device.Signals();
    for (uint32_t n = 1; n <= signals.Count(); ++n) {
        const CZelSignal& signal = *signals.GetAt(n);
        if (signal.On() != 0)
            counts[signal.CanId()] = signal.FrameCounter() + 1u;
    }
    return counts;
}

class CBusyClock : public IClock {
public:
    uint32_t Milliseconds() override { return ++m_ms; }
    void Sleep(uint32_t milliseconds) override { m_ms += milliseconds; }
    LocalTime Now() override { return {}; }

private:
    uint32_t m_ms = 0;
};

} // namespace

class LiveRateTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup();
    void EveryFrameIsDecodedAndRecorded_data();
    void EveryFrameIsDecodedAndRecorded();
    void AFloodBeyondTheBudgetIsCountedAsDropped();

private:
    CZelConfigView& View() { return *m_fixture->app->MainFrame()->View(); }
    // The program on the channel, connected and read, with the live plot of every signal open.
    CPlotWindow* StartOn(const QString& channel);
    void Tick();

    std::unique_ptr<CAppFixture> m_fixture;
    std::unique_ptr<CSimBusProcess> m_bus;
    std::unique_ptr<QTemporaryDir> m_net;
};

void LiveRateTest::cleanup()
{
    m_fixture.reset();
    m_bus.reset();
    m_net.reset();
}

CPlotWindow* LiveRateTest::StartOn(const QString& channel)
{
    if (channel.startsWith(QStringLiteral("SocketCAN"))) {
        m_net = std::make_unique<QTemporaryDir>();
        m_bus = std::make_unique<CSimBusProcess>(ZELCAN_SIMBUS, m_net->path().toStdString(),
                                                 m_net->filePath("sim.state").toStdString());
        if (!m_bus->Serving())
            return nullptr;
        const QByteArray otherTests = qgetenv("ZELCAN_SOCKETCAN_SIM");
        qputenv("ZELCAN_SOCKETCAN_SIM", m_net->path().toUtf8());
        m_fixture = std::make_unique<CAppFixture>();
        qputenv("ZELCAN_SOCKETCAN_SIM", otherTests);
    } else {
        m_fixture = std::make_unique<CAppFixture>();
    }
    m_fixture->UseUserFolder();
    if (!m_fixture->Start())
        return nullptr;
    m_fixture->Configuration().Add(m_fixture->Models().GetAt(1), CZelDevice::kUserKind);
    m_fixture->Configuration().GetAt(1)->SetCanChannel(channel.toStdString());
    View().UpdateViews(CZelConfigView::kAll);
    View().OnConnect();
    m_fixture->prompt.QueueAnswer(PromptAnswer::No); // the new device is not saved before the read
    View().OnRead();
    m_fixture->app->MainFrame()->FindAction(QStringLiteral("Live Plot"))->trigger();
    const QList<CPlotWindow*> windows = View().findChildren<CPlotWindow*>();
    return windows.size() == 1 ? windows.front() : nullptr;
}

void LiveRateTest::Tick()
{
    QTest::qWait(50);
    View().OnTimer();
}

void LiveRateTest::EveryFrameIsDecodedAndRecorded_data()
{
    QTest::addColumn<QString>("channel");
    QTest::newRow("Kvaser") << QStringLiteral("Kvaser_Virtual_1_1");
    QTest::newRow("Vector") << QStringLiteral("Vector_CANCASEXL_1_1");
    QTest::newRow("SocketCAN") << QStringLiteral("SocketCAN_can0");
}

void LiveRateTest::EveryFrameIsDecodedAndRecorded()
{
    QFETCH(QString, channel);
    CPlotWindow* window = StartOn(channel);
    QVERIFY(window != nullptr);
    const bool onOwnBus = m_net != nullptr;
    std::unique_ptr<CBusListener> listener;
    if (onOwnBus) {
        listener = std::make_unique<CBusListener>(m_net->filePath("can0/bus").toStdString());
        QVERIFY(listener->Connected());
    }
    Tick();
    Tick();

    // From here on every frame the module sends is counted, decoded and recorded.
    const std::string path = m_fixture->PathIn("run.csv");
    m_fixture->dialogs.answers.push_back(path);
    QTest::mouseClick(window->RecordButton(), Qt::LeftButton);
    QVERIFY(window->Recording());
    // A busy test machine must not eat the tick's budget here: on this clock decoding takes no time.
    CFakeClock calm;
    IClock* clock = Platform().clock;
    Platform().clock = &calm;
    const uint64_t droppedBefore = m_fixture->ActiveDevice().DroppedFrames();
    m_fixture->ActiveDevice().Signals().ResetMinMax();
    if (listener)
        listener->Drain(), listener->counts.clear();
    else
        CAppFixture::World().ClearFrameLog();
    constexpr int kTicks = 60; // about 3 s
    for (int tick = 0; tick < kTicks; ++tick) {
        Tick();
        if (listener)
            listener->Drain();
    }
    const FrameCounts sent = listener ? listener->counts : ModuleFramesLogged();
    const FrameCounts decoded = FramesDecoded(m_fixture->ActiveDevice());
    QTest::mouseClick(window->RecordButton(), Qt::LeftButton);
    Platform().clock = clock;

    // The stand-ins in this process send while the tick reads: after it, nothing is on its way.
    // On the SocketCAN bus, what the server passed on since the last tick is.
    const double seconds = kTicks * 0.05;
    uint64_t sentOnSignals = 0;
    int fullRateIdentifiers = 0;
    for (const auto& [id, frames] : decoded) {
        const uint64_t sentOnId = sent.count(id) != 0 ? sent.at(id) : 0;
        sentOnSignals += sentOnId;
        const auto perTick = onOwnBus ? static_cast<int64_t>(sentOnId / kTicks + 2) : 0;
        const auto difference = static_cast<int64_t>(sentOnId) - static_cast<int64_t>(frames);
        QVERIFY2(std::abs(difference) <= perTick,
                 qPrintable(QStringLiteral("id %1: %2 sent, %3 decoded").arg(id).arg(sentOnId).arg(frames)));
        if (static_cast<double>(sentOnId) / seconds > 1000.0)
            ++fullRateIdentifiers;
    }
    QVERIFY2(fullRateIdentifiers >= 2, "the module sends at its full rate on at least two identifiers");
    const QStringList rows = QString::fromStdString(ReadFile(path)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const auto recorded = static_cast<int64_t>(rows.size() - 1);
    QVERIFY2(std::abs(recorded - static_cast<int64_t>(sentOnSignals)) <=
                 (onOwnBus ? static_cast<int64_t>(sentOnSignals / kTicks + 2 * decoded.size()) : 0),
             qPrintable(QStringLiteral("%1 rows for %2 frames sent").arg(recorded).arg(sentOnSignals)));
    QCOMPARE(m_fixture->ActiveDevice().DroppedFrames(), droppedBefore);
}

// The module floods the bus faster than a tick can decode: the tick ends within its budget, and
// the frames it left are shown as dropped; decoded and dropped add up to what was sent.
void LiveRateTest::AFloodBeyondTheBudgetIsCountedAsDropped()
{
    CPlotWindow* window = StartOn(QStringLiteral("Vector_CANCASEXL_1_1"));
    QVERIFY(window != nullptr);
    Tick();
    ZelSimModule* module = CAppFixture::World().FindModule(0, ZelSimModuleSetup{}.station);
    QVERIFY(module != nullptr);
    module->SetFrequency(0);
    Tick();
    const CZelSignal& signal = *m_fixture->ActiveDevice().Signals().GetAt(1);
    m_fixture->ActiveDevice().Signals().ResetMinMax();
    const uint64_t decodedBefore = m_fixture->ActiveDevice().DecodedFrames();
    QCOMPARE(m_fixture->ActiveDevice().DroppedFrames(), uint64_t{0});

    constexpr uint64_t kSent = 6000;
    ZelSimFrame frame;
    frame.id = signal.CanId();
    frame.dlc = 8;
    for (uint64_t n = 0; n < kSent; ++n)
        QVERIFY(CAppFixture::World().Inject(0, frame));
    // Decoding takes a millisecond per look at the clock: the budget runs out long before the flood.
    CBusyClock busy;
    IClock* clock = Platform().clock;
    Platform().clock = &busy;
    View().OnTimer();
    Platform().clock = clock;

    const uint64_t decoded = m_fixture->ActiveDevice().DecodedFrames() - decodedBefore;
    const uint64_t dropped = m_fixture->ActiveDevice().DroppedFrames();
    QVERIFY(decoded > 0);
    QVERIFY(dropped > 0);
    QCOMPARE(decoded + dropped, kSent);
    QCOMPARE(uint64_t{signal.FrameCounter()} + 1u, decoded);
    QTest::qWait(CPlotWindow::kRepaintMs * 2);
    QVERIFY2(window->StatusLabel()->text().contains(QStringLiteral("%1 frames dropped since Connect").arg(dropped)),
             qPrintable(window->StatusLabel()->text()));
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    LiveRateTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "LiveRateTest.moc"
