/*
 * Checks the value rules two ways: each rule case's text is checked directly, and each case that
 * has a place in a saved configuration file is also written there and loaded, where it must be
 * taken or refused the same way, with the file's line and key in the reason. RuleRefusal sends
 * offsets through a whole-number check and then a check against a 16-bit signal. For the file
 * tests, PlaceOf maps a field to its section, key and position, Lines, Values and Joined split and
 * rebuild the CR LF text, and PutValue edits one value. The RulesInFiles fixture saves a
 * one-device configuration and loads edited copies into a configuration that holds another device.
 * Further tests cut a saved file at each byte and add lines that disagree with its counts.
 */
#include "ModelTestSupport.h"
#include "RuleCases.h"
#include "ZelDevices.h"
#include "ZelText.h"
#include "ZelValueRules.h"

#include "gtest/gtest.h"

#include <optional>

namespace {

// Offsets are checked against the signal they place; the cases are for a 16-bit signal.
constexpr uint16_t kCaseDataLength = 16;

// Gives the refusal text for a case, which the tests compare with the case's expected refusal
// (empty for a taken value). CanOffset text is first checked as a whole number, and only a number
// goes on to the check against kCaseDataLength, so non-numeric text keeps the whole-number
// refusal.
std::string RuleRefusal(const RuleCase& c)
{
    if (c.field != ZelField::CanOffset)
        return Refusal(c.field, c.text);
    const ZelChecked<int64_t> offset = CheckWhole(ZelField::CanOffset, c.text);
    return offset.Ok() ? CanOffsetRefusal(offset.value, kCaseDataLength) : offset.refusal;
}

TEST(ValueRules, EveryCaseIsTakenOrRefusedWithItsReason)
{
    // The failure message shows the field's label and the text in angle brackets, so blanks at
    // either end stay visible.
    for (const RuleCase& c : RuleCases())
        EXPECT_EQ(RuleRefusal(c), c.refusal) << RuleOf(c.field).label << " <" << c.text << ">";
}

TEST(ValueRules, NumbersAreTakenWholeInDecimalOrHexadecimal)
{
    // Blanks around the number and a sign are allowed, 0x or 0X starts hexadecimal, and a leading
    // zero stays decimal ("010" is 10). Digits past the 64-bit range clamp to INT64_MAX or
    // INT64_MIN instead of being refused.
    const struct {
        const char* text;
        std::optional<int64_t> value;
    } cases[] = {
        {"12", 12},       {" 12 ", 12},        {"+12", 12},       {"-12", -12},  {"0x10", 16},
        {"0X1f", 31},     {"-0x10", -16},      {"010", 10},       {"12abc", {}}, {"abc", {}},
        {"0x", {}},       {"0x-1", {}},        {"1 2", {}},       {"", {}},      {"1.0", {}},
        {"99999999999999999999", INT64_MAX},   {"-99999999999999999999", INT64_MIN},
    };
    // Trailing letters, an inner blank, a bare prefix, a sign after the prefix, empty text and a
    // fraction each give no value.
    for (const auto& c : cases)
        EXPECT_EQ(ParseWholeNumber(c.text), c.value) << c.text;
    // Real numbers accept the exponent form, but unlike whole numbers they accept no hexadecimal
    // prefix and no trailing characters.
    EXPECT_EQ(ParseRealNumber("-2.5e3"), -2500.0);
    EXPECT_EQ(ParseRealNumber("2.5x"), std::nullopt);
    EXPECT_EQ(ParseRealNumber("0x10"), std::nullopt);
}

// Where a field lives in a saved configuration file: its section, key and, in a line of
// several values, the value's position.
struct FilePlace {
    std::string section;
    std::string key;
    int position = -1; // -1: the key's whole value
};

// Fields missing from the switch give nullopt, and the file test skips them. Every positional
// field sits on the first signal's SIGNAL_1 or SIGNAL_USER_1 line, where the position indexes the
// comma-separated values; for example From is value 2 of SIGNAL_1.
std::optional<FilePlace> PlaceOf(ZelField field)
{
    using F = ZelField;
    switch (field) {
    case F::StationAddress: return FilePlace{"SYSTEM", "CCPAdress"};
    case F::CroId: return FilePlace{"SYSTEM", "CROId"};
    case F::DtoId: return FilePlace{"SYSTEM", "DTOId"};
    case F::DeviceName: return FilePlace{"DEVICE_1", "Name"};
    case F::Desc: return FilePlace{"DEVICE_1", "Desc"};
    case F::CanChannel: return FilePlace{"DEVICE_1", "CanChannel"};
    case F::FrameSize: return FilePlace{"DEVICE_1", "FrameSize"};
    case F::GroupSize: return FilePlace{"DEVICE_1", "GroupSize"};
    case F::GroupRepeat: return FilePlace{"DEVICE_1", "GroupRepeat"};
    case F::DataReduction: return FilePlace{"DEVICE_1", "DataReduction"};
    case F::FrequencyHz: return FilePlace{"DEVICE_1", "FrequencyHz"};
    case F::CanBaudrate: return FilePlace{"DEVICE_1", "CanBaudrate"};
    case F::ByteOrder: return FilePlace{"DEVICE_1", "ByteOrder"};
    case F::SignalName: return FilePlace{"DEVICE_1", "SIGNAL_1", 0};
    case F::Unit: return FilePlace{"DEVICE_1", "SIGNAL_1", 1};
    case F::From: return FilePlace{"DEVICE_1", "SIGNAL_1", 2};
    case F::To: return FilePlace{"DEVICE_1", "SIGNAL_1", 3};
    case F::ScaleMode: return FilePlace{"DEVICE_1", "SIGNAL_1", 4};
    case F::DataLength: return FilePlace{"DEVICE_1", "SIGNAL_1", 5};
    case F::Slot: return FilePlace{"DEVICE_1", "SIGNAL_1", 6};
    case F::Signed: return FilePlace{"DEVICE_1", "SIGNAL_1", 7};
    case F::On: return FilePlace{"DEVICE_1", "SIGNAL_USER_1", 0};
    case F::Comment: return FilePlace{"DEVICE_1", "SIGNAL_USER_1", 1};
    case F::CanId: return FilePlace{"DEVICE_1", "SIGNAL_USER_1", 2};
    case F::CanOffset: return FilePlace{"DEVICE_1", "SIGNAL_USER_1", 3};
    case F::Info: return FilePlace{"DEVICE_1", "SIGNAL_INFO_1"};
    default: return std::nullopt;
    }
}

// Splits at each CR LF and drops the line ends, so "a=1\r\nb=2\r\n" gives {"a=1", "b=2"} with no
// empty last entry. Joined reverses this for content that ends in CR LF.
std::vector<std::string> Lines(const std::string& content)
{
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < content.size()) {
        const std::size_t end = content.find("\r\n", pos);
        lines.push_back(content.substr(pos, end - pos));
        pos = end + 2;
    }
    return lines;
}

