/*
 * Checks the vendor-neutral channel list and rate helpers with fake channels and drivers. It
 * covers rate names, rates and codes; sorted, case-insensitive ordering with 1-based positions;
 * the texts left by failed lookups; and the tree the interface list builds. CFakeDriver adds its
 * names to the list and appends an error text when given a negative result, which lets
 * OpenCanDrivers be tested for how it reports each failing driver and keeps the other drivers'
 * channels. CRecordingTree stores each insert so tests can check parents, texts and tags. A
 * CanAbsentLibrary record shows how a missing vendor library is reported once and named for its
 * own channels.
 */
#include "CanList.h"
#include "TestPlatform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// A channel of another vendor; the list only needs its name.
class CFakeChannel : public CCanChannel {
public:
    explicit CFakeChannel(const char* name) : CCanChannel(name) {}
};

// Records every insert. Handles are 1-based positions in items, and kRoot lies outside the handles
// these tests reach.
class CRecordingTree : public ITreeSink {
public:
    struct Item {
        TreeItem parent;
        std::string text;
        uint32_t data;
    };

    TreeItem Insert(TreeItem parent, const std::string& text, uint32_t data) override
    {
        items.push_back({parent, text, data});
        // The handle returned is the new size, so the first item is 1 and its children name 1 as
        // their parent.
        return items.size();
    }
    // The root's data is fixed. Any other handle looks up what Insert stored at handle minus one,
    // and at() throws std::out_of_range for an unknown handle.
    uint32_t Data(TreeItem item) const override { return item == kRoot ? 2u << 16 : items.at(item - 1).data; }

    static constexpr TreeItem kRoot = 1000;
    std::vector<Item> items;
};

class CFakeDriver : public ICanDriver {
public:
    CFakeDriver(int result, std::vector<const char*> names) : m_result(result), m_names(std::move(names)) {}

    // Channels are added even when the result is a failure, and the error text is appended after
    // them. The result is returned unchanged.
    int Open(CCanList& list) override
    {
        for (const char* name : m_names)
            list.Add(std::make_unique<CFakeChannel>(name), CanChannelInfo{});
        if (m_result < 0)
            Append("driver missing");
        return m_result;
    }
    int Close() override { return 0; }
    std::optional<CanAbsentLibrary> AbsentLibrary() const override { return absent; }

    // Public, so a test can set the absent-library record the driver then reports.
    std::optional<CanAbsentLibrary> absent;

private:
    int m_result;
    std::vector<const char*> m_names;
};

std::string Names(const CCanList& list)
{
    std::string text;
    list.ChannelNamesText(&text);
    return text;
}

TEST(CanBaudrate, NamesRatesAndCodesOfTheTable)
{
    // All nine rates with their exact names and codes. SetBaudrate accepts each and stores its
    // code, so 83333 maps to -8, and 62500 is named 62kBaud.
    const struct {
        const char* name;
        uint32_t rate;
        int code;
    } table[] = {{"1MBaud", 1000000, -1}, {"500kBaud", 500000, -2}, {"250kBaud", 250000, -3},
                 {"125kBaud", 125000, -4}, {"100kBaud", 100000, -5}, {"62kBaud", 62500, -6},
                 {"50kBaud", 50000, -7},   {"83kBaud", 83333, -8},   {"10kBaud", 10000, -9}};
    for (const auto& row : table) {
        EXPECT_EQ(BaudrateFromName(row.name), row.rate);
        EXPECT_STREQ(BaudrateName(row.rate), row.name);
        CFakeChannel channel("c");
        EXPECT_EQ(channel.SetBaudrate(row.rate), 0);
        EXPECT_EQ(channel.BaudrateCode(), row.code) << row.name;
    }
}

