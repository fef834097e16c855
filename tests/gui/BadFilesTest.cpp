// Bad files at start-up and at File Open: a hardware models file that cannot be used or holds
// broken models, and configuration files that fail to load.
#include "AppFixture.h"
#include "MainFrm.h"
#include "ZelConfigDoc.h"
#include "ZelConfigView.h"

#include <QDir>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <fstream>
#include <sys/stat.h>

namespace {

const char* const kExitQuestion = "You are sure to exit the program ?";
const std::string kModel1 = "[DEVICE_1]\nName=One\nDesc=first\nNumSignals=1\nSIGNAL_1=A, V, 0, 1, 1, 16, 0\n";
const std::string kModel3 = "[DEVICE_3]\nName=Three\nDesc=third\nNumSignals=1\nSIGNAL_1=C, V, 0, 1, 1, 16, 0\n";

// Searches only the tree's top-level items for an exact match of root, then returns the column-0
// texts of the first match's children. An empty list means either no such root or a root with no
// children, because the isEmpty check in the loop condition stops before first() is called.
QStringList ChildrenOf(const CZelConfigView& view, const QString& root)
{
    QStringList texts;
    const QList<QTreeWidgetItem*> found = view.Tree()->findItems(root, Qt::MatchExactly);
    for (int n = 0; !found.isEmpty() && n < found.first()->childCount(); ++n)
        texts << found.first()->child(n)->text(0);
    return texts;
}

// rfind(start, 0) only tries position 0, so it is a prefix test. For example, the prefix "ZEL
// Devicefile <p>" matches "ZEL Devicefile <p> Not Found!" and counts it once.
std::size_t ShownStartingWith(const CScriptedPrompt& prompt, const std::string& start)
{
    return static_cast<std::size_t>(std::count_if(prompt.Shown().begin(), prompt.Shown().end(),
                                                  [&start](const std::string& text) { return text.rfind(start, 0) == 0; }));
}

// Closes the window with Yes to the exit question: true when nothing else was asked.
bool ClosesWithoutSaveQuestion(CAppFixture& fixture)
{
    // The answer is queued before close() so that the exit question is answered with Yes. close()
    // is true only when the window accepted the close, and the last shown text must then be the
    // exit question itself.
    fixture.prompt.QueueAnswer(PromptAnswer::Yes);
    return fixture.app->MainFrame()->close() && LastShown(fixture.prompt) == kExitQuestion;
}

} // namespace

class BadFilesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // kind decides how the models file is prepared: "missing" writes nothing, "pipe" makes a FIFO
    // and "file" writes content. message is the text expected right after the "ZEL Devicefile
    // <path>" prefix, and offered lists the device names expected under "ZEL Devices List".
    void aBrokenModelsFileIsToldOnceAndItsBrokenModelsAreNotOffered_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("offered");
        QTest::newRow("missing") << QStringLiteral("missing") << QByteArray() << QStringLiteral(" Not Found!")
                                 << QStringList();
        QTest::newRow("unreadable") << QStringLiteral("pipe") << QByteArray()
                                    << QStringLiteral(" cannot be used: it is a FIFO (named pipe)\n"
                                                      "No hardware models are offered.")
                                    << QStringList();
        // NumDevices=4 but only DEVICE_1 is present, so DEVICE_2 to DEVICE_4 are each reported and
        // the valid "One" is still offered.
        QTest::newRow("missing sections")
            << QStringLiteral("file") << QByteArray::fromStdString("[SYSTEM]\nNumDevices=4\n" + kModel1)
            << QStringLiteral(": these hardware models are broken and not offered:\nDEVICE_2: the section is missing\n"
                              "DEVICE_3: the section is missing\nDEVICE_4: the section is missing")
            << QStringList{QStringLiteral("One")};
        // A count of 99999 rejects the whole file, so nothing is offered even though DEVICE_1 is
        // well formed.
        QTest::newRow("absurd NumDevices")
            << QStringLiteral("file") << QByteArray::fromStdString("[SYSTEM]\nNumDevices=99999\n" + kModel1)
            << QStringLiteral(" cannot be used: NumDevices=99999 is impossible") << QStringList();
        // Only DEVICE_2 is dropped, and the valid models on both sides of it stay offered.
        QTest::newRow("absurd NumSignals")
            << QStringLiteral("file")
            << QByteArray::fromStdString("[SYSTEM]\nNumDevices=3\n" + kModel1 +
                                         "[DEVICE_2]\nName=Two\nDesc=second\nNumSignals=5000\n" + kModel3)
            << QStringLiteral(": these hardware models are broken and not offered:\nDEVICE_2: NumSignals=5000 is impossible")
            << QStringList{QStringLiteral("One"), QStringLiteral("Three")};
        // The length 17 is passed explicitly so that the embedded NUL byte and the bytes after it
        // are kept. The char-pointer constructor alone would stop at the NUL.
        QTest::newRow("junk") << QStringLiteral("file") << QByteArray("\x01\x02\xff junk \x00\x7f\n[[\n=\n", 17)
                              << QStringLiteral(" cannot be used: not a configuration file: no NumDevices in [SYSTEM]")
                              << QStringList();
    }
    void aBrokenModelsFileIsToldOnceAndItsBrokenModelsAreNotOffered()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        QFETCH(QStringList, offered);
        CAppFixture fixture;
        fixture.UseUserFolder();
        // A program of its own folder, so that its models file is the test's.
        QVERIFY(QDir().mkpath(fixture.folder.filePath(QStringLiteral("program/Config"))));
        // The models file lies in Config under the test's program folder, so each row controls
        // exactly what the program finds there.
        const std::string models = fixture.PathIn("program/Config/zelconfig_devices.ini");
        // A FIFO is a path that exists but is not a regular file. The row expects the program to
        // name it as a FIFO in the message.
        if (kind == QLatin1String("pipe"))
            QCOMPARE(::mkfifo(models.c_str(), 0600), 0);
        else if (kind == QLatin1String("file"))
            std::ofstream(models, std::ios::binary) << content.toStdString();
        // The first argument acts as the program's own path, so the program looks for its models
        // in program/Config.
        fixture.app = std::make_unique<CZelConfigApp>(QStringList{fixture.folder.filePath(QStringLiteral("program/zelcanconfig"))});
        QVERIFY(fixture.app->InitInstance());
        QVERIFY(QTest::qWaitForWindowExposed(fixture.app->MainFrame()));

        const std::string told = "ZEL Devicefile <" + models + ">";
        QCOMPARE(ShownStartingWith(fixture.prompt, told), std::size_t(1));
        QCOMPARE(ShownStartingWith(fixture.prompt, told + message.toStdString()), std::size_t(1));
        CZelConfigView& view = *fixture.app->MainFrame()->View();
        QCOMPARE(ChildrenOf(view, QStringLiteral("ZEL Devices List")), offered);
        // Told once at start, not again for every new document.
        QVERIFY(fixture.app->Document()->FileNew());
        // The count is checked again after FileNew, because a second message would raise it to 2.
        QCOMPARE(ShownStartingWith(fixture.prompt, told), std::size_t(1));
        QVERIFY(ClosesWithoutSaveQuestion(fixture));
    }

    // from "command line" passes the path as an argument, while "recent" registers it as a recent
    // file and starts with no arguments. An empty content makes a folder at the path instead of a
    // file. reason is the text expected after "- Error: ".
    void aConfigurationThatFailsToLoadLeavesAnEmptyUntitledDocument_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("reason");
        // CCPAdress=9 is set so that the later station-address check proves no part of the
        // half-loaded file survives.
        QTest::newRow("half a device, command line")
            << QStringLiteral("command line")
            << QStringLiteral("[SYSTEM]\nNumDevices=2\nCCPAdress=9\n[DEVICE_1]\nName=whole\nDesc=first\nNumSignals=0\n"
                              ";padding\n")
            << QStringLiteral("DEVICE_2: the section is missing");
        QTest::newRow("folder, command line") << QStringLiteral("command line") << QString() << QStringLiteral("it is a folder");
        QTest::newRow("broken signal line, last document")
            << QStringLiteral("recent") << QStringLiteral("[SYSTEM]\nNumDevices=1\n[DEVICE_1]\nName=a\nDesc=b\n"
                                                          "NumSignals=2\nSIGNAL_1=A, V, 0, 1, 1, 16, 0\n"
                                                          "SIGNAL_USER_1=1, , 100, 0\nSIGNAL_2=B\n")
            << QStringLiteral("DEVICE_1: SIGNAL_2 cannot be read: too few values");
        QTest::newRow("identifier outside the rules, command line")
            << QStringLiteral("command line")
            << QStringLiteral("[SYSTEM]\nNumDevices=1\n[DEVICE_1]\nName=a\nDesc=b\nNumSignals=1\n"
                              "SIGNAL_1=A, V, 0, 1, 1, 16, 0\nSIGNAL_USER_1=1, , 99999, 0\n")
            << QStringLiteral("line 8, SIGNAL_USER_1: Can-ID 99999 above 2047");
        QTest::newRow("cut short, last document")
            << QStringLiteral("recent")
            << QStringLiteral("[SYSTEM]\nNumDevices=1\n[DEVICE_1]\nName=a\nDesc=b\nNumSignals=1\n"
                              "SIGNAL_1=A, V, 0, 1, 1, 16, 0\nSIGNAL_USER_1=1, , 10")
            << QStringLiteral("line 8: the last line has no line end (the file is cut short)");
    }
    void aConfigurationThatFailsToLoadLeavesAnEmptyUntitledDocument()
    {
        QFETCH(QString, from);
        QFETCH(QString, content);
        QFETCH(QString, reason);
        CAppFixture fixture;
        fixture.UseUserFolder();
        const std::string path = fixture.PathIn("bad.cfg");
        if (content.isEmpty())
            QVERIFY(QDir().mkpath(QString::fromStdString(path)));
        else
            std::ofstream(path, std::ios::binary) << content.toStdString();
        const bool commandLine = from == QLatin1String("command line");
        // The file is registered before Start so that the program reopens it as its last document.
        if (!commandLine)
            CProfileStore().AddRecentFile(path);
        QVERIFY(fixture.Start(commandLine ? QStringList{QString::fromStdString(path)} : QStringList{}));

        QCOMPARE(QString::fromStdString(LastShown(fixture.prompt)),
                 QString::fromStdString("Error loading the configuration file <" + path + "> - Error: ") + reason);
        // After the failed load, the test expects no devices, no path, a new title, the default
        // station address despite CCPAdress=9, and no user configurations.
        QCOMPARE(fixture.Configuration().Count(), 0u);
        QCOMPARE(fixture.app->Document()->PathName(), std::string());
        QVERIFY(fixture.app->Document()->Title().startsWith(QStringLiteral("Neu")));
        QCOMPARE(fixture.Configuration().Ccp().GetStationAddress(), CCcpSettings::kDefaultStationAddress);
        QVERIFY(ChildrenOf(*fixture.app->MainFrame()->View(), QStringLiteral("User Configurations")).isEmpty());
        // The window closes with no save question, which shows the failed load left the document
        // unmodified.
        QVERIFY(ClosesWithoutSaveQuestion(fixture));
        // Only real files are compared, since folder rows have no content. Equal content means the
        // failed load did not rewrite the file.
        if (!content.isEmpty())
            QCOMPARE(ReadFile(path), content.toStdString());
    }

    void aFileThatFailsToOpenLeavesTheOpenConfigurationAsItWas()
    {
        CAppFixture fixture;
        fixture.UseUserFolder();
        const std::string good = fixture.WriteConfiguration("good.cfg", "good");
        const std::string bad = fixture.PathIn("bad.cfg");
        // The bad file has Name but no Desc, so it fails on DEVICE_1 while naming the missing
        // field.
        std::ofstream(bad) << "[SYSTEM]\nNumDevices=1\nCCPAdress=9\n[DEVICE_1]\nName=half\n";
        QVERIFY(fixture.Start({QString::fromStdString(good)}));

        // OpenDocumentFile returns false, and the checks after it expect the good configuration
        // still open: one device, desc "good", the good path and one user configuration.
        QVERIFY(!fixture.app->Document()->OpenDocumentFile(bad));
        QCOMPARE(LastShown(fixture.prompt),
                 "Error loading the configuration file <" + bad + "> - Error: DEVICE_1: Desc is missing");
        QCOMPARE(fixture.Configuration().Count(), 1u);
        QCOMPARE(fixture.ActiveDevice().Desc(), std::string("good"));
        QCOMPARE(fixture.app->Document()->PathName(), good);
        QCOMPARE(ChildrenOf(*fixture.app->MainFrame()->View(), QStringLiteral("User Configurations")).size(), 1);
        QVERIFY(ClosesWithoutSaveQuestion(fixture));
    }
};

QTEST_MAIN(BadFilesTest)
#include "BadFilesTest.moc"
