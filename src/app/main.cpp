#include "MainFrm.h"
#include "NoticeBoxes.h"
#include "PlatformDialogs.h"
#include "QtPrompt.h"
#include "ZelConfig.h"

#include <QApplication>

#include <clocale>

int main(int argc, char* argv[])
{
    QApplication qtApplication(argc, argv);
    // Qt adopts the user's locale; files and module texts always use a decimal point.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(kApplicationTitle);
    QApplication::setOrganizationName(kCompanyKey);

    CQtPrompt prompt;
    CNoticeBoxes notices(prompt);
    CQtFileOpener opener;
    CPlatform platform;
    platform.prompt = &prompt;
    platform.notices = &notices;
    platform.opener = &opener;
    ProgramWide<CPlatform>::Scope platformScope(platform);

    // Started through the search path, the first argument holds no folder; the data files are
    // found from the program's own file.
    QStringList arguments = QApplication::arguments();
    arguments[0] = QApplication::applicationFilePath();
    CZelConfigApp application(arguments);
    if (!application.InitInstance())
        return 1;
    prompt.SetParent(application.MainFrame());
    const int result = QApplication::exec();
    application.ExitInstance();
    return result;
}
