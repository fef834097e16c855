#include "ZelConfigDoc.h"

#include "CanList.h"
#include "CcpSettings.h"
#include "FileTools.h"
#include "Platform.h"
#include "PlatformDialogs.h"
#include "ProgIniFile.h"
#include "ReportFile.h"
#include "TextFormat.h"
#include "ZelConfigView.h"
#include "ZelDevices.h"
#include "ZelStartup.h"

#include <QFileInfo>

#include <algorithm>

namespace {

PromptAnswer Ask(const char* question, PromptButtons buttons)
{
    return Platform().prompt->Show(question, buttons, PromptIcon::Question);
}

void Tell(const std::string& text, PromptIcon icon)
{
    Platform().prompt->Show(text, PromptButtons::Ok, icon);
}

void TellNotFound(const std::string& path)
{
    Tell(Format("Configuration file <%s> Not Found!", path.c_str()), PromptIcon::Warning);
}

} // namespace

CZelConfigDoc::CZelConfigDoc(CProfileStore& profile, std::string lastDocument, QObject* parent)
    : QObject(parent), m_profile(profile), m_lastDocument(std::move(lastDocument))
{
}

QString CZelConfigDoc::Title() const
{
    const QString name = m_pathName.empty() ? QStringLiteral("Neu") : QFileInfo(QString::fromStdString(m_pathName)).fileName();
    return name + QStringLiteral("[*] - ") + QString::fromUtf8(kApplicationTitle);
}

void CZelConfigDoc::SetPathName(const std::string& path)
{
    m_pathName = path;
    if (!path.empty()) {
        m_profile.AddRecentFile(path);
        Q_EMIT RecentFilesChanged();
    }
    Q_EMIT TitleChanged(Title());
}

void CZelConfigDoc::InitialUpdate()
{
    if (m_view != nullptr)
        m_view->OnInitialUpdate();
}

int CZelConfigDoc::SaveConfiguration(const std::string& path)
{
    const int result = m_configuration.Save(path, true, CZelDevices::OtherKeys::Drop);
    if (result < 0) {
        const std::string reason = m_configuration.Take();
        Platform().prompt->Show(Format("Error at saving the configuration file <%s> - Error: %s", path.c_str(),
                                       reason.c_str()),
                                PromptButtons::Ok, PromptIcon::Error);
    }
    return result;
}

bool CZelConfigDoc::SaveModified(const char* question)
{
    if (m_configuration.ConfigurationChanged() == 0)
        return true;
    const PromptAnswer answer = Ask(question, PromptButtons::YesNoCancel);
    if (answer == PromptAnswer::Cancel)
        return false;
    return answer == PromptAnswer::No || SaveForQuestion();
}

bool CZelConfigDoc::SaveForQuestion()
{
    // A configuration that never had a file would otherwise be lost: the user names one.
    std::optional<std::string> path = ProgOptions().GetConfigurationPath();
    if (path->empty())
        path = AskSavePath();
    // A save that fails stops what asked for it: the configuration stays as it is.
    return path && OnSaveDocument(*path);
}

bool CZelConfigDoc::FileNew()
{
    if (!OnNewDocument())
        return false;
    InitialUpdate();
    return true;
}

bool CZelConfigDoc::OnNewDocument()
{
    if (!m_firstNew && !SaveModified("Configuration is changed! Save in file ?"))
        return false;
    if (m_view != nullptr)
        m_view->LockGrids();
    StartEmpty();
    m_undo.Stack().clear();
    // The emptied configuration belongs to no file yet: saving it must not replace the previous one.
    ProgOptions().SetConfigurationPath({});
    SetPathName({});
    if (m_firstNew) {
        m_firstNew = false;
        if (!m_lastDocument.empty() && FileExists(m_lastDocument) && OnOpenDocument(m_lastDocument))
            SetPathName(ProgOptions().GetConfigurationPath());
    }
    return true;
}

void CZelConfigDoc::StartEmpty()
{
    // An empty configuration holds nothing of the user's: leaving it asks nothing.
    m_configuration.Clear();
    m_configuration.StoreAll();
    m_configuration.Ccp().StoreChecksum();
}

