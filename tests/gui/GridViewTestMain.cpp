#include "SignalsGridViewTest.h"

#include <QApplication>
#include <QTest>

#include <clocale>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    SignalsGridViewTest signalsGrid;
    return QTest::qExec(&signalsGrid, argc, argv);
}
