/*
 * Tests the folder checks on their own (CheckAndCreateFolder, IsValidFolderText,
 * CPathDialog::StartFolder) and then drives a CPathDialog through its tree, edit box and OK
 * button. Each test makes its own CTestPlatform, whose prompt records the text of every message
 * shown and answers from a queue, so a test compares the whole list of shown texts with ones built
 * from the three message formats. initTestCase builds a fixed tree once in the shared temporary
 * folder, Data/Sub and the file plain.txt, and the folders tests create stay there too, so each
 * test uses folder names of its own.
 */
#include "PathDialogTest.h"

#include "FolderCheck.h"
#include "PathDialog.h"
#include "TestPlatform.h"
#include "TextFormat.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include <optional>

namespace {

// Expected prompts are built from these formats, so the test compares exact wording; each holds
// one %s for the folder text.
const char* const kInvalid = "The folder:\n\n%s\n\nis invalid. Please reenter.";
const char* const kAskCreate = "The folder:\n\n%s\n\ndoes not exist. Do you want the folder to be created?";
const char* const kNotCreated = "The folder:\n\n%s\n\ncan not be created. Please double check.";

// Gives a one-element list so the result compares directly with the prompt's record of shown
// texts; the folder goes to Format as UTF-8 from toStdString.
std::vector<std::string> Texts(const char* format, const QString& folder)
{
    return {Format(format, folder.toStdString().c_str())};
}

// The dialog must contain a QDialogButtonBox with an Ok button; findChild takes the first box
// found.
QPushButton* OkButton(const QDialog& dialog)
{
    return dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
}

} // namespace

// Runs once before all tests, so this tree is shared by every test and by every data row.
void PathDialogTest::initTestCase()
{
    QVERIFY(m_base.isValid());
    // mkpath also creates Data, so both levels exist for the existing-folder rows.
    QVERIFY(QDir(m_base.path()).mkpath("Data/Sub"));
    // Opening for writing creates an empty file, which the uncreatable rows need as an obstacle
    // where a folder would go.
    QFile file(Under("plain.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
}

// Only the two rows naming existing folders pass; every other row must be rejected with exactly
// one invalid-folder message and nothing created.
void PathDialogTest::folderChecks_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("valid");

    QTest::newRow("existing folder") << Under("Data/Sub") << true;
    // The root passes although it ends in a separator, unlike the trailing-separator row below.
    QTest::newRow("root") << "/" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("relative") << "Data/Sub" << false;
    QTest::newRow("trailing separator") << Under("Data/") << false;
    QTest::newRow("two leading separators") << "//server/share" << false;
    QTest::newRow("empty folder name") << Under("Data//Sub") << false;
    QTest::newRow("leading blank") << Under(" Data") << false;
    QTest::newRow("trailing blank") << Under("Data ") << false;
    QTest::newRow("leading tab") << Under("\tData") << false;
    QTest::newRow("leading full stop") << Under(".Data") << false;
    QTest::newRow("trailing full stop") << Under("Data.") << false;
    QTest::newRow("parent folder") << Under("Data/..") << false;
    // Goes through each of the eight characters of the literal, e.g. '*' gives the row "name with
    // *" with the folder Under("Da*ta").
    for (const char forbidden : std::string("\"*:<>?\\|")) {
        const QString name = QString("Da%1ta").arg(forbidden);
        QTest::addRow("name with %c", forbidden) << Under(name) << false;
    }
}

void PathDialogTest::folderChecks()
{
    QFETCH(QString, folder);
    QFETCH(bool, valid);
    // Made per test so the prompt's record starts empty for each data row.
    CTestPlatform platform;

    QCOMPARE(CheckAndCreateFolder(folder.toStdString()), valid);
    // A valid folder shows nothing; an invalid one shows one message quoting the folder as given,
    // even the empty text.
    QCOMPARE(platform.prompt.Shown(), valid ? std::vector<std::string>{} : Texts(kInvalid, folder));
}

// The limit is counted in characters, not bytes: "/" plus 258 letters is 259 characters and
// passes, one more fails. Code point 0xE4 takes two bytes in the UTF-8 from toStdString, so those
// rows are 517 and 519 bytes long yet must be judged like the one-byte rows.
void PathDialogTest::lengthCountsCharacters_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("valid");

    QTest::newRow("259 characters") << "/" + QString(258, 'a') << true;
    QTest::newRow("260 characters") << "/" + QString(259, 'a') << false;
    QTest::newRow("259 two-byte characters") << "/" + QString(258, QChar(0xE4)) << true;
    QTest::newRow("260 two-byte characters") << "/" + QString(259, QChar(0xE4)) << false;
}

