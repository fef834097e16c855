/*
 * Main window whose central widget is a header-less tree holding a single top-level "Devices"
 * item, with a status bar that starts at "Ready".
 */
#include "MainWindow.h"

#include <QStatusBar>
#include <QTreeWidget>

CMainWindow::CMainWindow(QWidget* parent)
    : QMainWindow(parent)
    , m_tree(new QTreeWidget(this))
{
    setWindowTitle("ZelCanConfig");
    m_tree->setHeaderHidden(true);
    m_tree->addTopLevelItem(new QTreeWidgetItem(QStringList{"Devices"}));
    setCentralWidget(m_tree);
    statusBar()->showMessage("Ready");
    resize(900, 600);
}
