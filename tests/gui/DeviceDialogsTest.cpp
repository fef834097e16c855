// The service dialog and the send tool against the simulated module: what they show, what
// they keep, and what reaches the bus.
#include "AppFixture.h"
#include "DlgCanMessage.h"
#include "DlgService.h"
#include "RuleCases.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

using B = ServiceParameterBlock;

// Channel under which Module() asks the fixture's world for the simulated module.
constexpr int kModuleChannel = 0;
// Prefix the Write Eprom failure message must start with; the failure test also requires text
// after it, so the dialog has to add a reason.
const char* const kEpromError = "Error Writing Eprom!\n";

// Hardware model 1 on the simulated module's channel in a configuration of its own, with the
// session the main view hands the dialogs; Connect connects it as the main view's Connect does.
class CDeviceBench {
public:
    // Loads the hardware models from the device file and copies model 1 into this bench's own
    // configuration as a user device. The pointer comes from GetAt on the index Add returns. The
    // device is bound to the virtual channel but stays unconnected until Connect.
    CDeviceBench()
    {
        CZelDevices models;
        models.Load(std::string(ZELCAN_DEVICE_FILE), CZelDevice::kModelKind, false);
        device = configuration.GetAt(configuration.Add(models.GetAt(1), CZelDevice::kUserKind));
        device->SetCanChannel("Kvaser_Virtual_1_1");
    }

    // Opens the CAN drivers first, because the device connects through the driver list CanList()
    // gives. Returns only whether the result is Ok, so tests wrap it in QVERIFY.
    bool Connect()
    {
        OpenCanDrivers();
        return device->Connect({CanList(), session, configuration.Ccp()}).Ok();
    }
    // The simulated module on kModuleChannel, as the fixture's world finds it; the tests read its
    // service block, command word and reply identifier through it.
    ZelSimModule& Module() { return *CAppFixture::World().FindModule(kModuleChannel, 100); }
    // The copy of the module's service block that the service dialog edits.
    B& Block() { return configuration.Ccp().ServiceBlock(); }

    // The bench's own device list. It holds the device and the CCP settings whose service block
    // the dialogs edit.
    CZelDevices configuration;
    CZelDevice* device = nullptr;
    // The CCP session both dialogs are given; Connect passes it to the device.
    CCcpZelCan session;
};

// A message box that stays open a while, as a user takes time to read it: timer ticks keep coming.
class CSlowPrompt : public IPrompt {
public:
    // Records each text, then runs the event loop for 350 ms before answering Ok. That lets a 100
    // ms send timer tick several times while a message is still open.
    PromptAnswer Show(const std::string& text, PromptButtons, PromptIcon) override
    {
        shown.push_back(text);
        QTest::qWait(350);
        return PromptAnswer::Ok;
    }

    // Every text shown, in order; the timer test expects exactly one.
    std::vector<std::string> shown;
};

// Looks up a line edit by object name. A name that is missing ends the whole run through qFatal,
// not just the current case.
QLineEdit& Field(const QDialog& dialog, const char* name)
{
    QLineEdit* edit = dialog.findChild<QLineEdit*>(name);
    if (edit == nullptr)
        qFatal("no field %s", name);
    return *edit;
}

// Shows the dialog modelessly and waits until it is exposed, so simulated clicks land on laid-out
// widgets. Returns false if the window never appears.
bool ShowOpen(QDialog& dialog)
{
    dialog.show();
    return QTest::qWaitForWindowExposed(&dialog);
}

// A click on the box itself: a check box row may be wider than its box and text.
void ClickBox(QCheckBox* box)
{
    // Clicks 4 pixels in from the left at half height, where the indicator sits, rather than at
    // the widget's centre.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
}

// Clears the edit, then types key by key, so the edit's own input checks apply as they would to a
// user. Callers read the text back to learn what actually got through.
void Type(QLineEdit& edit, const QString& text)
{
    edit.clear();
    QTest::keyClicks(&edit, text);
}

QPushButton* Button(const QDialog& dialog, const QString& text)
{
    // By the text shown: the underlined letter's marker left out.
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
        if (QString(button->text()).remove(QLatin1Char('&')) == text)
            return button;
    // Reached only when no button's text matches; qFatal ends the run.
    qFatal("no button %s", qPrintable(text));
}