// Splits the text after the first '=' at each ", ", so "SIGNAL_1=AI1, V, 0, 10" gives {"AI1", "V",
// "0", "10"}. A line without '=' is split from its start, because npos + 1 wraps to 0.
std::vector<std::string> Values(const std::string& line)
{
    std::vector<std::string> values;
    std::size_t pos = line.find('=') + 1;
    for (;;) {
        const std::size_t comma = line.find(", ", pos);
        // When no separator is left, comma is npos and substr takes the rest of the line; that
        // value is pushed before the loop returns.
        values.push_back(line.substr(pos, comma - pos));
        if (comma == std::string::npos)
            return values;
        pos = comma + 2;
    }
}

// The 1-based line of the key, and the line with the value put in its place.
std::size_t PutValue(std::vector<std::string>& lines, const FilePlace& place, const std::string& value)
{
    // The key is matched only at the start of a line (rfind at 0 is a prefix test), and only the
    // first matching line is changed. A missing key returns 0, which the value test asserts
    // against.
    for (std::size_t n = 0; n < lines.size(); ++n) {
        if (lines[n].rfind(place.key + "=", 0) != 0)
            continue;
        if (place.position < 0) {
            lines[n] = place.key + "=" + value;
        } else {
            // Only the value at the given position is replaced; the others are joined back with ",
            // " in their order, so the rest of the line stays as it was.
            std::vector<std::string> values = Values(lines[n]);
            values[static_cast<std::size_t>(place.position)] = value;
            std::string joined;
            for (const std::string& v : values)
                joined += (joined.empty() ? "" : ", ") + v;
            lines[n] = place.key + "=" + joined;
        }
        // n + 1 turns the 0-based index into the line number that the loader's refusals name.
        return n + 1;
    }
    return 0;
}

