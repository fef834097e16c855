#pragma once

#include <QIcon>

// Icons the program draws itself: its own icon (the design of the package's icon file, which Qt
// cannot read without its SVG module) and the toolbar pictures for which Qt has no standard icon.
enum class DrawnIcon { Program, Cut, Copy, Paste, Print };

QIcon DrawnIconOf(DrawnIcon kind);
// The desktop theme's icon of that name, else the drawn one.
QIcon ThemeIconOr(const char* themeName, DrawnIcon fallback);
