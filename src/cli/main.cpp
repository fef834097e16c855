#include "CliArguments.h"
#include "CliCommands.h"
#include "CliHelp.h"
#include "CliPrompt.h"
#include "FileTools.h"
#include "Platform.h"
#include "ZelStartup.h"

#include <QCoreApplication>

#include <clocale>
#include <iostream>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // Files and module texts always use a decimal point, whatever the user's locale.
    std::setlocale(LC_NUMERIC, "C");

    CliArguments args;
    const std::string error = ParseArguments(std::vector<std::string>(argv + 1, argv + argc), args);
    if (!error.empty()) {
        std::cerr << "zelcanconfig-cli: " << error << "\nTry 'zelcanconfig-cli --help'.\n";
        return ExitStatus(CliExit::Usage);
    }
    if (args.help) {
        std::cout << (args.command.empty() ? ProgramHelp() : CommandHelp(args.command));
        return ExitStatus(CliExit::Success);
    }

    CCliPrompt prompt(std::cerr, args.yes);
    CPlatform platform;
    platform.prompt = &prompt;
    platform.notices = &prompt;
    ProgramWide<CPlatform>::Scope platformScope(platform);

    // The options file is only read: the command line changes no option and must not drop
    // the desktop program's grid sections by rewriting it.
    EstablishPaths(ProgramDirectory(QCoreApplication::applicationFilePath().toStdString()),
                   CProfileStore().UserFolder());
    // The desktop program's report log: the lines say which program wrote them.
    const std::string writer = "zelcanconfig-cli";
    WriteStartLine(writer);
    const CliExit result = CCliCommands(args, std::cout, std::cerr).Run();
    WriteStopLine(writer);
    std::cout.flush();
    return ExitStatus(result);
}