TEST(CanBaudrate, UnknownNamesAndRates)
{
    // Names must match exactly, case and spacing included. Anything else, and null, gives rate 0.
    for (const char* name : {"500kbaud", "", "20kBaud", " 1MBaud"})
        EXPECT_EQ(BaudrateFromName(name), 0u) << name;
    EXPECT_EQ(BaudrateFromName(nullptr), 0u);
    EXPECT_STREQ(BaudrateName(20000), "not found");

    CFakeChannel channel("c");
    channel.SetBaudrate(62500);
    // An unknown rate returns -1 and keeps the code stored before it, here -6 from 62500.
    EXPECT_EQ(channel.SetBaudrate(20000), -1);
    EXPECT_EQ(channel.BaudrateCode(), -6);
}

TEST(CanBaudrate, SetBaudrateNameReturnsTheCodeItReplaced)
{
    CFakeChannel channel("c");
    // Traced: the default code is -2. A name with the current code returns 0, and a change returns
    // -2 in both directions here, -2 to -1 and -1 to -2. An unknown or null name sets -2, the
    // 500kBaud code.
    EXPECT_EQ(channel.SetBaudrateName("500kBaud"), 0);
    EXPECT_EQ(channel.SetBaudrateName("1MBaud"), -2);
    EXPECT_EQ(channel.BaudrateCode(), -1);
    EXPECT_EQ(channel.SetBaudrateName("1MBaud"), 0);
    EXPECT_EQ(channel.SetBaudrateName("fast"), -2);
    EXPECT_EQ(channel.BaudrateCode(), -2);
    channel.SetBaudrateName("10kBaud");
    EXPECT_EQ(channel.SetBaudrateName(nullptr), -2);
    EXPECT_EQ(channel.BaudrateCode(), -2);
}

TEST(CanList, SortsBothVendorsByNameIgnoringCase)
{
    // Sorting ignores case, so vector_Virtual sorts next to Vector_VN1630, and before it because
    // 'i' comes before 'n'.
    CCanList list;
    for (const char* name : {"Vector_VN1630_1_1", "Kvaser_Leaf_1_2", "vector_Virtual_1_1", "Kvaser_Leaf_1_1"})
        EXPECT_EQ(list.Add(std::make_unique<CFakeChannel>(name), CanChannelInfo{}), 0);
    EXPECT_EQ(Names(list), "Kvaser_Leaf_1_1\nKvaser_Leaf_1_2\nvector_Virtual_1_1\nVector_VN1630_1_1\n");
    list.Add(std::make_unique<CFakeChannel>("Ixxat_1"), CanChannelInfo{});
    std::string first;
    // Ixxat_1 sorts to the front. Positions are 1-based, so 0 and 6 are out of range for five
    // channels, and a missing or null name gives index 0.
    EXPECT_EQ(list.NameAt(1, &first), 0);
    EXPECT_EQ(first, "Ixxat_1");
    EXPECT_EQ(list.IndexOfName("Vector_VN1630_1_1"), 5);
    EXPECT_EQ(list.IndexOfName("Vector_VN1630_1_9"), 0);
    EXPECT_EQ(list.IndexOfName(nullptr), 0);
    EXPECT_EQ(list.NameAt(0, &first), -1);
    EXPECT_EQ(list.NameAt(6, &first), -1);
    EXPECT_EQ(list.SetSelected(6, 1), -1);
    EXPECT_EQ(list.SetSelected(5, 0), 0);
    // A null channel or a null output pointer is refused with -1.
    EXPECT_EQ(list.Add(nullptr, CanChannelInfo{}), -1);
    EXPECT_EQ(list.ChannelNamesText(nullptr), -1);
}