void Click(const QDialog& dialog, const QString& text)
{
    QTest::mouseClick(Button(dialog, text), Qt::LeftButton);
}

// Appends " | " after each text, so {"a", "b"} gives "a | b | ". Its only use is as the failure
// message for the prompt check.
std::string Joined(const std::vector<std::string>& texts)
{
    std::string joined;
    for (const std::string& text : texts)
        joined += text + " | ";
    return joined;
}

// Copies size bytes of the block from offset on; offset + size must lie within block.Size().
QByteArray Bytes(const B& block, std::size_t offset, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(block.Data() + offset), static_cast<qsizetype>(size));
}

// The simulated module's whole service block, for a byte-for-byte comparison with Bytes(block, 0,
// block.Size()).
QByteArray Bytes(const ZelSimServiceBlock& block)
{
    return QByteArray(reinterpret_cast<const char*>(block.data()), static_cast<qsizetype>(block.size()));
}

// The frames with this identifier that the tool (or the given sender) put on the bus.
std::vector<ZelSimFrame> SentWithId(uint32_t id, ZelSimOrigin origin = ZelSimOrigin::Tool)
{
    std::vector<ZelSimFrame> frames;
    // Scans the whole log, so tests clear it before the action under test to count only that
    // action's frames.
    for (const ZelSimLogEntry& entry : CAppFixture::World().FrameLog())
        if (entry.origin == origin && entry.frame.id == id)
            frames.push_back(entry.frame);
    return frames;
}

QByteArray Payload(const ZelSimFrame& frame)
{
    // Only the first dlc bytes count as payload.
    return QByteArray(reinterpret_cast<const char*>(frame.data), frame.dlc);
}

uint32_t DateWord(const LocalTime& day)
{
    // Packs year, month and day into one word. For example, 7 April 2011 gives 2011 << 16 | 4 << 8
    // | 7 = 0x07DB0407, and 3 February 2001 gives 0x07D10203.
    return uint32_t(day.year) << 16 | uint32_t(day.month) << 8 | day.day;
}

// Clicks "Timer ON" with the interval typed first.
void StartTimer(CDlgCanMessage& dialog, const QString& seconds)
{
    Type(Field(dialog, "interval"), seconds);
    // The box is clicked only after the interval is typed, because the tests expect checking it to
    // start or refuse the timer with whatever text the field holds.
    ClickBox(dialog.findChild<QCheckBox*>("timerOn"));
}

} // namespace