// Finds the field the same way PutValue does; an absent key gives an empty string.
std::string ValueIn(const std::string& content, const FilePlace& place)
{
    for (const std::string& line : Lines(content)) {
        if (line.rfind(place.key + "=", 0) == 0)
            return place.position < 0 ? line.substr(place.key.size() + 1)
                                       : Values(line)[static_cast<std::size_t>(place.position)];
    }
    return {};
}

// Ends every line with CR LF, the last one included; a missing final line end is itself refused by
// the loader.
std::string Joined(const std::vector<std::string>& lines)
{
    std::string content;
    for (const std::string& line : lines)
        content += line + "\r\n";
    return content;
}

// Each test gets its own CModelTestEnvironment, which supplies the paths the helpers write and
// read.
class RulesInFiles : public ::testing::Test {
protected:
    // A configuration with every key the program writes: one device, its signals with comments
    // and an info text on the first.
    std::string SavedConfiguration(uint32_t signalCount)
    {
        CZelDevices devices;
        devices.Add(nullptr, CZelDevice::kUserKind);
        CZelDevice& device = *devices.GetAt(1);
        device.SetName("Rig");
        device.SetDesc("two inputs");
        device.SetCanChannel("Kvaser_Leaf_1_1");
        for (uint32_t n = 0; n < signalCount; ++n) {
            // Signal n goes to id 100 + n/4 at offset 16 * (n % 4). With two signals, both share
            // id 100, at offsets 0 and 16.
            CZelSignal& signal = AddSignal(device, 100 + n / 4, static_cast<uint16_t>(16 * (n % 4)));
            signal.SetName("AI" + std::to_string(n + 1));
            signal.SetUnit("V");
            signal.SetTo(10.0);
            signal.SetComment("c" + std::to_string(n + 1));
            // Only the first signal gets an info text, so the file holds the SIGNAL_INFO_1 key
            // that PlaceOf gives for Info.
            if (n == 0)
                signal.SetInfo("first");
        }
        const std::string path = environment.PathOf("saved.cfg");
        // Save is expected to return 1. The saved bytes, not the in-memory devices, are the
        // baseline that the tests edit.
        EXPECT_EQ(1, devices.Save(path, true));
        return CModelTestEnvironment::ReadFile(path);
    }

    // Loads the content into a configuration that holds one other device: 0 and the content as
    // it saves again, or the refusal (the configuration then unchanged).
    std::string Load(const std::string& content, int& result, std::string& saved)
    {
        CZelDevices loaded;
        loaded.Add(nullptr, CZelDevice::kUserKind);
        loaded.GetAt(1)->SetName("kept");
        result = loaded.Load(environment.WriteFile("case.cfg", content), CZelDevice::kUserKind, true);
        // On a refusal the result is nonzero, saved is left untouched and the returned text is the
        // configuration's first text.
        if (result != 0) {
            EXPECT_EQ(1u, loaded.Count());
            EXPECT_EQ("kept", loaded.GetAt(1)->Name());
            return loaded.FirstText();
        }
        // On success the loaded configuration is saved again, so callers compare file bytes
        // instead of model fields.
        const std::string path = environment.PathOf("again.cfg");
        EXPECT_EQ(1, loaded.Save(path, true));
        saved = CModelTestEnvironment::ReadFile(path);
        return {};
    }

    CModelTestEnvironment environment;
};