TEST(CanList, FindChannelLeavesTheNotAvailableText)
{
    CCanList list;
    auto channel = std::make_unique<CFakeChannel>("Kvaser_Leaf_1_1");
    CCanChannel* added = channel.get();
    CanChannelInfo info;
    info.serialNumber = 77;
    list.Add(std::move(channel), info);
    EXPECT_EQ(list.FindChannel("Kvaser_Leaf_1_1"), added);
    EXPECT_EQ(added->Info().serialNumber, 77u);
    EXPECT_FALSE(list.HasError());
    // Lookup is exact even though sorting ignores case. Each miss, including the empty name,
    // replaces Text with a message naming that channel.
    for (const char* missing : {"Kvaser_Leaf_1_2", "", "kvaser_leaf_1_1"}) {
        EXPECT_EQ(list.FindChannel(missing), nullptr);
        EXPECT_EQ(list.Text(), "CAN Channel <" + std::string(missing) +
                                   "> Is Not Available\n\nPlease Check <CAN Interface List>\n");
    }
    EXPECT_EQ(list.FindChannel(nullptr), nullptr);
}

TEST(CanList, BaudrateNamesTextHoldsTheSixGridRates)
{
    CCanList list;
    std::string text;
    // Only six of the nine table rates are offered; 250k, 62.5k and 83.333k are left out.
    EXPECT_EQ(list.BaudrateNamesText(&text), 0);
    EXPECT_EQ(text, "1MBaud\n500kBaud\n125kBaud\n100kBaud\n50kBaud\n10kBaud\n");
    EXPECT_EQ(list.BaudrateNamesText(nullptr), -1);
}

TEST(CanList, InterfaceListShowsEachChannelWithItsHardware)
{
    CCanList list;
    CanChannelInfo info;
    std::strcpy(info.hardwareTypeName, "Leaf");
    info.cardNumber = 0;
    info.channelNumber = 1;
    info.serialNumber = 4711;
    list.Add(std::make_unique<CFakeChannel>("Kvaser_Leaf_1_2"), info);
    CRecordingTree tree;
    // The channel becomes a child of the root. Its hardware, card, channel and serial details
    // become children of that item, handle 1, and every item gets the same tag.
    EXPECT_EQ(list.FillInterfaceList(&tree, CRecordingTree::kRoot), 0);
    ASSERT_EQ(tree.items.size(), 5u);
    EXPECT_EQ(tree.items[0].parent, CRecordingTree::kRoot);
    EXPECT_EQ(tree.items[0].text, "Kvaser_Leaf_1_2");
    const std::vector<std::string> details = {"Hardware Typ = Leaf", "Card No. = 0", "Channel No = 1",
                                              "Serial No = 4711"};
    for (std::size_t i = 0; i < details.size(); ++i) {
        EXPECT_EQ(tree.items[i + 1].parent, 1u);
        EXPECT_EQ(tree.items[i + 1].text, details[i]);
    }
    for (const auto& item : tree.items)
        EXPECT_EQ(item.data, TreeTag::Make(2, TreeTag::kEntry));
}

TEST(CanList, InterfaceListWithoutTreeIsReported)
{
    CTestPlatform platform;
    CCanList list;
    CRecordingTree tree;
    // A null tree or a kNoTreeItem parent returns -1, writes a report line naming CanList and
    // inserts nothing.
    EXPECT_EQ(list.FillInterfaceList(nullptr, CRecordingTree::kRoot), -1);
    EXPECT_EQ(list.FillInterfaceList(&tree, kNoTreeItem), -1);
    EXPECT_NE(platform.report.Line().find("CanList"), std::string::npos);
    EXPECT_TRUE(tree.items.empty());
}

