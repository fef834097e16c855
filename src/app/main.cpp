#include "MainWindow.h"

#include <QApplication>

#include <clocale>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // Qt adopts the user's locale; files and module texts always use a decimal point.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName("ZelCanConfig");
    CMainWindow window;
    window.show();
    return QApplication::exec();
}
