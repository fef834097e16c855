#pragma once

#include <QList>
#include <QString>

// A value a paste left out: the cell (its row's label, empty where the column names the whole
// place; its column's heading, empty beyond the grid's edge) and why.
struct GridRefusal {
    QString row;
    QString column;
    QString reason;
};

// One message for many refusals that stays readable: one line per column and reason with the
// rows it concerns ("Can-ID 4000 above 2047: rows 1-5, 9"), at most maxLines of them, then
// how many values are not listed ("… and 40 more").
QString RefusalMessage(const QList<GridRefusal>& refusals, int maxLines = 20);