void PathDialogTest::lengthCountsCharacters()
{
    QFETCH(QString, folder);
    QFETCH(bool, valid);

    QCOMPARE(IsValidFolderText(folder.toStdString()), valid);
}

// No answer is queued, yet the folder must end up created: the test relies on the scripted
// prompt's answer when its queue is empty. Two levels are missing, but only one question naming
// the full folder may appear.
void PathDialogTest::missingLevelsAskedOnceAndCreated()
{
    CTestPlatform platform;
    const QString folder = Under("New/Sub");

    QVERIFY(CheckAndCreateFolder(folder.toStdString()));
    QCOMPARE(platform.prompt.Shown(), Texts(kAskCreate, folder));
    QVERIFY(QFileInfo(folder).isDir());
}

void PathDialogTest::answerNoCreatesNothing()
{
    CTestPlatform platform;
    // With No queued, the check fails and not even the upper missing level Refused may be created.
    platform.prompt.QueueAnswer(PromptAnswer::No);
    const QString folder = Under("Refused/Sub");

    QVERIFY(!CheckAndCreateFolder(folder.toStdString()));
    QCOMPARE(platform.prompt.Shown(), Texts(kAskCreate, folder));
    QVERIFY(!QFileInfo::exists(Under("Refused")));
}

// Both rows get the question answered from the empty queue, then fail at creation, so two messages
// are expected in that order.
void PathDialogTest::uncreatableFolder_data()
{
    QTest::addColumn<QString>("folder");

    QTest::newRow("a file in its place") << Under("plain.txt");
    QTest::newRow("under a file") << Under("plain.txt/Sub");
}

void PathDialogTest::uncreatableFolder()
{
    QFETCH(QString, folder);
    CTestPlatform platform;

    QVERIFY(!CheckAndCreateFolder(folder.toStdString()));
    std::vector<std::string> expected = Texts(kAskCreate, folder);
    expected.push_back(Texts(kNotCreated, folder).front());
    QCOMPARE(platform.prompt.Shown(), expected);
    // Failing to create must leave the blocking file as it was.
    QVERIFY(QFileInfo(Under("plain.txt")).isFile());
}

void PathDialogTest::startFolder_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("expected");

    // An existing folder is used as given; a missing folder or empty text falls back to the home
    // folder.
    QTest::newRow("existing folder") << Under("Data") << Under("Data");
    QTest::newRow("missing folder") << Under("Missing") << QDir::homePath();
    QTest::newRow("no folder yet") << "" << QDir::homePath();
}

void PathDialogTest::startFolder()
{
    QFETCH(QString, folder);
    QFETCH(QString, expected);

    QCOMPARE(QString::fromStdString(CPathDialog::StartFolder(folder.toStdString())), expected);
}

// The edit starts with the initial folder, and the OK button follows whether the edit holds text.
void PathDialogTest::treeSelectionFillsEdit()
{
    CPathDialog dialog("Select User Folder...", "Where", Under("Data").toStdString());
    QCOMPARE(dialog.windowTitle(), QString("Select User Folder..."));
    QCOMPARE(dialog.FolderEdit()->text(), Under("Data"));
    QVERIFY(OkButton(dialog)->isEnabled());

    dialog.FolderEdit()->clear();
    QVERIFY(!OkButton(dialog)->isEnabled());

    // The tree's model is taken as a QFileSystemModel, whose index(path) finds the row for a
    // folder path.
    auto* folders = qobject_cast<QFileSystemModel*>(dialog.FolderTree()->model());
    dialog.FolderTree()->setCurrentIndex(folders->index(Under("Data/Sub")));
    QCOMPARE(dialog.FolderEdit()->text(), Under("Data/Sub"));
    QVERIFY(OkButton(dialog)->isEnabled());

    // An invalid index clears the edit, which disables OK again.
    dialog.FolderTree()->setCurrentIndex(QModelIndex());
    QCOMPARE(dialog.FolderEdit()->text(), QString());
    QVERIFY(!OkButton(dialog)->isEnabled());
}

