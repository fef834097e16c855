#pragma once

#include <QObject>

// Shows the focus frame in every dialog from the moment it opens: the styles draw it only after
// a key moved the focus, and a dialog's first control otherwise looks unfocused.
class CDialogFocusFrame : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