// A value in a file goes through the same rules as a typed one: taken as the number it is, or
// refused naming its line, its key and the reason.
TEST_F(RulesInFiles, EachValueIsTakenOrRefusedWithLineAndKey)
{
    const std::vector<std::string> baseline = Lines(SavedConfiguration(1));
    for (const RuleCase& c : RuleCases()) {
        const std::optional<FilePlace> place = PlaceOf(c.field);
        // A comma would split a line's values; a file never holds an empty device name.
        if (!place || (place->position >= 0 && c.text.find(',') != std::string::npos) ||
            (c.field == ZelField::DeviceName && c.text.empty()))
            continue;
        // Each case starts from a fresh copy of the one-signal baseline, so no edit carries over
        // into the next case.
        std::vector<std::string> lines = baseline;
        const std::size_t line = PutValue(lines, *place, c.text);
        // A key that the saved file lacks fails the case at once, instead of loading an unchanged
        // file.
        ASSERT_NE(0u, line) << place->key;
        int result = 0;
        std::string saved;
        const std::string refusal = Load(Joined(lines), result, saved);
        const std::string what = std::string(RuleOf(c.field).label) + " <" + c.text + ">";
        if (!c.refusal.empty()) {
            // Positional values add the field's label after the key, because their key names a
            // line that holds several fields; a whole-value key already names the field.
            const std::string label = place->position >= 0 ? std::string(RuleOf(c.field).label) + " " : "";
            EXPECT_EQ(-3, result) << what;
            EXPECT_EQ(refusal, "line " + std::to_string(line) + ", " + place->key + ": " + label + c.refusal) << what;
            continue;
        }
        ASSERT_EQ(0, result) << what << ": " << refusal;
        // Whole and bit-rate values are saved as the decimal of the parsed number, so "0x10" comes
        // back as "16". Text comes back trimmed of blanks, and other forms only have to load.
        if (RuleOf(c.field).form == ZelForm::Whole || RuleOf(c.field).form == ZelForm::BitRate)
            EXPECT_EQ(ValueIn(saved, *place), std::to_string(CheckWhole(c.field, c.text).value)) << what;
        else if (RuleOf(c.field).form == ZelForm::Text)
            EXPECT_EQ(ValueIn(saved, *place), std::string(TrimBlanks(c.text))) << what;
    }
}

// A file cut at any byte either loads to exactly what was saved or is refused with a reason;
// it never loads as another configuration.
TEST_F(RulesInFiles, AFileCutAtAnyByteLoadsWholeOrIsRefused)
{
    const std::string whole = SavedConfiguration(2);
    int refused = 0;
    // Every prefix is loaded, from the empty file to the whole file, which makes whole.size() + 1
    // loads.
    for (std::size_t size = 0; size <= whole.size(); ++size) {
        int result = 0;
        std::string saved;
        const std::string refusal = Load(whole.substr(0, size), result, saved);
        if (result == 0) {
            // A prefix that loads must save back as the full file, byte for byte.
            EXPECT_EQ(saved, whole) << "cut at byte " << size;
        } else {
            EXPECT_FALSE(refusal.empty()) << "cut at byte " << size;
            ++refused;
        }
    }
    // whole.size() refusals out of whole.size() + 1 loads means exactly one prefix loads; a
    // 300-byte file gives 301 loads and 300 refusals.
    EXPECT_EQ(static_cast<std::size_t>(refused), whole.size());
}

TEST_F(RulesInFiles, CutsAndCountsThatDisagreeAreNamed)
{
    const std::string whole = SavedConfiguration(2);
    const std::vector<std::string> lines = Lines(whole);
    std::vector<std::string> countChanged = lines;
    // NumSignals gets "2x" in a copy of the lines; countLine is the line number the refusal must
    // name.
    const std::size_t countLine = PutValue(countChanged, {"DEVICE_1", "NumSignals"}, "2x");
    // Each refusal names the line where the disagreement shows. That is the last line for a
    // missing final CR LF, and the first appended line, lines.size() + 1, for a signal or device
    // that the counts do not cover.
    const struct {
        const char* what;
        std::string content;
        std::string refusal;
    } cases[] = {
        {"last line without its line end", whole.substr(0, whole.size() - 2),
         "line " + std::to_string(lines.size()) + ": the last line has no line end (the file is cut short)"},
        {"a signal beyond the count", whole + "SIGNAL_3=AI3, V, 0, 10, 0, 16, 0, 0\r\n",
         "line " + std::to_string(lines.size() + 1) + ", SIGNAL_3: beyond NumSignals=2"},
        {"a device beyond the count", whole + "[DEVICE_2]\r\nName=x\r\n",
         "line " + std::to_string(lines.size() + 1) + ", [DEVICE_2]: beyond NumDevices=1"},
        {"a count that is no number", Joined(countChanged),
         "line " + std::to_string(countLine) + ", NumSignals: 2x is not a number"},
    };
    for (const auto& c : cases) {
        int result = 0;
        std::string saved;
        EXPECT_EQ(Load(c.content, result, saved), c.refusal) << c.what;
        // Each of these is refused with -3, the same code as a refused value.
        EXPECT_EQ(-3, result) << c.what;
    }
}

} // namespace