// Sixty siblings put F55 below the first screenful; two-digit names (F00 to F59) sort in number
// order, so F55 is row 55.
void PathDialogTest::initialFolderScrolledIntoView()
{
    QDir base(m_base.path());
    for (int n = 0; n < 60; ++n)
        QVERIFY(base.mkpath(QString("Many/F%1").arg(n, 2, 10, QChar('0'))));
    CPathDialog dialog("Caption", "Where", Under("Many/F55").toStdString());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    QTreeView* tree = dialog.FolderTree();
    // The file system model reads folders in the background, so the row is awaited rather than
    // read at once.
    QTRY_COMPARE(tree->currentIndex().row(), 55); // all siblings read and sorted
    // Waits until the current row's rectangle lies inside the viewport, i.e. the tree has scrolled
    // to it.
    QTRY_VERIFY(tree->viewport()->rect().contains(tree->visualRect(tree->currentIndex())));
    QCOMPARE(dialog.FolderEdit()->text(), Under("Many/F55"));
}

void PathDialogTest::emptyInitialFolderStartsInCurrentDirectory()
{
    // An empty initial folder shows the current directory here, while StartFolder falls back to
    // the home folder.
    CPathDialog dialog("Caption", "Where", "");
    QCOMPARE(dialog.FolderEdit()->text(), QDir::currentPath());
}

void PathDialogTest::okButton_data()
{
    QTest::addColumn<QString>("typed");
    // An answer is queued only for rows where a creation question is expected; existing and
    // invalid folders ask nothing.
    QTest::addColumn<std::optional<PromptAnswer>>("answer");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("existing folder") << Under("Data") << std::optional<PromptAnswer>() << true;
    QTest::newRow("missing folder, Yes") << Under("Typed/Sub") << std::optional(PromptAnswer::Yes) << true;
    QTest::newRow("missing folder, No") << Under("Declined/Sub") << std::optional(PromptAnswer::No) << false;
    QTest::newRow("invalid folder") << Under("Da|ta") << std::optional<PromptAnswer>() << false;
}

void PathDialogTest::okButton()
{
    QFETCH(QString, typed);
    QFETCH(std::optional<PromptAnswer>, answer);
    QFETCH(bool, accepted);
    CTestPlatform platform;
    if (answer)
        platform.prompt.QueueAnswer(*answer);
    CPathDialog dialog("Caption", "Where", Under("Data/Sub").toStdString());
    dialog.show();
    // The dialog must be active so the key clicks go to its edit.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));

    // Selecting all makes the typed text replace the initial folder.
    dialog.FolderEdit()->selectAll();
    QTest::keyClicks(dialog.FolderEdit(), typed);
    QTest::mouseClick(OkButton(dialog), Qt::LeftButton);

    // Acceptance closes the dialog; a refusal keeps it open with the focus back in the edit and no
    // selected folder.
    QCOMPARE(dialog.isVisible(), !accepted);
    QCOMPARE(dialog.result(), accepted ? QDialog::Accepted : QDialog::Rejected);
    QCOMPARE(QString::fromStdString(dialog.SelectedFolder()), accepted ? typed : QString());
    // The folder exists exactly when accepted: Data already did, Typed/Sub is created on Yes,
    // Declined/Sub and Da|ta are not.
    QCOMPARE(QFileInfo(typed).isDir(), accepted);
    if (!accepted)
        QVERIFY(dialog.FolderEdit()->hasFocus());
}
