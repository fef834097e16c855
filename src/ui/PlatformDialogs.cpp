/*
 * Implements the dialog seam with Qt: the file open and save choosers, the folder chooser, the
 * print dialog, and opening a file with the desktop's program. Each chooser turns a cancelled or
 * empty answer into an empty optional, so callers test only that. CDialogSeams::Default hands out
 * one function-local instance, built on its first use.
 */
#include "PlatformDialogs.h"

#include "PathDialog.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QPrintDialog>
#include <QStandardPaths>
#include <QUrl>

namespace {

// An empty path is what the file dialogs give back on cancel, so it counts as no choice.
std::optional<std::string> Chosen(const QString& path)
{
    if (path.isEmpty())
        return std::nullopt;
    return path.toStdString();
}

QString Text(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

std::optional<std::string> CQtPlatformDialogs::OpenFile(QWidget* parent, const std::string& title,
                                                        const std::string& folder, const std::string& filter)
{
    return Chosen(QFileDialog::getOpenFileName(parent, Text(title), Text(folder), Text(filter)));
}

std::optional<std::string> CQtPlatformDialogs::SaveFile(QWidget* parent, const std::string& title,
                                                        const std::string& path, const std::string& filter,
                                                        const std::string& defaultSuffix)
{
    // A dialog object is built because the static save helper takes no default suffix.
    QFileDialog dialog(parent, Text(title), Text(path), Text(filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(Text(defaultSuffix));
    // An accepted dialog with no selected file is treated like a cancel.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return Chosen(dialog.selectedFiles().constFirst());
}

std::optional<std::string> CQtPlatformDialogs::ChooseFolder(QWidget* parent, const std::string& caption,
                                                            const std::string& instruction, const std::string& start)
{
    CPathDialog dialog(Text(caption), Text(instruction), start, parent);
    // An accepted dialog that left the folder empty also counts as no choice.
    if (dialog.exec() != QDialog::Accepted || dialog.SelectedFolder().empty())
        return std::nullopt;
    return dialog.SelectedFolder();
}

bool CQtPlatformDialogs::SetUpPrinter(QWidget* parent, QPrinter& printer)
{
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

IPlatformDialogs& CDialogSeams::Default()
{
    static CQtPlatformDialogs dialogs;
    return dialogs;
}

std::string CQtFileOpener::Open(const std::string& path)
{
    // An empty string means the file was opened; any other result is a message for the user.
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path))))
        return {};
    // Qt tells no reason; on Linux it fails when no launcher such as xdg-open is found.
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty())
        return "no program for opening files is installed (xdg-open, package xdg-utils)";
    return "the desktop has no program for this kind of file";
}
