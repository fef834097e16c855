#pragma once

#include <QList>
#include <QString>

class QAbstractItemModel;

// A grid to print: a title above its table.
struct PrintedGrid {
    QString title;
    const QAbstractItemModel* model = nullptr;
};

// Grids printed as they are shown: one table per grid with its headings and cell texts
// (check boxes as 1 or 0), as an HTML document that the printer splits into pages.
QString PrintedGridsHtml(const QString& heading, const QList<PrintedGrid>& grids);
