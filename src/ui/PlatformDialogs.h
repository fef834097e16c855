#pragma once

#include "Platform.h"
#include "ProgramWide.h"

#include <optional>
#include <string>

class QPrinter;
class QWidget;

// The platform's file and folder choosers, behind a seam so that GUI tests answer them from a script.
class IPlatformDialogs {
public:
    virtual ~IPlatformDialogs() = default;
    // The chosen path; nothing when cancelled. Filters are in Qt's form ("Cfg (*.cfg)").
    virtual std::optional<std::string> OpenFile(QWidget* parent, const std::string& title, const std::string& folder,
                                                const std::string& filter) = 0;
    // Asks before an existing file is replaced; the default suffix is added to a bare name.
    virtual std::optional<std::string> SaveFile(QWidget* parent, const std::string& title, const std::string& path,
                                                const std::string& filter, const std::string& defaultSuffix) = 0;
    // The folder chooser of Select User Folder; the folder exists when one is returned.
    virtual std::optional<std::string> ChooseFolder(QWidget* parent, const std::string& caption,
                                                    const std::string& instruction, const std::string& start) = 0;
    // The print dialog: false when cancelled, else the printer is set up to print.
    virtual bool SetUpPrinter(QWidget* parent, QPrinter& printer) = 0;
};

class CQtPlatformDialogs : public IPlatformDialogs {
public:
    std::optional<std::string> OpenFile(QWidget* parent, const std::string& title, const std::string& folder,
                                        const std::string& filter) override;
    std::optional<std::string> SaveFile(QWidget* parent, const std::string& title, const std::string& path,
                                        const std::string& filter, const std::string& defaultSuffix) override;
    std::optional<std::string> ChooseFolder(QWidget* parent, const std::string& caption, const std::string& instruction,
                                            const std::string& start) override;
    bool SetUpPrinter(QWidget* parent, QPrinter& printer) override;
};

// Opens files with the desktop's program for their kind (QDesktopServices).
class CQtFileOpener : public IFileOpener {
public:
    std::string Open(const std::string& path) override;
};

// The choosers in force; replaced as a whole with ProgramWide<CDialogSeams>::Scope.
struct CDialogSeams {
    IPlatformDialogs* dialogs = &Default();

    static IPlatformDialogs& Default();
};

inline IPlatformDialogs& PlatformDialogs() { return *ProgramWide<CDialogSeams>::Get().dialogs; }
