#pragma once

#include "CcpZelCan.h"
#include "ZelDevices.h"
#include "ZelStartup.h"

#include <QLockFile>
#include <QStringList>

#include <memory>
#include <string>

class CMainFrame;
class CZelConfigDoc;

// Marks the one running instance with a lock file in the user's runtime folder. Only a lock
// that a running instance holds refuses the start: one left behind by a crashed run, an empty,
// unreadable or garbled one, or anything else in its place is taken over.
class CInstanceGuard {
public:
    explicit CInstanceGuard(const QString& path = DefaultPath());

    bool AnotherInstanceRuns() const { return m_heldElsewhere; }
    const QString& Path() const { return m_path; }
    static QString DefaultPath();

private:
    // Moves a folder, pipe or other non-file out of the lock's way (it could hold something);
    // false when it stays in the way.
    bool MoveAsideUnlessFile() const;
    // Whether the existing lock file is one that no running instance holds.
    bool LockIsBroken();

    QString m_path;
    QLockFile m_lock;
    bool m_heldElsewhere = false;
};

// The application: single instance, paths and switches, the options, the hardware models, the
// CCP session, the document and the main window; writes the options at exit.
class CZelConfigApp {
public:
    // The program's arguments, its own path first.
    explicit CZelConfigApp(QStringList arguments);
    ~CZelConfigApp();
    CZelConfigApp(const CZelConfigApp&) = delete;
    CZelConfigApp& operator=(const CZelConfigApp&) = delete;

    // False when the program must end before it runs.
    bool InitInstance();
    // Releases the module, closes the drivers and writes the options file.
    void ExitInstance();

    CMainFrame* MainFrame() const { return m_frame.get(); }
    CZelConfigDoc* Document() const { return m_document.get(); }
    // The catalogue that devices are added from, loaded once at the start.
    const CZelDevices& HardwareModels() const { return m_models; }
    // The program's one conversation with a module, used by the device the user connects.
    CCcpZelCan& Session() { return m_session; }
    const std::string& LastDocument() const { return m_lastDocument; }
    const std::string& PdfManualPath() const { return m_pdfManualPath; }
    const std::string& ProgramDirectory() const { return m_programDirectory; }

private:
    // The configuration file named among the arguments (the first that is no switch), if any.
    std::string ConfigurationArgument() const;
    // Once before the first document: the CAN drivers, the report log's start line and the
    // hardware models, and the question for a user folder when there is none yet.
    void StartWork();

    QStringList m_arguments;
    CInstanceGuard m_guard;
    CProfileStore m_profile;
    std::string m_lastDocument;
    std::string m_programDirectory;
    std::string m_pdfManualPath;
    CZelDevices m_models;
    std::unique_ptr<CZelConfigDoc> m_document;
    // Ends before the document's devices whose channel it may still use.
    CCcpZelCan m_session;
    std::unique_ptr<CMainFrame> m_frame;
};