TEST(OpenCanDrivers, ShowsEachFailingDriverAndKeepsTheOthersChannels)
{
    CTestPlatform platform;
    CCanList list;
    CFakeDriver vector(-1, {});
    CFakeDriver kvaser(0, {"Kvaser_Leaf_1_1"});
    // The failing first driver becomes an error notice and its text is taken from it. The second
    // driver's channel is listed, and that driver's 0 is the result.
    EXPECT_EQ(OpenCanDrivers(&vector, kvaser, list), 0);
    ASSERT_EQ(platform.notices.Shown().size(), 1u);
    EXPECT_EQ(platform.notices.Shown()[0], "Error Opening Vector CAN Driver!\ndriver missing\n");
    EXPECT_FALSE(vector.HasError()) << "the text was taken";
    EXPECT_EQ(list.Count(), 1);

    CFakeDriver failing(-99, {});
    CFakeDriver socketCan(0, {"SocketCAN_can0"});
    // The list keeps earlier channels across calls, so SocketCAN_can0 sorts after Kvaser_Leaf_1_1
    // at index 2. The second driver's -99 is returned.
    EXPECT_EQ(OpenCanDrivers(nullptr, failing, list, &socketCan), -99);
    EXPECT_EQ(platform.notices.Shown().back(), "Error Opening KVASER CAN Driver!\ndriver missing\n");
    EXPECT_EQ(platform.notices.Levels(), (std::vector<NoticeLevel>{NoticeLevel::Error, NoticeLevel::Error}));
    EXPECT_TRUE(platform.prompt.Shown().empty()) << "a notice asks nothing";
    EXPECT_EQ(list.IndexOfName("SocketCAN_can0"), 2) << "the third driver's channels join the list";
}

// Where the vendor's driver is not installed, its library is told in the report log and the
// interface list; only a channel of that vendor, when needed, names it.
TEST(OpenCanDrivers, AnAbsentLibraryIsToldQuietlyAndNamedWhereItsChannelIsNeeded)
{
    CTestPlatform platform;
    CCanList list;
    CFakeDriver vector(-2, {});
    // The record's last field is the hint FindChannel shows for a missing channel with the Vector_
    // prefix.
    vector.absent = CanAbsentLibrary{"Vector_", "Vector XL library not installed", "libvxlapi.so: cannot open",
                                     "XL API", "Dynamic XL Driver Library - not found (libvxlapi.so)"};
    CFakeDriver kvaser(0, {"Kvaser_Leaf_1_1"});
    // An absent library yields no notice and no error text. Instead it yields one report entry,
    // whose line starts with the record's line and reason joined by " - ", as the rfind(…, 0) == 0
    // starts-with test checks.
    EXPECT_EQ(OpenCanDrivers(&vector, kvaser, list), 0);
    EXPECT_TRUE(platform.notices.Shown().empty());
    EXPECT_FALSE(vector.HasError());
    EXPECT_EQ(platform.report.Line().rfind("Vector XL library not installed - libvxlapi.so: cannot open", 0), 0u);
    EXPECT_EQ(platform.report.EntryCount(), 1u);

    CRecordingTree tree;
    // The interface list ends with the absent line as a child of the root.
    ASSERT_EQ(list.FillInterfaceList(&tree, CRecordingTree::kRoot), 0);
    EXPECT_EQ(tree.items.back().parent, CRecordingTree::kRoot);
    EXPECT_EQ(tree.items.back().text, "Vector XL library not installed");

    // A missing Vector_ channel gets the record's hint in place of the usual advice. Other
    // prefixes keep the usual text, and AbsentLibraryFor finds no record for a Kvaser name.
    EXPECT_EQ(list.FindChannel("Vector_CANcaseXL_1_1"), nullptr);
    EXPECT_EQ(list.Text(), "CAN Channel <Vector_CANcaseXL_1_1> Is Not Available\n\n"
                           "Dynamic XL Driver Library - not found (libvxlapi.so)\n");
    EXPECT_EQ(list.FindChannel("Kvaser_Leaf_1_2"), nullptr);
    EXPECT_EQ(list.Text(), "CAN Channel <Kvaser_Leaf_1_2> Is Not Available\n\nPlease Check <CAN Interface List>\n");
    EXPECT_EQ(list.AbsentLibraryFor("Kvaser_Leaf_1_1"), nullptr);

    // Opening the drivers again must not add a second absent entry to the interface list.
    OpenCanDrivers(&vector, kvaser, list);
    tree.items.clear();
    list.FillInterfaceList(&tree, CRecordingTree::kRoot);
    EXPECT_EQ(std::count_if(tree.items.begin(), tree.items.end(),
                            [](const auto& item) { return item.text == "Vector XL library not installed"; }),
              1) << "told once, however often the drivers are opened";
}

} // namespace
