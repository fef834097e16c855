/*
 * Tests CZelDevice setters and the CZelDevices collection. Covered are texts cut to width, byte
 * order and baudrate given as text, closing a channel when the channel name or the selection
 * changes, copying from a template, selection and removal, detaching and reinserting, change
 * detection against the stored configuration, and the summary written to a tree sink. CFakeChannel
 * counts Stop calls, and that count is how closing is observed. Each test creates a
 * CModelTestEnvironment before any device.
 */
#include "ModelTestSupport.h"
#include "ZelDevices.h"

#include "gtest/gtest.h"

namespace {

// Expects names to be cut to 40 bytes and trimmed of outer spaces. In the third case 39 bytes plus
// a two-byte character make 41 bytes, so a cut at 40 would split the character; the whole
// character is dropped instead, leaving 39 bytes.
TEST(DeviceSetters, TextsAreCutToWidthAndTrimmed)
{
    CModelTestEnvironment environment;
    CZelDevice device(1, CZelDevice::kUserKind);
    const std::string name45 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrs";
    const struct {
        std::string text;
        std::string stored;
    } cases[] = {
        {name45, name45.substr(0, 40)},
        {"  Modul 1  ", "Modul 1"},
        {std::string(39, 'a') + "\xC3\xA4", std::string(39, 'a')}, // no half "ä"
    };
    for (const auto& c : cases) {
        device.SetName(c.text);
        EXPECT_EQ(c.stored, device.Name());
    }
    device.SetDesc("  Vorderachse  ");
    EXPECT_EQ("Vorderachse", device.Desc());
}

// Byte order 0 reads as Intel by default, and the text match is case-sensitive: "Motorola" gives
// 1, while "motorola" gives 0. An empty baudrate text keeps 125000, and an unknown one sets 0,
// which reads back as "not found".
TEST(DeviceSetters, ByteOrderAndBaudrateTexts)
{
    CModelTestEnvironment environment;
    CZelDevice device(1, CZelDevice::kUserKind);
    EXPECT_EQ("Intel", device.ByteOrderText());
    device.SetByteOrderText("Motorola");
    EXPECT_EQ(1, device.ByteOrder());
    EXPECT_EQ("Motorola", device.ByteOrderText());
    device.SetByteOrderText("motorola");
    EXPECT_EQ(0, device.ByteOrder());

    EXPECT_EQ("500kBaud", device.BaudrateText());
    device.SetBaudrateText("125kBaud");
    EXPECT_EQ(125000u, device.CanBaudrate());
    device.SetBaudrateText("");
    EXPECT_EQ(125000u, device.CanBaudrate());
    device.SetBaudrateText("Turbo");
    EXPECT_EQ(0u, device.CanBaudrate());
    EXPECT_EQ("not found", device.BaudrateText());
}

// Neither clearing the channel name nor setting the same name again stops the attached channel.
// Only a different name stops it, once, and detaches it.
TEST(DeviceSetters, CanChannelChangeClosesTheOpenChannel)
{
    CModelTestEnvironment environment;
    CZelDevice device(1, CZelDevice::kUserKind);
    CFakeChannel channel;
    device.SetCanChannel("Kvaser_Leaf_1_1");
    device.SetChannel(&channel);
    device.SetCanChannel("");
    device.SetCanChannel("Kvaser_Leaf_1_1");
    EXPECT_EQ(0, channel.stops);
    EXPECT_EQ("Kvaser_Leaf_1_1", device.CanChannel());
    device.SetCanChannel("Vector_VN1610_1_1");
    EXPECT_EQ(1, channel.stops);
    EXPECT_EQ(nullptr, device.Channel());
    EXPECT_EQ("Vector_VN1610_1_1", device.CanChannel());
}

// Without an attached channel, CloseChannel reports NotConnected and names the configured channel.
// A negative Stop result gives Failed, carries the channel's appended text and keeps the channel
// attached. A Stop result of 1 succeeds and detaches the channel.
TEST(DeviceCloseChannel, Results)
{
    CModelTestEnvironment environment;
    CZelDevice device(1, CZelDevice::kUserKind);
    device.SetCanChannel("Kvaser_Leaf_1_1");
    const ZelResult withoutChannel = device.CloseChannel();
    EXPECT_EQ(ZelOutcome::NotConnected, withoutChannel.outcome);
    EXPECT_EQ("CAN Channel <Kvaser_Leaf_1_1> Is Not Available\n\nPlease Check <CAN Interface List>\n",
              withoutChannel.cause);
    CFakeChannel channel;
    channel.stopResult = -1;
    channel.Append("canBusOff failed");
    device.SetChannel(&channel);
    const ZelResult notStopped = device.CloseChannel();
    EXPECT_EQ(ZelOutcome::Failed, notStopped.outcome);
    EXPECT_NE(std::string::npos, notStopped.cause.find("canBusOff failed"));
    EXPECT_EQ(&channel, device.Channel());
    channel.stopResult = 1;
    EXPECT_TRUE(device.CloseChannel().Ok());
    EXPECT_EQ(nullptr, device.Channel());
}

// AddNamed appends a user device without a template and names it through GetAt(Count()), which
// relies on GetAt being 1-based, so that the last number is the device just added.
class DeviceCollection : public ::testing::Test {
protected:
    void AddNamed(const char* name)
    {
        devices.Add(nullptr, CZelDevice::kUserKind);
        devices.GetAt(devices.Count())->SetName(name);
    }

