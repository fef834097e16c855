#pragma once

#include <QStringList>

// The texts with one underlined letter each and no two alike. A text's own '&' letter is kept
// while it is free; any other text gets the first free letter that starts a word, else the
// first free letter or digit. A text with nothing free is left without one.
QStringList WithMnemonics(const QStringList& texts);

class QDialogButtonBox;

// Underlines a letter in each accept and reject button of the box (OK, Cancel, Close) that the
// window's other buttons, field labels and group titles leave free.
void MarkDialogButtons(QDialogButtonBox& buttons);
