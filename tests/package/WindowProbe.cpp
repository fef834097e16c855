// A Qt generic plugin that the package test loads into the installed desktop program: it tells,
// on standard error, the text of every message box, and when another window shows, the number of
// hardware models its tree lists; then it ends the event loop (without the exit question). So a
// complete start can be seen from outside.
#include <QAbstractItemModel>
#include <QApplication>
#include <QGenericPlugin>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QTreeView>

#include <cstdio>

namespace {

int HardwareModelCount(const QWidget& window)
{
    for (const QTreeView* tree : window.findChildren<QTreeView*>()) {
        const QAbstractItemModel* model = tree->model();
        for (int row = 0; model != nullptr && row < model->rowCount(); ++row) {
            const QModelIndex root = model->index(row, 0);
            if (root.data().toString() == QLatin1String("ZEL Devices List"))
                return model->rowCount(root);
        }
    }
    return -1;
}

void Report(QWidget* window)
{
    if (const auto* box = qobject_cast<QMessageBox*>(window)) {
        std::fprintf(stderr, "probe: message: %s\n", qPrintable(box->text()));
    } else {
        std::fprintf(stderr, "probe: window shown: %s, hardware models: %d\n", qPrintable(window->windowTitle()),
                     HardwareModelCount(*window));
        QCoreApplication::exit(0);
    }
    std::fflush(stderr);
}

class CWindowProbe : public QObject {
public:
    explicit CWindowProbe(QObject* application) { application->installEventFilter(this); }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(object);
        if (event->type() == QEvent::Show && widget != nullptr && widget->isWindow()) {
            QPointer<QWidget> shown(widget);
            // Once the window has settled; a message box reports before it blocks in its own loop.
            QTimer::singleShot(0, this, [shown] {
                if (shown)
                    Report(shown);
            });
        }
        return false;
    }
};

} // namespace

class CWindowProbePlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "WindowProbe.json")

public:
    QObject* create(const QString&, const QString&) override
    {
        return new CWindowProbe(QCoreApplication::instance());
    }
};

#include "WindowProbe.moc"