bool CZelConfigDoc::FileOpen()
{
    const std::optional<std::string> path =
        PlatformDialogs().OpenFile(m_dialogParent, "Open", ProgOptions().GetUserFolder(), kFilter);
    return path && OpenDocumentFile(*path);
}

bool CZelConfigDoc::OpenDocumentFile(const std::string& path)
{
    // Opening another file replaces the configuration: unsaved changes are asked about first.
    if (!SaveModified("Configuration is changed! Save in file ?"))
        return false;
    if (!FileExists(path)) {
        TellNotFound(path);
        m_profile.RemoveRecentFile(path);
        Q_EMIT RecentFilesChanged();
        return false;
    }
    // A file that fails to load leaves the open configuration as it was.
    if (!OnOpenDocument(path))
        return false;
    SetPathName(ProgOptions().GetConfigurationPath());
    InitialUpdate();
    return true;
}

bool CZelConfigDoc::OpenAtStart(const std::string& path)
{
    m_lastDocument.clear();
    m_firstNew = false;
    if (m_view != nullptr)
        m_view->LockGrids();
    // One that is missing or fails to load is told; the program starts empty and untitled, so
    // that another file can be opened.
    if (!FileExists(path))
        TellNotFound(path);
    else if (OnOpenDocument(path))
        SetPathName(ProgOptions().GetConfigurationPath());
    InitialUpdate();
    return true;
}

bool CZelConfigDoc::OnOpenDocument(const std::string& path)
{
    if (m_view != nullptr)
        m_view->LockGrids();
    if (m_configuration.Load(path, CZelDevice::kUserKind, true) != 0) {
        Tell(LoadFailureMessage(path, m_configuration.FirstText()), PromptIcon::Error);
        if (m_view != nullptr)
            m_view->UpdateViews(CZelConfigView::kAll);
        return false;
    }
    ProgOptions().SetConfigurationPath(path);
    m_undo.Stack().clear();
    TellAbsentLibraries();
    return true;
}

void CZelConfigDoc::TellAbsentLibraries() const
{
    // Only now, with a channel of the vendor named, is a library that is not installed a problem.
    std::vector<const CanAbsentLibrary*> told;
    for (uint32_t n = 1; n <= m_configuration.Count(); ++n) {
        const CanAbsentLibrary* absent = CanList().AbsentLibraryFor(m_configuration.GetAt(n)->CanChannel());
        if (absent == nullptr || std::ranges::find(told, absent) != told.end())
            continue;
        told.push_back(absent);
        Platform().prompt->ShowTitled(absent->title, absent->message, PromptButtons::Ok, PromptIcon::Warning);
    }
}

bool CZelConfigDoc::FileSave()
{
    return m_pathName.empty() ? FileSaveAs() : OnSaveDocument(m_pathName);
}

bool CZelConfigDoc::FileSaveAs()
{
    const std::optional<std::string> path = AskSavePath();
    return path && OnSaveDocument(*path);
}

std::optional<std::string> CZelConfigDoc::AskSavePath() const
{
    const std::string start = m_pathName.empty() ? ProgOptions().GetUserFolder() : m_pathName;
    return PlatformDialogs().SaveFile(m_dialogParent, "Save As", start, kFilter, "cfg");
}

bool CZelConfigDoc::OnSaveDocument(const std::string& path)
{
    // A failed save keeps the old file, the old path and the unsaved state.
    if (SaveConfiguration(path) < 0)
        return false;
    ProgOptions().SetConfigurationPath(path);
    m_undo.Stack().setClean();
    SetPathName(path);
    return true;
}

bool CZelConfigDoc::CanCloseFrame()
{
    if (Ask("You are sure to exit the program ?", PromptButtons::YesNo) != PromptAnswer::Yes)
        return false;
    if (m_configuration.ConfigurationChanged() != 0) {
        const PromptAnswer answer = Ask("Configuration is Changed! Save in File ?", PromptButtons::YesNoCancel);
        if (answer == PromptAnswer::Cancel)
            return false;
        if (answer == PromptAnswer::Yes && !SaveForQuestion())
            return false;
    }
    WriteStopLine();
    return true;
}
