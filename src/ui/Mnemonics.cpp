/*
 * Assigns Alt-key letters, marked with '&', to texts. WithMnemonics keeps each text's own mark
 * while that letter is free and gives every other text a new letter. MarkDialogButtons first
 * collects the marked texts elsewhere in the window, then appends the unmarked texts of the box's
 * accept and reject buttons, runs WithMnemonics on the whole list and writes back only the
 * buttons' results.
 */
#include "Mnemonics.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QSet>

namespace {

// Where the text's underlined letter is, or -1.
int MarkedAt(const QString& text)
{
    // "&&" is an escaped ampersand and is skipped. Example: "Save && &Quit" gives 9, the index of
    // Q. A '&' as the last character is never counted.
    for (int i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&'))
            continue;
        if (text[i + 1] != QLatin1Char('&'))
            return i + 1;
        ++i;
    }
    return -1;
}

QString Unmarked(const QString& text)
{
    const int at = MarkedAt(text);
    // Removes only the '&' before the marked letter; escaped "&&" pairs stay.
    return at < 0 ? text : QString(text).remove(at - 1, 1);
}

int FreeLetter(const QString& text, const QSet<QChar>& used, bool wordStartsOnly)
{
    for (int i = 0; i < text.size(); ++i) {
        // A word starts at the first character or after any character that is neither a letter nor
        // a digit, so in "Save as" both S and a start words.
        const bool wordStart = i == 0 || !text[i - 1].isLetterOrNumber();
        // Letters are compared in lower case, so "S" and "s" collide.
        if (text[i].isLetterOrNumber() && (wordStart || !wordStartsOnly) && !used.contains(text[i].toLower()))
            return i;
    }
    return -1;
}

bool AnswersEnterOrEscape(const QDialogButtonBox& box, QAbstractButton* button)
{
    const QDialogButtonBox::ButtonRole role = box.buttonRole(button);
    return role == QDialogButtonBox::AcceptRole || role == QDialogButtonBox::RejectRole;
}

// The underlined texts the window's other controls already offer to the Alt key.
QStringList TakenTexts(const QWidget& window, const QDialogButtonBox& box)
{
    QStringList texts;
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        // Buttons outside the box, and the box's own other buttons such as Help, count as taken.
        // The box's accept and reject buttons are left out because they are the ones being given
        // letters.
        if (button->parentWidget() != &box || !AnswersEnterOrEscape(box, button))
            texts << button->text();
    }
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        // A label's '&' only acts as a shortcut when the label has a buddy, so labels without one
        // are left out.
        if (label->buddy() != nullptr)
            texts << label->text();
    }
    for (const QGroupBox* group : window.findChildren<QGroupBox*>())
        texts << group->title();
    texts.removeIf([](const QString& text) { return MarkedAt(text) < 0; });
    return texts;
}

} // namespace

void MarkDialogButtons(QDialogButtonBox& box)
{
    QList<QAbstractButton*> answers;
    for (QAbstractButton* button : box.buttons()) {
        if (AnswersEnterOrEscape(box, button))
            answers << button;
    }
    QStringList texts = TakenTexts(*box.window(), box);
    // The taken texts come first so their marks claim letters before the buttons do. The buttons'
    // results therefore start at index taken.
    const qsizetype taken = texts.size();
    for (const QAbstractButton* button : answers)
        texts << Unmarked(button->text());
    const QStringList marked = WithMnemonics(texts);
    for (qsizetype n = 0; n < answers.size(); ++n)
        answers[n]->setText(marked[taken + n]);
}

QStringList WithMnemonics(const QStringList& texts)
{
    QStringList result = texts;
    QSet<QChar> used;
    QList<int> unmarked;
    for (int n = 0; n < texts.size(); ++n) {
        const int at = MarkedAt(texts[n]);
        // When a second text carries a letter that is already used, it loses its mark. Example:
        // for "&Open" and "&Ok", Open keeps O and Ok becomes "O&k".
        if (at >= 0 && !used.contains(texts[n][at].toLower()))
            used.insert(texts[n][at].toLower());
        else
            unmarked << n;
    }
    for (int n : unmarked) {
        const QString plain = Unmarked(texts[n]);
        int at = FreeLetter(plain, used, true);
        if (at < 0)
            at = FreeLetter(plain, used, false);
        // With no letter free, the text's mark is removed entirely.
        if (at < 0) {
            result[n] = plain;
            continue;
        }
        used.insert(plain[at].toLower());
        result[n] = QString(plain).insert(at, QLatin1Char('&'));
    }
    return result;
}
