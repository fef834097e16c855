#include "MainFrm.h"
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
    CPlatform platform;
    platform.prompt = &prompt;
    ProgramWide<CPlatform>::Scope platformScope(platform);

    CZelConfigApp application(QApplication::arguments());
    if (!application.InitInstance())
        return 1;
    prompt.SetParent(application.MainFrame());
    const int result = QApplication::exec();
    application.ExitInstance();
    return result;
}
