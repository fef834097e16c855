/*
 * Runs the signals grid tests, then the dialog tests, in one QApplication with C number
 * formatting, returning both failure counts summed.
 */
#include "GridDialogsTest.h"
#include "SignalsGridViewTest.h"

#include <QApplication>
#include <QTest>

#include <clocale>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    SignalsGridViewTest signalsGrid;
    GridDialogsTest dialogs;
    const int failedGrid = QTest::qExec(&signalsGrid, argc, argv);
    return failedGrid + QTest::qExec(&dialogs, argc, argv);
}