// A Qt Test class: each private slot runs as one test, and a slot named X_data supplies the rows
// that QFETCH reads in slot X.
class DeviceDialogsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row stores one 32-bit word at an offset and names the field that must show it. Versions
    // show high byte dot low byte in decimal, so 0x0A00 reads 10.0. The date shows as
    // day.month.year, and an all-zero word shows as zeros.
    void serviceShowsVersionsAndDateAsStored_data()
    {
        QTest::addColumn<int>("offset");
        QTest::addColumn<uint>("word");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("shown");
        QTest::newRow("firmware 0x0203") << int(B::FirmwareVersion) << 0x0203u << "firmwareVersion" << "2.3";
        QTest::newRow("hardware 0x0A00") << int(B::HardwareVersion) << 0x0A00u << "hardwareVersion" << "10.0";
        QTest::newRow("date 7 April 2011") << int(B::ProgrammingDate) << (2011u << 16 | 4u << 8 | 7u)
                                           << "lastProgramming" << "07.04.2011";
        QTest::newRow("never read: no version") << int(B::FirmwareVersion) << 0u << "firmwareVersion" << "0.0";
        QTest::newRow("never read: no date") << int(B::ProgrammingDate) << 0u << "lastProgramming" << "00.00.0000";
    }
    // The word is written before the dialog is built, so the shown text comes from the dialog's
    // constructor alone. Each of these fields must also be read-only.
    void serviceShowsVersionsAndDateAsStored()
    {
        QFETCH(int, offset);
        QFETCH(uint, word);
        QFETCH(QString, field);
        QFETCH(QString, shown);
        CAppFixture fixture;
        CDeviceBench bench;
        bench.Block().Set<uint32_t>(static_cast<std::size_t>(offset), word);

        CDlgService dialog(bench.Block(), bench.session);

        QCOMPARE(dialog.windowTitle(), QString("Service Functions"));
        QCOMPARE(Field(dialog, qPrintable(field)).text(), shown);
        QVERIFY(Field(dialog, qPrintable(field)).isReadOnly());
    }

    // Rows compare stored.size() bytes from the field's offset. The CCP address row shows a 16-bit
    // little-endian value (0x65 gives 65 00), and the serial number row fills all four bytes with
    // 0xFF for 2^32 - 1.
    void serviceOkStoresTheFields_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QByteArray>("stored");
        // The device type's last byte is 'Z' beforehand: it stays.
        QTest::newRow("25-character device type keeps 19")
            << "deviceType" << "ABCDEFGHIJKLMNOPQRSTUVWXY" << int(B::DeviceType) << QByteArray("ABCDEFGHIJKLMNOPQRSZ");
        // Three letters, then sixteen zero bytes, then the untouched 'Z': 20 bytes in all.
        QTest::newRow("short device type is zero-padded")
            << "deviceType" << "K3P" << int(B::DeviceType) << QByteArray("K3P\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0Z", 20);
        QTest::newRow("bit address 63") << "portABitAddress" << "63" << int(B::PortABitAddress) << QByteArray("\x3F", 1);
        QTest::newRow("port B mask") << "portBMaskOn" << "7" << int(B::PortBMaskOn) << QByteArray("\x07", 1);
        QTest::newRow("hexadecimal CCP address") << "ccpAddress" << "0x65" << int(B::CcpAddress)
                                                 << QByteArray("\x65\x00", 2);
        QTest::newRow("largest serial number") << "serialNo" << "4294967295" << int(B::SerialNumber)
                                               << QByteArray("\xFF\xFF\xFF\xFF", 4);
    }
    // One field is typed and OK is pressed. Only that field's bytes are checked, and the dialog
    // must be accepted.
    void serviceOkStoresTheFields()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(int, offset);
        QFETCH(QByteArray, stored);
        CAppFixture fixture;
        CDeviceBench bench;
        B& block = bench.Block();
        // Marks the last device-type byte, so the rows can show that the dialog never writes it.
        // The 25-character row stores A to S, then 'Z'.
        block.Set<uint8_t>(B::DeviceType + B::kDeviceTypeWidth - 1, 'Z');
        CDlgService dialog(bench.Block(), bench.session);
        QVERIFY(ShowOpen(dialog));

        Type(Field(dialog, qPrintable(field)), typed);
        Click(dialog, "OK");

        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(Bytes(block, static_cast<std::size_t>(offset), static_cast<std::size_t>(stored.size())), stored);
    }

    // Each field takes what its rule takes; a refused one names itself and the reason, and the
    // block keeps every value.
    void serviceRefusesValuesOutsideTheRules_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("rule");
        QTest::addColumn<QString>("name");
        const struct {
            const char* field;
            ZelField rule;
            const char* name;
        } fields[] = {
            {"serialNo", ZelField::SerialNumber, "Serial No"},
            {"ccpAddress", ZelField::StationAddress, "CCP - Adress"},
            {"croId", ZelField::CroId, "CCP - CRO"},
            {"dtoId", ZelField::DtoId, "CCP - DTO"},
            {"portCanAddress", ZelField::PortCanAddress, "Port A+B CAN Adress"},
            {"portABitAddress", ZelField::PortBitAddress, "Port A Bitadress"},
            {"portBBitAddress", ZelField::PortBitAddress, "Port B Bitadress"},
            {"portAMaskOn", ZelField::PortMaskOn, "Port A Mask ON"},
        };
        for (const auto& f : fields)
            QTest::newRow(f.field) << f.field << int(f.rule) << f.name;
    }
    // Each rule case gets a fresh fixture, bench and dialog, because an accepted case closes the
    // dialog and a refused one leaves it open with a message. The expected refusal is computed
    // from the text the edit kept, not from the text typed.
    void serviceRefusesValuesOutsideTheRules()
    {
        QFETCH(QString, field);
        QFETCH(int, rule);
        QFETCH(QString, name);
        for (const RuleCase& c : RuleCasesOf(static_cast<ZelField>(rule))) {
            CAppFixture fixture;
            CDeviceBench bench;
            // A copy taken before the dialog exists; a refused OK must leave every byte equal to
            // it.
            const B before = bench.Block();
            CDlgService dialog(bench.Block(), bench.session);
            QVERIFY(ShowOpen(dialog));
            Type(Field(dialog, qPrintable(field)), QString::fromStdString(c.text));
            // What the edit let through is what the rule judges.
            const std::string typed = Field(dialog, qPrintable(field)).text().toStdString();
            const std::string refusal = Refusal(static_cast<ZelField>(rule), typed);

            Click(dialog, "OK");

            if (refusal.empty()) {
                QCOMPARE(dialog.result(), int(QDialog::Accepted));
                continue;
            }
            // The message is the row's field name, a colon and a space, then the rule's refusal
            // text.
            QCOMPARE(LastShown(fixture.prompt), name.toStdString() + ": " + refusal);
            QVERIFY(dialog.isVisible());
            QVERIFY(bench.Block() == before);
            // When the edit kept the case's text unchanged, the refusal must also be the one the
            // case lists. When the edit altered the text, only the recomputed refusal is checked.
            QVERIFY(typed != c.text || refusal == c.refusal);
        }
    }

    void serviceRefusesADeviceTypeLongerThanItsBytes()
    {
        CAppFixture fixture;
        CDeviceBench bench;
        CDlgService dialog(bench.Block(), bench.session);
        QVERIFY(ShowOpen(dialog));
        Field(dialog, "deviceType").setText(QString(10, QChar(0xE4))); // typed through an input method

        Click(dialog, "OK");

        // Ten U+00E4 characters are 10 characters but 20 bytes in UTF-8, one more than the 19 the
        // field stores, so the refusal counts bytes, not characters.
        QCOMPARE(LastShown(fixture.prompt), std::string("Device Typ: longer than 19 bytes (it has 20 in UTF-8)"));
        QVERIFY(dialog.isVisible());
    }

    void serviceDefaultThenCancelLeavesTheBlock()
    {
        CAppFixture fixture;
        CDeviceBench bench;
        B& block = bench.Block();
        // Byte n gets (n + 1) modulo 256, so byte 0 holds 1 and byte 255 holds 0. The whole block
        // is then copied to compare after Cancel.
        for (std::size_t n = 0; n < block.Size(); ++n)
            block.Data()[n] = static_cast<uint8_t>(n + 1);
        const B before = block;
        CDlgService dialog(bench.Block(), bench.session);
        QVERIFY(ShowOpen(dialog));

        // Default must change only what the dialog shows: the fields take the listed values and
        // every check box is cleared, while the block still holds the pattern until Cancel proves
        // nothing was written.
        Click(dialog, "Default");
        const std::vector<std::pair<const char*, QString>> defaults{
            {"deviceType", "K3P"},  {"serialNo", "999"},       {"ccpAddress", "100"},    {"croId", "1639"},
            {"dtoId", "2017"},      {"portCanAddress", "1000"}, {"portABitAddress", "0"}, {"portBBitAddress", "1"},
            {"portAMaskOn", "1"},   {"portBMaskOn", "1"}};
        for (const auto& [field, shown] : defaults)
            QCOMPARE(Field(dialog, field).text(), shown);
        for (const QCheckBox* box : dialog.findChildren<QCheckBox*>())
            QVERIFY2(!box->isChecked(), qPrintable(box->objectName()));
        Click(dialog, "Cancel");

        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(block == before);
    }

    // A full successful write. The typed serial number and the ticked Port B box reach the block,
    // today's date is stamped into the block and the field, the module ends up with an identical
    // block and command word 3, no message appears and the dialog stays open.
    void serviceWriteEpromSendsTheBlockThenCommandWord3()
    {
        CAppFixture fixture;
        CDeviceBench bench;
        QVERIFY(bench.Connect());
        CDlgService dialog(bench.Block(), bench.session);
        QVERIFY(ShowOpen(dialog));
        Type(Field(dialog, "serialNo"), "4711");
        ClickBox(dialog.findChild<QCheckBox*>("portBEnable"));

        Click(dialog, "Write Eprom");

        const B& block = bench.Block();
        QCOMPARE(block.Get<uint32_t>(B::SerialNumber), 4711u);
        QCOMPARE(block.Get<uint8_t>(B::PortBEnable), uint8_t(1));
        // Today is read from the platform clock after the click, for the same day-month-year
        // packing the dialog stored.
        const LocalTime today = Platform().clock->Now();
        QCOMPARE(block.Get<uint32_t>(B::ProgrammingDate), DateWord(today));
        QCOMPARE(Field(dialog, "lastProgramming").text(),
                 QString::asprintf("%02u.%02u.%04u", today.day, today.month, today.year));
        QCOMPARE(Bytes(bench.Module().ServiceBlock()), Bytes(block, 0, block.Size()));
        QCOMPARE(bench.Module().CommandWord(), uint16_t(3));
        QVERIFY(fixture.prompt.Shown().empty());
        QVERIFY(dialog.isVisible());
    }

    void serviceWriteEpromIsOfferedOnlyWhileConnected_data()
    {
        QTest::addColumn<bool>("connected");
        QTest::newRow("no connected device") << false;
        QTest::newRow("connected") << true;
    }
    void serviceWriteEpromIsOfferedOnlyWhileConnected()
    {
        QFETCH(bool, connected);
        CAppFixture fixture;
        CDeviceBench bench;
        // Short-circuit: the bench connects only in the connected row, and that connect must
        // succeed.
        QVERIFY(!connected || bench.Connect());
        CDlgService dialog(bench.Block(), bench.session);
        QVERIFY(ShowOpen(dialog));
        QCOMPARE(Button(dialog, "Write Eprom")->isEnabled(), connected);
    }

    // Fault 1 silences the module, so nothing is written. Fault 2 drops one reply after the block
    // transfer has finished, so the block arrives but the command word stays unanswered.
    void serviceWriteEpromFailureIsShownAndKeepsTheDate_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<bool>("blockWritten");
        QTest::newRow("module silent") << 1 << false;
        QTest::newRow("module leaves the command word unanswered") << 2 << true;
    }
    // Fault 2 first runs one complete successful write on a clean log, with a throwaway dialog, to
    // count the module's replies on its DTO identifier. replies - 1 then names the last-but-one
    // reply, as the comment there says. That counting write shows no message, so exactly one
    // message is expected overall.
    void serviceWriteEpromFailureIsShownAndKeepsTheDate()
    {
        QFETCH(int, fault);
        QFETCH(bool, blockWritten);
        CAppFixture fixture;
        CDeviceBench bench;
        QVERIFY(bench.Connect());
        ZelSimFaults faults;
        if (fault == 1)
            faults.noReplies = true;
        if (fault == 2) {
            // The command word's DNLOAD is answered last but one (before DISCONNECT).
            CDlgService counting(bench.Block(), bench.session);
            QVERIFY(ShowOpen(counting));
            fixture.World().ClearFrameLog();
            Click(counting, "Write Eprom");
            const uint32_t replies = static_cast<uint32_t>(SentWithId(bench.Module().Setup().dtoId, ZelSimOrigin::Module).size());
            faults.dropReply = replies - 1;
        }
        // An earlier date, 0x07D10203, is placed in the block before the dialog reads it. A failed
        // write must keep it in both the block and the field.
        const uint32_t earlierDate = DateWord({2001, 2, 3});
        bench.Block().Set<uint32_t>(B::ProgrammingDate, earlierDate);
        CDlgService dialog(bench.Block(), bench.session);
        QVERIFY(ShowOpen(dialog));
        // Faults take effect only now, after the dialog has opened, so only the write under test
        // meets them.
        bench.Module().SetFaults(faults);
        Type(Field(dialog, "serialNo"), "4711");

        Click(dialog, "Write Eprom");

        QVERIFY2(LastShown(fixture.prompt).rfind(kEpromError, 0) == 0, Joined(fixture.prompt.Shown()).c_str());
        QVERIFY(LastShown(fixture.prompt).size() > std::string(kEpromError).size());
        QCOMPARE(fixture.prompt.Shown().size(), std::size_t(1));
        // 4711 is 0x1267, stored low byte first, so 0x67 at the serial number's offset shows that
        // this write's block reached the module. The counting run wrote a different serial number.
        QCOMPARE(bench.Module().ServiceBlock()[B::SerialNumber] == 0x67, blockWritten);
        QCOMPARE(bench.Block().Get<uint32_t>(B::ProgrammingDate), earlierDate);
        QCOMPARE(Field(dialog, "lastProgramming").text(), QString("03.02.2001"));
        QVERIFY(dialog.isVisible());
    }

    // The identifier must lie in 0 to 2047. Hexadecimal input is accepted, so 0x7FF is 2047 and is
    // sent.
    void sendChecksTheCanId_data()
    {
        QTest::addColumn<QString>("canId");
        QTest::addColumn<bool>("sent");
        QTest::newRow("2047 is sent") << "2047" << true;
        QTest::newRow("0 is sent") << "0" << true;
        QTest::newRow("2048 is refused") << "2048" << false;
        QTest::newRow("-1 is refused") << "-1" << false;
        QTest::newRow("0x7FF is sent") << "0x7FF" << true;
    }
    void sendChecksTheCanId()
    {
        QFETCH(QString, canId);
        QFETCH(bool, sent);
        CAppFixture fixture;
        CDeviceBench bench;
        QVERIFY(bench.Connect());
        CDlgCanMessage dialog(bench.session);
        // The send tool opens with identifier 2000; the tests that leave it untouched look for
        // frames with that identifier.
        QCOMPARE(Field(dialog, "canId").text(), QString("2000"));
        Type(Field(dialog, "canId"), canId);
        fixture.World().ClearFrameLog();

        Click(dialog, "Send Message");

        // Base 0 lets toUInt read "0x7FF" as 2047. "-1" fails to parse and gives 0, so that row
        // checks that no frame with identifier 0 was sent.
        const uint32_t id = static_cast<uint32_t>(canId.toUInt(nullptr, 0));
        QCOMPARE(SentWithId(id).size(), std::size_t(sent ? 1 : 0));
        QCOMPARE(LastShown(fixture.prompt),
                 sent ? std::string() : "Set CAN ID <= 0 and < 2047\nCan-ID " + Refusal(ZelField::CanId, canId.toStdString()));
        // A refused identifier resets the field to "0"; an accepted one stays as typed.
        QCOMPARE(Field(dialog, "canId").text(), sent ? canId : QString("0"));
    }

    // Bytes are typed as 0x2C, 2, 255 and 4 to 8, so the payload starts 2C 02 FF. The byte count
    // selects how many of them go out.
    void sendTakesTheFirstCountBytes_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QByteArray>("payload");
        QTest::newRow("one") << 1 << QByteArray("\x2C", 1);
        QTest::newRow("three of eight") << 3 << QByteArray("\x2C\x02\xFF", 3);
        QTest::newRow("all eight") << 8 << QByteArray("\x2C\x02\xFF\x04\x05\x06\x07\x08", 8);
    }
    void sendTakesTheFirstCountBytes()
    {
        QFETCH(int, count);
        QFETCH(QByteArray, payload);
        CAppFixture fixture;
        CDeviceBench bench;
        QVERIFY(bench.Connect());
        CDlgCanMessage dialog(bench.session);
        const QStringList typed{"0x2C", "2", "255", "4", "5", "6", "7", "8"};
        for (int n = 0; n < typed.size(); ++n)
            Type(Field(dialog, qPrintable(QString("byte%1").arg(n + 1))), typed[n]);
        // Combo entry k sends k + 1 bytes, so a count of 3 selects index 2.
        dialog.findChild<QComboBox*>("byteCount")->setCurrentIndex(count - 1);
        fixture.World().ClearFrameLog();

        Click(dialog, "Send Message");

        const std::vector<ZelSimFrame> frames = SentWithId(2000);
        QCOMPARE(frames.size(), std::size_t(1));
        QCOMPARE(Payload(frames.front()), payload);
    }

    // A byte outside 0..255 is refused by the rule and nothing is sent (300 was once sent as 0x2C).
    void sendRefusesADataByteOutsideItsRule()
    {
        // A fresh fixture for each case keeps one case's frames and messages out of the next.
        for (const RuleCase& c : RuleCasesOf(ZelField::DataByte)) {
            CAppFixture fixture;
            CDeviceBench bench;
            QVERIFY(bench.Connect());
            CDlgCanMessage dialog(bench.session);
            Type(Field(dialog, "byte3"), QString::fromStdString(c.text));
            const std::string typed = Field(dialog, "byte3").text().toStdString();
            const std::string refusal = Refusal(ZelField::DataByte, typed);
            fixture.World().ClearFrameLog();

            Click(dialog, "Send Message");

            QCOMPARE(SentWithId(2000).size(), std::size_t(refusal.empty() ? 1 : 0));
            QCOMPARE(LastShown(fixture.prompt), refusal.empty() ? std::string() : "Data byte 3: " + refusal);
            // As in the service rule test, the case's listed refusal is checked only when the edit
            // kept its text unchanged.
            QVERIFY(typed != c.text || refusal == c.refusal);
        }
    }

    // Seconds become milliseconds, so 0.1 gives 100. Accepted values run from 0.1 to 10 seconds,
    // and a period of 0 marks a refused row. An empty field is refused too.
    void timerChecksTheInterval_data()
    {
        QTest::addColumn<QString>("seconds");
        QTest::addColumn<int>("periodMs");
        QTest::newRow("0.1 s starts 100 ms") << "0.1" << 100;
        QTest::newRow("10 s accepted") << "10" << 10000;
        QTest::newRow("0.05 s refused") << "0.05" << 0;
        QTest::newRow("10.5 s refused") << "10.5" << 0;
        QTest::newRow("empty refused") << "" << 0;
    }
    // No Connect here: starting the timer and refusing an interval are tested without a bus.
    void timerChecksTheInterval()
    {
        QFETCH(QString, seconds);
        QFETCH(int, periodMs);
        CAppFixture fixture;
        CDeviceBench bench;
        CDlgCanMessage dialog(bench.session);

        StartTimer(dialog, seconds);

        const bool accepted = periodMs > 0;
        QCOMPARE(dialog.SendTimer().isActive(), accepted);
        QCOMPARE(dialog.findChild<QCheckBox*>("timerOn")->isChecked(), accepted);
        // Send Message is enabled exactly while the timer is not running.
        QCOMPARE(Button(dialog, "Send Message")->isEnabled(), !accepted);
        if (accepted) {
            QCOMPARE(dialog.SendTimer().interval(), periodMs);
            QVERIFY(fixture.prompt.Shown().empty());
        } else {
            // A refused interval resets the field to "1.0" and leaves the box unchecked.
            QCOMPARE(Field(dialog, "interval").text(), QString("1.0"));
            QCOMPARE(LastShown(fixture.prompt), std::string("Set Timer Interval >= 0.1sec and <= 10 sec"));
        }
    }

    void timedSendingSendsUntilTheBoxIsCleared()
    {
        CAppFixture fixture;
        CDeviceBench bench;
        QVERIFY(bench.Connect());
        CDlgCanMessage dialog(bench.session);
        QVERIFY(ShowOpen(dialog));
        fixture.World().ClearFrameLog();

        StartTimer(dialog, "0.1");
        // Waits until the 100 ms timer has sent at least three frames.
        QTRY_VERIFY(SentWithId(2000).size() >= 3);
        ClickBox(dialog.findChild<QCheckBox*>("timerOn"));

        QVERIFY(!dialog.SendTimer().isActive());
        QVERIFY(Button(dialog, "Send Message")->isEnabled());
        const std::size_t sent = SentWithId(2000).size();
        // Three timer periods pass after the stop, and not one further frame may appear.
        QTest::qWait(300);
        QCOMPARE(SentWithId(2000).size(), sent);
        QVERIFY(fixture.prompt.Shown().empty());
    }

    void timedSendingWithoutDeviceStopsAtTheNextTick()
    {
        // Declared before the fixture, so it is destroyed after the fixture and the dialog. The
        // dialog's timer ticks reach it through Platform().prompt.
        CSlowPrompt slow;
        CAppFixture fixture;
        CDeviceBench bench;
        Platform().prompt = &slow;
        CDlgCanMessage dialog(bench.session);
        QVERIFY(ShowOpen(dialog));

        // The device was never connected, so the first tick finds no valid channel and shows its
        // message. The 350 ms that message stays open spans several more ticks.
        StartTimer(dialog, "0.1");
        QVERIFY(!Button(dialog, "Send Message")->isEnabled());

        QTRY_VERIFY(!dialog.SendTimer().isActive());
        QVERIFY(Button(dialog, "Send Message")->isEnabled());
        QVERIFY(!dialog.findChild<QCheckBox*>("timerOn")->isChecked());
        // Ticks that came while the message was open sent nothing and showed nothing.
        QCOMPARE(slow.shown, std::vector<std::string>{"No Valid Can Channel"});
    }
};

// QTEST_MAIN supplies main, which builds the application and runs this class. The moc include is
// needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(DeviceDialogsTest)
#include "DeviceDialogsTest.moc"
