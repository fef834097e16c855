// Makes the pictures of the program's windows for the README and the manual: the real main
// window, driven as a user would, on the simulated module, grabbed offscreen.
#include "DlgCanMessage.h"
#include "DlgCompare.h"
#include "DlgService.h"
#include "DlgGridSetup.h"
#include "DlgTaskList.h"
#include "GridTools.h"
#include "LiveSignals.h"
#include "MainFrm.h"
#include "Platform.h"
#include "PlatformDialogs.h"
#include "PlotWindow.h"
#include "ZelConfigDoc.h"
#include "SampleStore.h"
#include "ZelConfig.h"
#include "ZelConfigDoc.h"
#include "ZelConfigView.h"
#include "ZelDevices.h"
#include "ZelGridBase.h"
#include "ZelGridSignals.h"
#include "ZelSignals.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>

#include <clocale>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <vector>

namespace {

// Answers every question with Yes and every message with OK, and says what it was asked.
class CYesPrompt : public IPrompt {
public:
    PromptAnswer Show(const std::string& text, PromptButtons buttons, PromptIcon) override
    {
        std::cerr << "screenshots: " << text << '\n';
        return buttons == PromptButtons::Ok ? PromptAnswer::Ok : PromptAnswer::Yes;
    }
};

// Saves into the picture run's own folder and chooses nothing else.
class CFixedDialogs : public IPlatformDialogs {
public:
    explicit CFixedDialogs(std::string folder) : m_folder(std::move(folder)) {}

