/*
 * Folder-choosing dialog: a line edit holding the path above a tree of the file system's folders.
 * Choosing a folder in the tree writes its path into the edit. OK stays disabled while the edit is
 * empty, and pressing it closes the dialog only after CheckAndCreateFolder agrees, storing the
 * folder in m_selectedFolder. Scrolling to the starting folder is repeated once the model has
 * loaded and re-sorted that folder's siblings.
 */
#include "PathDialog.h"

#include "FileTools.h"
#include "FolderCheck.h"
#include "Mnemonics.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

CPathDialog::CPathDialog(const QString& caption, const QString& instruction, const std::string& initialFolder,
                         QWidget* parent)
    : QDialog(parent)
    , m_edit(new QLineEdit(this))
    , m_tree(new QTreeView(this))
    , m_folders(new QFileSystemModel(this))
    , m_buttons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this))
{
    setWindowTitle(caption);
    setSizeGripEnabled(true);
    m_edit->setObjectName("folderEdit");
    SetUpTree();
    LayOut(instruction);

    connect(m_buttons, &QDialogButtonBox::accepted, this, &CPathDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &CPathDialog::reject);
    connect(m_edit, &QLineEdit::textChanged, this, &CPathDialog::OnTextChanged);
    // The tree's selection model exists only after setModel, so SetUpTree must run before this
    // connect.
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &CPathDialog::OnCurrentFolderChanged);
    connect(m_folders, &QFileSystemModel::directoryLoaded, this, &CPathDialog::OnFolderLoaded);

    // OK starts disabled. SelectFolder then fills the edit through currentChanged, which enables
    // OK when the folder was found.
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(false);
    // An empty start folder falls back to the working directory.
    SelectFolder(initialFolder.empty() ? QDir::currentPath().toStdString() : initialFolder);
    m_edit->setFocus();
}

void CPathDialog::SetUpTree()
{
    // Lists folders only, without "." and "..".
    m_folders->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    m_folders->setRootPath(QDir::rootPath());
    m_tree->setObjectName("folderTree");
    m_tree->setModel(m_folders);
    m_tree->setHeaderHidden(true);
    // Deep folders scroll sideways instead of being cut off.
    m_tree->header()->setStretchLastSection(false);
    m_tree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    // Only the names: size, type and date say nothing about a folder to choose.
    for (int column = 1; column < m_folders->columnCount(); ++column)
        m_tree->hideColumn(column);
}

void CPathDialog::LayOut(const QString& instruction)
{
    // The instruction gets a mnemonic letter. With the edit as its buddy, Alt and that letter move
    // the focus to the edit.
    auto* label = new QLabel(WithMnemonics({instruction}).front(), this);
    label->setWordWrap(true);
    label->setBuddy(m_edit);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_edit);
    layout->addWidget(m_tree, 1);
    layout->addWidget(m_buttons);
    setTabOrder(m_edit, m_tree);
    setTabOrder(m_tree, m_buttons);
    // This runs after the label exists, so the label's letter counts as taken when the OK and
    // Cancel letters are chosen.
    MarkDialogButtons(*m_buttons);
    resize(440, 480);
}

std::string CPathDialog::StartFolder(const std::string& folder)
{
    // Falls back to the home folder when FileExists reports false.
    return FileExists(folder) ? folder : QDir::homePath().toStdString();
}

void CPathDialog::accept()
{
    const std::string folder = m_edit->text().toStdString();
    // On a refusal the dialog stays open and the edit gets the focus back.
    if (!CheckAndCreateFolder(folder)) {
        m_edit->setFocus();
        return;
    }
    m_selectedFolder = folder;
    QDialog::accept();
}

void CPathDialog::SelectFolder(const std::string& folder)
{
    const QModelIndex index = m_folders->index(QString::fromStdString(folder));
    // A path the model has no index for selects nothing, so the edit stays empty and OK stays
    // disabled.
    if (!index.isValid())
        return;
    m_tree->setCurrentIndex(index);
    ScrollToCurrent();
    // The model reads the folders beside it in its own thread and sorts them after they arrived,
    // which moves the current folder out of view again.
    m_loadingFolder = m_folders->filePath(index.parent());
}

void CPathDialog::OnFolderLoaded(const QString& folder)
{
    // Only the parent of the selected folder matters here. Clearing it makes this run once.
    if (m_loadingFolder.isEmpty() || folder != m_loadingFolder)
        return;
    m_loadingFolder.clear();
    ScrollToCurrent();
    // The sort follows directoryLoaded, so the view scrolls once more on the next layoutChanged,
    // and the single-shot connection removes itself after that call.
    connect(m_folders, &QFileSystemModel::layoutChanged, this, &CPathDialog::ScrollToCurrent,
            Qt::SingleShotConnection);
}

void CPathDialog::ScrollToCurrent()
{
    m_tree->scrollTo(m_tree->currentIndex(), QAbstractItemView::PositionAtCenter);
}

void CPathDialog::OnCurrentFolderChanged(const QModelIndex& current)
{
    // The tree only holds absolute paths; no current item means no folder.
    m_edit->setText(current.isValid() ? m_folders->filePath(current) : QString());
}

void CPathDialog::OnTextChanged(const QString& text)
{
    // Only emptiness is checked here; the full check waits for accept.
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(!text.isEmpty());
}
