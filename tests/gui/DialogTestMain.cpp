#include "NewHardwareDialogTest.h"
#include "PathDialogTest.h"

#include <QApplication>
#include <QTest>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    PathDialogTest pathDialog;
    NewHardwareDialogTest newHardware;
    const int failedPath = QTest::qExec(&pathDialog, argc, argv);
    return failedPath + QTest::qExec(&newHardware, argc, argv);
}
