/*
 * Maps the core's prompt enums to QMessageBox buttons and icons, shows a modal box over m_parent
 * and maps the pressed button back to an answer. Show titles the box with the application name;
 * ShowTitled also swaps a busy cursor for an arrow while the box is up and trims trailing blanks
 * from the text.
 */
#include "QtPrompt.h"

#include <QApplication>
#include <QMessageBox>

namespace {

QMessageBox::StandardButtons ButtonsOf(PromptButtons buttons)
{
    // Any value but the three listed combinations, Ok included, gives a single Ok button.
    switch (buttons) {
    case PromptButtons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case PromptButtons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case PromptButtons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case PromptButtons::Ok:
        break;
    }
    return QMessageBox::Ok;
}

QMessageBox::Icon IconOf(PromptIcon icon)
{
    switch (icon) {
    case PromptIcon::Information:
        return QMessageBox::Information;
    case PromptIcon::Warning:
        return QMessageBox::Warning;
    case PromptIcon::Error:
        return QMessageBox::Critical;
    case PromptIcon::Question:
        return QMessageBox::Question;
    case PromptIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

PromptAnswer AnswerOf(int button)
{
    // Any result other than Yes, No or Cancel counts as Ok.
    switch (button) {
    case QMessageBox::Yes:
        return PromptAnswer::Yes;
    case QMessageBox::No:
        return PromptAnswer::No;
    case QMessageBox::Cancel:
        return PromptAnswer::Cancel;
    default:
        return PromptAnswer::Ok;
    }
}

} // namespace

PromptAnswer CQtPrompt::Show(const std::string& text, PromptButtons buttons, PromptIcon icon)
{
    return ShowTitled(QApplication::applicationName().toStdString(), text, buttons, icon);
}

PromptAnswer CQtPrompt::ShowTitled(const std::string& title, const std::string& text, PromptButtons buttons,
                                   PromptIcon icon)
{
    // A message box during a transfer must be usable although the window is busy.
    const bool busyCursor = QApplication::overrideCursor() != nullptr;
    // The arrow goes on top of the override cursor stack; restoring it after exec brings the busy
    // cursor back.
    if (busyCursor)
        QApplication::setOverrideCursor(Qt::ArrowCursor);
    // Texts gathered line by line end in line breaks that would only show as empty space.
    const std::size_t end = text.find_last_not_of(" \r\n");
    // For example "Saved.\r\n\r\n" shows as "Saved."; a text of only spaces and line breaks shows
    // empty. Tabs are not trimmed.
    const std::string shown = end == std::string::npos ? std::string() : text.substr(0, end + 1);
    QMessageBox box(IconOf(icon), QString::fromStdString(title), QString::fromStdString(shown), ButtonsOf(buttons),
                    m_parent);
    // exec blocks until the box is closed.
    const PromptAnswer answer = AnswerOf(box.exec());
    if (busyCursor)
        QApplication::restoreOverrideCursor();
    return answer;
}
