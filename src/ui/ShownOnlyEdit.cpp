/*
 * Creates read-only line edits that take focus only by click and paint their text area in the
 * window colour; the text overload also fills one in.
 */
#include "ShownOnlyEdit.h"

#include <QLineEdit>

QLineEdit* NewShownOnlyEdit(QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setReadOnly(true);
    edit->setFocusPolicy(Qt::ClickFocus);
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    edit->setPalette(palette);
    return edit;
}

QLineEdit* NewShownOnlyEdit(const QString& text, QWidget* parent)
{
    QLineEdit* edit = NewShownOnlyEdit(parent);
    edit->setText(text);
    // Shows a long value from its first character rather than its end.
    edit->setCursorPosition(0);
    return edit;
}
