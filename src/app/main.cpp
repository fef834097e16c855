#include "MainWindow.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("ZelCanConfig");
    CMainWindow window;
    window.show();
    return QApplication::exec();
}
