#include "PathDialogTest.h"

#include <QApplication>
#include <QTest>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    PathDialogTest pathDialog;
    return QTest::qExec(&pathDialog, argc, argv);
}
