#pragma once

#include <QObject>
#include <QSize>

class QWidget;

// Keeps the program's windows within the available area of the screen they open on: a window
// made for a larger screen opens smaller, and none opens partly off-screen.
class CScreenFit : public QObject {
public:
    using QObject::QObject;

    // Shrinks the window to its screen's free area (never below its minimum size) and moves it inside.
    static void Fit(QWidget& window);
    // The wanted size, or less where the window's screen is smaller.
    static QSize Within(const QWidget& window, QSize wanted);

protected:
    // Fits every dialog and window as it is shown.
    bool eventFilter(QObject* watched, QEvent* event) override;
};
