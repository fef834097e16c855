#pragma once

#include <QDialog>

#include <string>

class QDialogButtonBox;
class QFileSystemModel;
class QLineEdit;
class QModelIndex;
class QTreeView;

// Folder chooser: an edit box above a tree of the file system's folders. OK takes the edit box
// text only when it passes the folder checks, creating a missing folder after asking.
class CPathDialog : public QDialog {
    Q_OBJECT
public:
    // An empty initial folder starts in the current directory.
    CPathDialog(const QString& caption, const QString& instruction, const std::string& initialFolder,
                QWidget* parent = nullptr);

    // The folder to start in for the given folder: itself when it exists, else the user's home folder.
    static std::string StartFolder(const std::string& folder);

    // The folder confirmed with OK; empty until then.
    const std::string& SelectedFolder() const { return m_selectedFolder; }

    QLineEdit* FolderEdit() const { return m_edit; }
    QTreeView* FolderTree() const { return m_tree; }

    void accept() override;

private:
    void SetUpTree();
    void LayOut(const QString& instruction);
    void SelectFolder(const std::string& folder);
    void OnFolderLoaded(const QString& folder);
    void ScrollToCurrent();
    void OnCurrentFolderChanged(const QModelIndex& current);
    void OnTextChanged(const QString& text);

    QLineEdit* m_edit;
    QTreeView* m_tree;
    QFileSystemModel* m_folders;
    QDialogButtonBox* m_buttons;
    std::string m_selectedFolder;
    QString m_loadingFolder; // the initial folder's parent until the model has read it
};
