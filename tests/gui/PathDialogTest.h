/*
 * Declares the QtTest slots; initTestCase runs once, each _data slot feeds rows to the slot of the
 * same name, and all share one temporary folder that lives as long as the test object.
 */
#pragma once

#include <QObject>
#include <QTemporaryDir>

// The folder checks on their own, then the folder chooser driven like a user would.
class PathDialogTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();

    void folderChecks_data();
    void folderChecks();
    void lengthCountsCharacters_data();
    void lengthCountsCharacters();
    void missingLevelsAskedOnceAndCreated();
    void answerNoCreatesNothing();
    void uncreatableFolder_data();
    void uncreatableFolder();

    void startFolder_data();
    void startFolder();
    void treeSelectionFillsEdit();
    void initialFolderScrolledIntoView();
    void emptyInitialFolderStartsInCurrentDirectory();
    void okButton_data();
    void okButton();

private:
    QString Under(const QString& name) const { return m_base.path() + "/" + name; }

    QTemporaryDir m_base;
};