    CModelTestEnvironment environment;
    CZelDevices devices;
};

TEST_F(DeviceCollection, AddWithTemplateCopiesAllButTheChannel)
{
    // The test expects a device built with kind 7 to report kUserKind.
    CZelDevice model(1, 7);
    EXPECT_EQ(CZelDevice::kUserKind, model.Kind());
    model.SetName("ZEL-AI8");
    model.SetDesc("8 analog inputs");
    model.SetCanChannel("Kvaser_Leaf_1_1");
    model.SetGroupRepeat(3);
    model.SetFrequencyHz(1000);
    AddSignal(model, 0x100, 0).SetName("AI1");
    AddSignal(model, 0x100, 16).SetName("AI2");

    AddNamed("first");
    // Add returns the 1-based number of the new device, 2 here because "first" came before. The
    // copy takes the name, description, config block, frequency and signal records, but not the
    // CAN channel, and its signals point back at the copy.
    EXPECT_EQ(2u, devices.Add(&model, CZelDevice::kUserKind));
    const CZelDevice& copy = *devices.GetAt(2);
    EXPECT_EQ(2u, copy.Index());
    EXPECT_EQ("ZEL-AI8", copy.Name());
    EXPECT_EQ("8 analog inputs", copy.Desc());
    EXPECT_EQ("", copy.CanChannel());
    EXPECT_EQ(model.ConfigBlock(), copy.ConfigBlock());
    EXPECT_EQ(1000, copy.FrequencyHz());
    ASSERT_EQ(2u, copy.Signals().Count());
    EXPECT_EQ(model.Signals().GetAt(2)->Record(), copy.Signals().GetAt(2)->Record());
    EXPECT_EQ(&copy, copy.Signals().GetAt(1)->Device());
}

// A hardware model lists its signals without a place: as copied they would all lie on one.
TEST_F(DeviceCollection, ANewDeviceFromAHardwareModelGetsPlacesThatDecode)
{
    // From a kModelKind template, six signals that all lie at identifier 100, offset 0, are spread
    // as 16-bit words, four per identifier: 100 at 0, 16, 32 and 48, then 101 at 0 and 16. A
    // kUserKind template is copied as it stands.
    const struct {
        uint16_t templateKind;
        std::vector<std::pair<uint32_t, uint16_t>> placed;
    } cases[] = {
        {CZelDevice::kModelKind, {{100, 0}, {100, 16}, {100, 32}, {100, 48}, {101, 0}, {101, 16}}},
        {CZelDevice::kUserKind, {{100, 0}, {100, 0}, {100, 0}, {100, 0}, {100, 0}, {100, 0}}},
    };
    for (const auto& c : cases) {
        CZelDevice model(1, c.templateKind);
        for (int n = 0; n < 6; ++n)
            AddSignal(model, 100, 0);
        CZelDevices added;
        const CZelDevice& copy = *added.GetAt(added.Add(&model, CZelDevice::kUserKind));
        std::vector<std::pair<uint32_t, uint16_t>> placed;
        for (uint32_t n = 1; n <= copy.Signals().Count(); ++n)
            placed.emplace_back(copy.Signals().GetAt(n)->CanId(), copy.Signals().GetAt(n)->CanOffset());
        EXPECT_EQ(c.placed, placed) << c.templateKind;
    }
}

// RemoveSelected on an empty collection returns -1, and Select past the end returns -1. Removing
// the last device selects the new last one. Removing the first keeps the selection on the device
// that took number 1. Removing the only device leaves number 0 and a null Selected.
TEST_F(DeviceCollection, SelectAndRemoveKeepTheSelectionValid)
{
    EXPECT_EQ(-1, devices.RemoveSelected());
    for (const char* name : {"a", "b", "c"})
        AddNamed(name);
    devices.Renumber();
    EXPECT_EQ(1u, devices.SelectedNumber());
    EXPECT_EQ(-1, devices.Select(4));
    EXPECT_EQ(1, devices.Select(3));
    EXPECT_EQ(1, devices.RemoveSelected());
    EXPECT_EQ(2u, devices.SelectedNumber());
    EXPECT_EQ("b", devices.Selected()->Name());
    devices.Select(1);
    EXPECT_EQ(1, devices.RemoveSelected());
    EXPECT_EQ("b", devices.Selected()->Name());
    EXPECT_EQ(1u, devices.Selected()->Index());
    EXPECT_EQ(1, devices.RemoveSelected());
    EXPECT_EQ(0u, devices.SelectedNumber());
    EXPECT_EQ(nullptr, devices.Selected());
}

// Detach hands out ownership and renumbers the rest, and returns null for a number past the end.
// Insert puts the same object back at a 1-based place and renumbers again.
TEST_F(DeviceCollection, DetachedDevicesGoBackWhereTheyWereAsTheSameObjects)
{
    for (const char* name : {"a", "b", "c"})
        AddNamed(name);
    devices.Select(3);
    EXPECT_EQ(nullptr, devices.Detach(4));
    std::unique_ptr<CZelDevice> b = devices.Detach(2);
    const CZelDevice* held = b.get();
    ASSERT_NE(nullptr, held);
    EXPECT_EQ("c", devices.GetAt(2)->Name());
    EXPECT_EQ(2u, devices.GetAt(2)->Index());
    devices.Insert(2, std::move(b));
    EXPECT_EQ(held, devices.GetAt(2));
    EXPECT_EQ(2u, held->Index());
    EXPECT_EQ("c", devices.GetAt(3)->Name());
    // Beyond the end means at the end.
    devices.Insert(9, devices.Detach(1));
    EXPECT_EQ("a", devices.GetAt(3)->Name());
    EXPECT_EQ(3u, devices.GetAt(3)->Index());
}

// Selecting the device that is already selected returns 0 and stops nothing. Moving the selection
// returns 1 and stops the channel of the device that was left.
TEST_F(DeviceCollection, SelectClosesOnlyWhenTheSelectionChanges)
{
    AddNamed("a");
    AddNamed("b");
    devices.Select(1);
    CFakeChannel channel;
    devices.GetAt(1)->SetChannel(&channel);
    EXPECT_EQ(0, devices.Select(1));
    EXPECT_EQ(0, channel.stops);
    EXPECT_EQ(1, devices.Select(2));
    EXPECT_EQ(1, channel.stops);
}

// The values a device received the last time it was active are no measurement now.
TEST_F(DeviceCollection, TheDeviceMadeActiveShowsNothingReceived)
{
    AddNamed("a");
    AddNamed("b");
    AddSignal(*devices.GetAt(2), 100, 0);
    // Only the first byte is 7, and the test expects the 16-bit signal at offset 0 to read "7".
    // Selecting device 1 first makes the later Select(2) a real change of selection.
    const uint8_t data[8] = {7};
    devices.GetAt(2)->Signals().GetAt(1)->Decode(data, 0);
    devices.Select(1);
    ASSERT_EQ("7", devices.GetAt(2)->Signals().GetAt(1)->CurrentText({1, 0}));
    devices.Select(2);
    EXPECT_EQ("-", devices.GetAt(2)->Signals().GetAt(1)->CurrentText({1, 0}));
    EXPECT_EQ("-", devices.GetAt(2)->Signals().GetAt(1)->MaxText({1, 0}));
}

// ConfigurationChanged counts differences from what StoreAll saved. At first the differing device
// count counts as 1. A renamed device plus a device with a new signal count make 2. A signal
// comment marks its device as changed. Recalculate alone counts nothing, and a CCP setting counts
// 1.
TEST_F(DeviceCollection, ConfigurationChanged)
{
    AddNamed("a");
    AddNamed("b");
    EXPECT_EQ(1u, devices.ConfigurationChanged()); // count differs from the saved one
    devices.StoreAll();
    EXPECT_EQ(0u, devices.ConfigurationChanged());
    devices.GetAt(1)->SetName("x");
    AddSignal(*devices.GetAt(2), 0x100, 0);
    EXPECT_EQ(2u, devices.ConfigurationChanged());
    EXPECT_EQ(1, devices.GetAt(1)->Changed());
    EXPECT_EQ(1, devices.GetAt(2)->Changed()); // the record's counts changed too
    devices.StoreAll();
    devices.GetAt(2)->Signals().GetAt(1)->SetComment("c");
    EXPECT_EQ(1, devices.GetAt(2)->Changed()); // signals are part of the device checksum
    devices.StoreAll();
    devices.GetAt(1)->Recalculate();
    EXPECT_EQ(0u, devices.ConfigurationChanged()); // a recalculation alone changes nothing
    devices.Ccp().SetCroId(0x700);
    EXPECT_EQ(1u, devices.ConfigurationChanged());
}

TEST_F(DeviceCollection, SummaryItemsAndData)
{
    AddNamed("Modul A");
    devices.GetAt(1)->SetDesc("front");
    AddSignal(*devices.GetAt(1), 0x100, 0);
    CRecordingTree tree;
    // FillSummary returns -1 without a tree or with kNoTreeItem as the parent. Under root 7 it
    // inserts the device name, and then seven detail lines under the name's handle 1001; all eight
    // items carry the same TreeTag.
    EXPECT_EQ(-1, devices.FillSummary(nullptr, 7));
    EXPECT_EQ(-1, devices.FillSummary(&tree, kNoTreeItem));
    tree.rootData[7] = 0x00030000;
    EXPECT_EQ(1, devices.FillSummary(&tree, 7));
    const char* texts[] = {"Modul A",          "Comment = front",          "Frame Size = 32",
                           "Group Size = 32",  "Number of Repeats = 1",    "Data Reduction Rate = 0",
                           "Number of Signals = 1", "Frame Frequency = 1570"};
    ASSERT_EQ(8u, tree.items.size());
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(texts[i], tree.items[i].text);
        EXPECT_EQ(TreeTag::Make(3, TreeTag::kEntry, 1), tree.items[i].data);
        EXPECT_EQ(i == 0 ? 7u : 1001u, tree.items[i].parent);
    }
}

} // namespace
