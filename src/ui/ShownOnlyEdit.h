#pragma once

class QLineEdit;
class QString;
class QWidget;

// A field that shows a value the user cannot change: read-only, drawn on the window's own
// background so it does not look editable, and skipped by Tab (a click still selects its text
// for copying).
QLineEdit* NewShownOnlyEdit(QWidget* parent);
QLineEdit* NewShownOnlyEdit(const QString& text, QWidget* parent);
