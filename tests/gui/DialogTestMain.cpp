/*
 * Runs the path, new-hardware and options dialog tests in turn under one QApplication, and returns
 * the sum of their failure counts, so any failure gives a nonzero exit code.
 */
#include "NewHardwareDialogTest.h"
#include "OptionsDialogTest.h"
#include "PathDialogTest.h"

#include <QApplication>
#include <QTest>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    PathDialogTest pathDialog;
    NewHardwareDialogTest newHardware;
    OptionsDialogTest options;
    const int failedPath = QTest::qExec(&pathDialog, argc, argv);
    const int failedNewHardware = QTest::qExec(&newHardware, argc, argv);
    return failedPath + failedNewHardware + QTest::qExec(&options, argc, argv);
}