    std::optional<std::string> OpenFile(QWidget*, const std::string&, const std::string&, const std::string&) override
    {
        return std::nullopt;
    }
    std::optional<std::string> SaveFile(QWidget*, const std::string&, const std::string&, const std::string&,
                                        const std::string&) override
    {
        return m_folder + "/bench.cfg";
    }
    std::optional<std::string> ChooseFolder(QWidget*, const std::string&, const std::string&,
                                            const std::string&) override
    {
        return m_folder;
    }
    bool SetUpPrinter(QWidget*, QPrinter&) override { return false; }

private:
    std::string m_folder;
};

bool Save(QWidget& widget, const QString& folder, const QString& name)
{
    const QString path = folder + QLatin1Char('/') + name;
    const bool saved = widget.grab().save(path);
    std::cerr << (saved ? "written " : "cannot write ") << path.toStdString() << '\n';
    return saved;
}

// The signals grid's rows and columns only, without the empty grid below and beside them; on a
// small screen scrolled to the live columns at the right.
bool SaveSignalRows(CGridView& grid, const QString& folder, const QString& name)
{
    const int lastColumn = grid.model()->columnCount() - 1;
    grid.scrollTo(grid.model()->index(0, lastColumn));
    QCoreApplication::processEvents();
    const QPoint corner = grid.viewport()->mapTo(&grid, QPoint(grid.columnViewportPosition(lastColumn)
                                                                   + grid.columnWidth(lastColumn),
                                                               grid.rowViewportPosition(grid.model()->rowCount() - 1)
                                                                   + grid.rowHeight(0)));
    const QString path = folder + QLatin1Char('/') + name;
    const bool saved = grid.grab(QRect(QPoint(0, 0), corner + QPoint(2, 2))).save(path);
    std::cerr << (saved ? "written " : "cannot write ") << path.toStdString() << '\n';
    return saved;
}

void Wait(int milliseconds)
{
    QTest::qWait(milliseconds);
}

// Spreads the signals over one CAN identifier per pair, so the task list has several frames.
void PlaceInPairs(CZelDevice& device)
{
    CZelSignals& list = device.Signals();
    for (uint32_t n = 1; n <= list.Count(); ++n) {
        list.GetAt(n)->SetCanId(100 + (n - 1) / 2);
        list.GetAt(n)->SetCanOffset(static_cast<uint16_t>(((n - 1) % 2) * 16));
    }
}

// A column of descriptions pasted as from a spreadsheet, and the open Edit menu that names the
// step it can take back; the paste is undone afterwards.
bool SaveEditMenu(CMainFrame& frame, const QString& folder)
{
    CZelConfigView& view = *frame.View();
    const int desc = view.SignalsSetup().Find(SignalColumn::kDesc);
    if (desc <= 0)
        return false;
    frame.activateWindow();
    view.SignalsGridView()->setFocus();
    Wait(100);
    view.SignalsGridView()->setCurrentIndex(view.SignalsGrid()->index(0, view.SignalsSetup().Column(desc - 1).position));
    QGuiApplication::clipboard()->setText(QStringLiteral("Front left\nFront right\nRear left\nRear right\n"));
    frame.FindAction(QStringLiteral("Paste"))->trigger();
    QMenu* edit = nullptr;
    for (QAction* action : frame.menuBar()->actions()) {
        if (action->text() == QLatin1String("&Edit"))
            edit = action->menu();
    }
    if (edit == nullptr)
        return false;
    edit->popup(frame.mapToGlobal(QPoint(40, 30)));
    Wait(300);
    const bool saved = Save(*edit, folder, "edit-menu.png");
    edit->close();
    QAction* undo = frame.FindAction(QStringLiteral("Undo Paste into 4 cells"));
    if (undo != nullptr)
        undo->trigger();
    return saved && undo != nullptr;
}

// A configuration edited after its Read, as Compare with Module shows it; a Read takes the edits back.
bool SaveCompareDialog(QWidget& frame, CZelDevice& device, const QString& output)
{
    device.SetDesc("Bench 7");
    device.Signals().GetAt(2)->SetComment("oil sump");
    device.Signals().GetAt(3)->SetTo(250.0);
    device.Signals().GetAt(5)->SetOn(0);
    std::vector<ZelDifference> differences;
    if (!device.CompareWithModule(differences).Ok())
        return false;
    CDlgCompare dialog(std::move(differences), &frame);
    dialog.show();
    Wait(200);
    const bool saved = Save(dialog, output, "compare-dialog.png");
    dialog.reject();
    return saved && device.ReadModule().Ok();
}

// The simulated module sends values within each signal's range, so a plotted sample outside it
// is a fault of the picture run or of the live path, never something to show in the manual.
bool SamplesWithinRange(CZelConfigView& view, const CZelDevice& device, const std::vector<uint32_t>& plotted)
{
    bool within = true;
    for (uint32_t number : plotted) {
        const CSampleRing* samples = view.LiveSignals().Store().Find(number);
        const CZelSignal* signal = device.Signals().GetAt(number);
        if (samples == nullptr || signal == nullptr)
            continue;
        const std::optional<ValueRange> range = samples->Range(samples->FirstTime(), samples->LastTime());
        if (range && (range->low < signal->From() || range->high > signal->To())) {
            std::cerr << "screenshots: signal " << number << " was plotted from " << range->low << " to "
                      << range->high << ", outside its range " << signal->From() << ".." << signal->To() << '\n';
            within = false;
        }
    }
    return within;
}

// Signals 1 to 4 of the simulated module over a few seconds, with the values under the mouse.
bool SaveLivePlot(CZelConfigView& view, const CZelDevice& device, const QString& output)
{
    const std::vector<uint32_t> plotted{1, 2, 3, 4};
    CPlotWindow* plot = view.OpenLivePlot(plotted);
    if (plot == nullptr)
        return true;
    Wait(4000);
    // The read-out of the values under the mouse, in the middle of the plot.
    const QPoint at(plot->Plot()->width() / 2, plot->Plot()->height() / 2);
    QMouseEvent move(QEvent::MouseMove, at, plot->Plot()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(plot->Plot(), &move);
    Wait(200);
    const bool saved = Save(*plot, output, "live-plot.png");
    plot->close();
    return saved && SamplesWithinRange(view, device, plotted);
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::cerr << "usage: zelcanconfig-screenshots PROGRAM OUTPUT-FOLDER\n";
        return 2;
    }
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", (home.path() + "/run").toLocal8Bit());
    qputenv("ZELCAN_SIM_STATE", (home.path() + "/sim.state").toLocal8Bit());
    QDir(home.path()).mkpath("run");
    QFile::setPermissions(home.path() + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QApplication qtApplication(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(kApplicationTitle);
    const QString output = QDir(argv[2]).absolutePath();
    QDir().mkpath(output);

    CYesPrompt prompt;
    CPlatform platform;
    platform.prompt = &prompt;
    ProgramWide<CPlatform>::Scope platformScope(platform);
    CFixedDialogs dialogs(home.path().toStdString());
    CDialogSeams dialogSeams;
    dialogSeams.dialogs = &dialogs;
    ProgramWide<CDialogSeams>::Scope dialogScope(dialogSeams);
    CProfileStore().SetUserFolder(home.path().toStdString());

    CZelConfigApp application(QStringList{QString::fromLocal8Bit(argv[1])});
    if (!application.InitInstance())
        return 1;
    // The window as a first start shows it: maximized on the screen the script sets up.
    CMainFrame& frame = *application.MainFrame();
    CZelConfigView& view = *frame.View();

    CZelDevices& configuration = application.Document()->Configuration();
    const uint32_t added = configuration.Add(application.HardwareModels().GetAt(1), CZelDevice::kUserKind);
    CZelDevice& device = *configuration.GetAt(added);
    device.SetCanChannel("Kvaser_Virtual_1_1");
    view.UpdateViews(CZelConfigView::kAll);
    view.OnConnect();
    view.OnRead();
    Wait(600);
    bool saved = Save(frame, output, "main-window.png");
    Wait(500);
    saved &= SaveSignalRows(*view.SignalsGridView(), output, "main-window-live.png");
    saved &= SaveEditMenu(frame, output);
    // The plot shows every sample since the Connect, and live values are scaled by the range as
    // edited: taken after the compare's edits, signal 3 would show its values scaled to 0..250
    // for as long as the edit stood.
    saved &= SaveLivePlot(view, device, output);
    saved &= SaveCompareDialog(frame, device, output);

    CDlgGridSetup setupDialog(view.SignalsSetup(), QStringLiteral("Grid Signals"), &frame);
    setupDialog.show();
    Wait(200);
    saved &= Save(setupDialog, output, "grid-setup.png");
    setupDialog.reject();

    PlaceInPairs(device);
    CDlgTaskList taskList(&device, &view.CanIdSetup(), &view.TaskListSetup(), &frame);
    taskList.show();
    Wait(200);
    saved &= Save(taskList, output, "task-list.png");
    taskList.reject();
    {
        CDlgCanMessage send(application.Session(), &frame);
        send.show();
        Wait(200);
        saved &= Save(send, output, "send-can-message.png");
    }
    {
        // The service parameters as the connected module holds them.
        CDlgService service(configuration.Ccp().ServiceBlock(), application.Session(), &frame);
        service.show();
        Wait(200);
        saved &= Save(service, output, "service-dialog.png");
    }
    application.ExitInstance();
    return saved ? 0 : 1;
}
