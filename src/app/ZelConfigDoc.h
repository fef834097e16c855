#pragma once

#include "ConfigUndo.h"
#include "ZelDevices.h"

#include <QObject>

#include <optional>
#include <string>

class CProfileStore;
class CZelConfigView;
class QWidget;

// The open configuration file: holds its content, the user configuration with its CCP settings,
// for as long as the program runs. Decides when that collection is emptied, loaded and saved,
// asks about unsaved changes, and opens the last document at the first new one.
class CZelConfigDoc : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kFilter = "Cfg (*.cfg);;all files (*)";

    CZelConfigDoc(CProfileStore& profile, std::string lastDocument, QObject* parent = nullptr);

    void SetView(CZelConfigView* view) { m_view = view; }
    void SetDialogParent(QWidget* parent) { m_dialogParent = parent; }
    CProfileStore& Profile() { return m_profile; }
    CZelDevices& Configuration() { return m_configuration; }
    const CZelDevices& Configuration() const { return m_configuration; }

    // The File commands.
    bool FileNew();
    bool FileOpen();
    bool FileSave();
    bool FileSaveAs();
    // Opens a file named on the command line or in the recent-file list.
    bool OpenDocumentFile(const std::string& path);
    // The program's first document is the file named on the command line; a file that is missing
    // or fails to load is told and leaves an empty, untitled configuration (true all the same).
    bool OpenAtStart(const std::string& path);

    bool OnNewDocument();
    // Loads the file as the configuration, all or nothing: false when it fails, with its reason
    // told and the configuration as it was.
    bool OnOpenDocument(const std::string& path);
    bool OnSaveDocument(const std::string& path);
    bool CanCloseFrame();

    const std::string& PathName() const { return m_pathName; }
    // The file name and the program's title, with the place of the modified marker.
    QString Title() const;
    // Every change to the configuration made in the program; cleared when it is replaced.
    CConfigUndo& Undo() { return m_undo; }

    // "Yes" to a save question: saves to the configuration's file, or to one the user chooses when
    // it has none yet. False when the user cancelled the choice of a file or the save failed (the
    // failure is shown): what asked must not go on and replace the unsaved configuration.
    bool SaveForQuestion();

Q_SIGNALS:
    void TitleChanged(const QString& title);
    void RecentFilesChanged();

private:
    // Asks before the configuration is replaced: false when the user cancels.
    bool SaveModified(const char* question);
    // Empties the configuration; it counts as unchanged until the user adds to it.
    void StartEmpty();
    // A box for each vendor library that the opened configuration's channels need and that is absent.
    void TellAbsentLibraries() const;
    void SetPathName(const std::string& path);
    void InitialUpdate();
    // Saves the user configuration with the CCP keys as the whole file; a failure is shown with its reason.
    int SaveConfiguration(const std::string& path);
    std::optional<std::string> AskSavePath() const;

    CProfileStore& m_profile;
    std::string m_lastDocument;
    CZelConfigView* m_view = nullptr;
    QWidget* m_dialogParent = nullptr;
    std::string m_pathName;
    bool m_firstNew = true;
    CZelDevices m_configuration;
    CConfigUndo m_undo{m_configuration};
};
