/*
 * Unit tests for the signal model: decoding raw values from eight-byte frames in both byte orders,
 * scaling, the four text views, statistics (counter, minimum, maximum) and when edits restart
 * them. They also cover reading and writing the two line formats, the signal list's checksums and
 * copying, and CAN identifier table links. A device reading frames from a fake channel under a
 * fake clock is checked too. Each test builds its own CZelSignal or CZelDevice, sets fields
 * through setters, then checks the observable texts and counters.
 */
#include "ModelTestSupport.h"
#include "ZelSignals.h"

#include "gtest/gtest.h"

#include <cmath>

namespace {

// One decode scenario: byteOrder 1 is Motorola and 0 is Intel as the case names show, offset is
// the start bit in the frame, and raw is the expected value read back through the signed or
// unsigned accessor.
struct DecodeCase {
    const char* what;
    uint16_t byteOrder;
    uint16_t isSigned;
    uint16_t length;
    uint16_t offset;
    std::array<uint8_t, 8> data;
    int64_t raw;
};

// Worked example from the cases: Intel 16 bit at offset 16 reads bytes 2 and 3 (0x12, 0x34) low
// byte first, giving 0x3412, while Motorola gives 0x1234. At offset 4, byte 0 (0xF0) shifted right
// by 4 gives 0x0F. The signed 32-bit case reads 01 00 00 80 little-endian as 0x80000001, that is
// INT32_MIN + 1. Motorola at offset 56 reads byte 7 (0xAB) and a byte past the frame as zero,
// giving 0xAB00.
TEST(SignalDecode, ByteOrdersLengthsAndShifts)
{
    const DecodeCase cases[] = {
        {"Motorola 16 bit", 1, 0, 16, 16, {0, 0, 0x12, 0x34}, 0x1234},
        {"Intel 16 bit", 0, 0, 16, 16, {0, 0, 0x12, 0x34}, 0x3412},
        {"8 bit at offset 4 shifts byte 0", 0, 0, 8, 4, {0xF0, 0xAA}, 0x0F},
        {"12 bit reads two bytes, no mask", 0, 0, 12, 0, {0xFF, 0xFF}, 0xFFFF},
        {"unsigned 32 bit", 0, 0, 32, 32, {0, 0, 0, 0, 1, 2, 3, 4}, 0x04030201},
        {"signed 16 bit Intel", 0, 1, 16, 0, {0xFE, 0xFF}, -2},
        {"signed 8 bit Motorola", 1, 1, 8, 8, {0, 0x80}, -128},
        {"signed 32 bit ignores the bit index", 0, 1, 32, 3, {0x01, 0, 0, 0x80}, INT32_MIN + 1},
        {"signed 12 bit is not decoded", 0, 1, 12, 0, {0x34, 0x12}, 0},
        {"bytes past the frame read as zero", 1, 0, 16, 56, {0, 0, 0, 0, 0, 0, 0, 0xAB}, 0xAB00},
        {"start beyond the frame reads zero", 0, 0, 16, 200, {1, 2, 3, 4, 5, 6, 7, 8}, 0},
    };
    for (const DecodeCase& c : cases) {
        CZelSignal signal(1);
        signal.SetSigned(c.isSigned);
        signal.SetDataLength(c.length);
        signal.SetCanOffset(c.offset);
        signal.Decode(c.data.data(), c.byteOrder);
        // Signed signals are compared through RawSigned so negative results such as -2 and -128
        // keep their sign; unsigned ones are widened to int64_t.
        const int64_t raw = c.isSigned ? signal.RawSigned() : static_cast<int64_t>(signal.RawUnsigned());
        EXPECT_EQ(c.raw, raw) << c.what;
    }
}

TEST(SignalDecode, MinimumMaximumAndResetMinMax)
{
    CZelSignal signal(1);
    // View mode 1 prints the raw decimal value; the second field is the number of decimals, unused
    // here.
    const SignalView raw{1, 0};
    for (uint8_t value : {5, 3, 9}) {
        const uint8_t data[8] = {value, 0};
        signal.Decode(data, 0);
    }
    EXPECT_EQ("3", signal.MinText(raw));
    EXPECT_EQ("9", signal.MaxText(raw));
    // Three frames give a count of 2 because the first frame starts the counter at 0.
    EXPECT_EQ("2", signal.CountText());
    // After the reset the minimum and maximum restart from the next frame alone (7), and the
    // counter starts again at 0.
    signal.ResetMinMax();
    const uint8_t data[8] = {7, 0};
    signal.Decode(data, 0);
    EXPECT_EQ("7", signal.MinText(raw));
    EXPECT_EQ("7", signal.MaxText(raw));
    EXPECT_EQ("0", signal.CountText());
}

// The device recomputes every signal after any edit: only a change of what a signal receives may
// cost its counter, minimum and maximum.
TEST(SignalStatistics, TextEditsKeepThemAndDecodingEditsRestartThem)
{
    // Each case applies one edit; restarts says whether the statistics gathered from the three
    // frames (values 5, 3, 9) must be lost.
    const struct {
        const char* what;
        void (*edit)(CZelSignal&);
        bool restarts;
    } cases[] = {
        {"description", [](CZelSignal& s) { s.SetInfo("Pump pressure"); }, false},
        {"comment", [](CZelSignal& s) { s.SetComment("outlet"); }, false},
        {"name", [](CZelSignal& s) { s.SetName("P1"); }, false},
        {"nothing", [](CZelSignal&) {}, false},
        {"Can-ID", [](CZelSignal& s) { s.SetCanId(200); }, true},
        {"Can-Offset", [](CZelSignal& s) { s.SetCanOffset(16); }, true},
        {"switched off", [](CZelSignal& s) { s.SetOn(0); }, true},
        {"range from", [](CZelSignal& s) { s.SetFrom(-5); }, true},
        {"range to", [](CZelSignal& s) { s.SetTo(50); }, true},
        {"bit length", [](CZelSignal& s) { s.SetDataLength(8); }, true},
        {"signed", [](CZelSignal& s) { s.SetSigned(1); }, true},
    };
    for (const auto& c : cases) {
        CZelSignal signal(1);
        for (uint8_t value : {5, 3, 9}) {
            const uint8_t data[8] = {value, 0};
            signal.Decode(data, 0);
        }
        // The edit alone is not enough: RecomputeDerived is what the device runs afterwards, and
        // the expectations check the state after both.
        c.edit(signal);
        signal.RecomputeDerived();
        // Unaffected signals keep a counter of 2 (three frames), restarted ones drop to 0, and
        // their maximum is no longer 9.
        EXPECT_EQ(c.restarts ? 0u : 2u, signal.FrameCounter()) << c.what;
        EXPECT_EQ(!c.restarts, signal.MaxText({1, 0}) == "9") << c.what;
    }
}

// Expected Factor for a scale mode, bit length and range; Offset is always expected to equal from.
struct ScaleCase {
    uint16_t scaleMode;
    uint16_t length;
    double from;
    double to;
    double factor;
};

TEST(SignalScaling, FactorAndOffset)
{
    // Traced: mode 1 divides the range by 2 to the power of the length, so -10..10 at 8 bits gives
    // 20/256 and 0..65536 at 16 bits gives 1. Mode 2 divides by the bit length, so 0..160 at 16
    // bits gives 10. Modes 0 and 7, and mode 1 at 12 bits, keep the factor 1. The isfinite check
    // makes sure no case yields infinity or NaN.
    const ScaleCase cases[] = {
        {1, 16, 0, 65536, 1.0},       {1, 8, -10, 10, 20.0 / 256}, {1, 1, 0, 1, 0.5},
        {2, 16, 0, 160, 10.0},        {0, 16, 0, 100, 1.0},         {7, 8, 0, 100, 1.0},
        {1, 12, 0, 100, 1.0}, // no step count: factor stays
    };
    for (const ScaleCase& c : cases) {
        CZelSignal signal(1);
        signal.SetScaleMode(c.scaleMode);
        signal.SetDataLength(c.length);
        signal.SetFrom(c.from);
        signal.SetTo(c.to);
        EXPECT_DOUBLE_EQ(c.factor, signal.Factor()) << c.scaleMode << "/" << c.length;
        EXPECT_DOUBLE_EQ(c.from, signal.Offset());
        EXPECT_TRUE(std::isfinite(signal.Factor()));
    }
}

TEST(SignalTexts, AllFourViewModes)
{
    CZelSignal signal(1);
    signal.SetScaleMode(2);
    signal.SetFrom(-100);
    signal.SetTo(60); // factor 10
    // Intel bytes 0x02, 0x01 give raw 0x0102 = 258; scaled with factor 10 and offset -100 that is
    // 258 * 10 - 100 = 2480.
    const uint8_t data[8] = {0x02, 0x01};
    signal.Decode(data, 0);
    const struct {
        SignalView view;
        const char* text;
    } cases[] = {{{0, 2}, "2480.00"}, {{0, 0}, "2480"}, {{1, 2}, "258"}, {{2, 2}, "0x102"}, {{3, 2}, "H 2-1 L"}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.text, signal.CurrentText(c.view)) << c.view.mode;
        EXPECT_EQ(c.text, signal.MinText(c.view)) << c.view.mode;
    }
    EXPECT_DOUBLE_EQ(2480.0, signal.Value());
    // The test expects 5 after five CurrentText and five MinText calls.
    EXPECT_EQ(5u, signal.DisplayCounter());
}

TEST(SignalTexts, NegativeSignedValueInEveryMode)
{
    CZelSignal signal(1);
    signal.SetSigned(1);
    const uint8_t data[8] = {0xFE, 0xFF};
    signal.Decode(data, 0);
    // Raw bytes FE FF read as -2; the scaled view with one decimal shows "-2.0", hex shows the
    // 32-bit two's complement, and the byte view shows each byte unsigned.
    EXPECT_EQ("-2.0", signal.CurrentText({0, 1}));
    EXPECT_EQ("-2", signal.CurrentText({1, 0}));
    EXPECT_EQ("0xFFFFFFFE", signal.CurrentText({2, 0}));
    EXPECT_EQ("H 254-255 L", signal.CurrentText({3, 0}));
}

TEST(SignalTexts, SwitchedOffShowsDashes)
{
    CZelSignal signal(1);
    signal.SetOn(0);
    // A switched-off signal shows two dashes everywhere, even for the counter, unlike the single
    // dash of a signal that received nothing.
    EXPECT_EQ("--", signal.CurrentText({}));
    EXPECT_EQ("--", signal.CountText());
    EXPECT_EQ("--", signal.MinText({}));
    EXPECT_EQ("--", signal.MaxText({}));
}

// A value that was never measured must not look like one (0.00, or -10.00 on a -10..10 range).
TEST(SignalTexts, NothingReceivedShowsADash)
{
    const SignalView scaled{0, 2};
    const struct {
        const char* what;
        void (*step)(CZelSignal&);
        const char* current;
        const char* minMax;
        const char* count;
    } steps[] = {
        {"new", [](CZelSignal&) {}, "-", "-", "0"},
        {"first frame", [](CZelSignal& s) { const uint8_t d[8] = {4}; s.Decode(d, 0); }, "-6.00", "-6.00", "0"},
        {"Reset Min/Max", [](CZelSignal& s) { s.ResetMinMax(); }, "-6.00", "-", "0"},
        {"next frame", [](CZelSignal& s) { const uint8_t d[8] = {6}; s.Decode(d, 0); }, "-4.00", "-4.00", "0"},
        {"forgotten", [](CZelSignal& s) { s.ForgetReceived(); }, "-", "-", "0"},
    };
    CZelSignal signal(1);
    signal.SetScaleMode(2);
    signal.SetFrom(-10);
    // Range 16 over 16 bits gives factor (6 - -10) / 16 = 1, so scaled values are raw - 10.
    signal.SetTo(6); // factor 1
    for (const auto& c : steps) {
        c.step(signal);
        EXPECT_EQ(c.current, signal.CurrentText(scaled)) << c.what;
        EXPECT_EQ(c.minMax, signal.MinText(scaled)) << c.what;
        EXPECT_EQ(c.minMax, signal.MaxText(scaled)) << c.what;
        EXPECT_EQ(c.count, signal.CountText()) << c.what;
    }
}

TEST(SignalSetters, CanOffsetTextAndDerivedIndexes)
{
    const struct {
        const char* text;
        uint16_t offset;
    } cases[] = {{"70", 63}, {"", 0}, {"17", 17}, {"-4", 0}, {"abc", 0}, {"--5", 0}};
    for (const auto& c : cases) {
        CZelSignal signal(1);
        signal.SetCanOffsetText(c.text);
        EXPECT_EQ(c.offset, signal.CanOffset()) << c.text;
        // Byte and bit index are derived from the offset, e.g. 17 gives byte 2, bit 1, and 63
        // gives byte 7, bit 7.
        EXPECT_EQ(c.offset / 8, signal.ByteIndex());
        EXPECT_EQ(c.offset % 8, signal.BitIndex());
    }
}

// The name is cut to its first 20 characters before trimming. The unit loses surrounding spaces,
// and any non-zero On is stored as 1. These three setters leave the modified flag alone, whereas
// SetSlot sets it.
TEST(SignalSetters, TextsAreCutAndTrimmedWithoutSettingModified)
{
    CZelSignal signal(1);
    signal.ClearModified();
    signal.SetName("Temperatur Zylinderkopf  ");
    signal.SetUnit(" °C ");
    signal.SetOn(5);
    EXPECT_EQ("Temperatur Zylinderk", signal.Name());
    EXPECT_EQ("°C", signal.Unit());
    EXPECT_EQ(1, signal.On());
    EXPECT_FALSE(signal.IsModified());
    signal.SetSlot(2);
    EXPECT_TRUE(signal.IsModified());
}

TEST(SignalLines, WrittenInTheFileFormat)
{
    CZelSignal signal(3);
    signal.SetName("Temp");
    signal.SetUnit("degC");
    signal.SetTo(10);
    signal.SetScaleMode(1);
    signal.SetSlot(3);
    signal.SetComment("front");
    signal.SetCanId(256);
    signal.SetCanOffset(16);
    // The signal line is name, unit, from, to, scale mode, bit length, slot and signed, with the
    // default length 16. The user line is on, comment, CAN identifier and offset.
    EXPECT_EQ("Temp, degC, 0.000000, 10.000000, 1, 16, 3, 0", signal.SignalLine());
    EXPECT_EQ("1, front, 256, 16", signal.UserLine());
}

TEST(SignalLines, ReadBackTheSameRecord)
{
    CZelSignal signal(1);
    signal.SetName("Druck");
    signal.SetFrom(-1.5);
    signal.SetTo(250.25);
    signal.SetScaleMode(2);
    signal.SetDataLength(8);
    signal.SetSigned(1);
    signal.SetSlot(7);
    signal.SetOn(0);
    signal.SetCanId(1234);
    signal.SetCanOffset(40);
    CZelSignal copy(1);
    // A full round trip through both line formats must reproduce the whole record, including the
    // fields left empty.
    ASSERT_EQ(1, copy.ReadSignalLine(signal.SignalLine()));
    ASSERT_EQ(1, copy.ReadUserLine(signal.UserLine()));
    EXPECT_EQ(signal.Record(), copy.Record()); // empty Unit and Comment survive
}

TEST(SignalLines, SevenTokenLinesReadAsUnsigned)
{
    CZelSignal signal(1);
    signal.SetSigned(1);
    // A signal line without the eighth token still reads successfully and resets Signed to 0
    // rather than keeping the earlier 1.
    ASSERT_EQ(1, signal.ReadSignalLine("A, V, 0.000000, 5.000000, 1, 16, 2"));
    EXPECT_EQ(0, signal.Signed());
    EXPECT_EQ(2, signal.Slot());
}

TEST(SignalLines, MissingFieldsGiveTheirPositionCode)
{
    const struct {
        const char* line;
        int result;
    } signalLines[] = {
        {"", 0},         {"N", -6},          {"N, U", -7},           {"N, U, 1", -8},
        {"N, U, 1, 2", -9}, {"N, U, 1, 2, 1", -10}, {"N, U, 1, 2, 1, 16", -11},
        {",", -7}, // empty fields keep their places
        {", U, 0.0, 1.0, 1, 16, 3", 1},
        {"\x01\xff,,,,\x80", -10},
    };
    for (const auto& c : signalLines) {
        CZelSignal signal(1);
        EXPECT_EQ(c.result, signal.ReadSignalLine(c.line)) << c.line;
    }
    const struct {
        const char* line;
        int result;
    } userLines[] = {{"", 0}, {",,", -7}, {"1", -5}, {"1, c", -6}, {"1, c, 5", -7}, {"1, , 5, 9", 1}};
    for (const auto& c : userLines) {
        CZelSignal signal(1);
        EXPECT_EQ(c.result, signal.ReadUserLine(c.line)) << c.line;
    }
}

TEST(SignalList, RelinkRegistersSwitchedOnSignalsOnly)
{
    CModelTestEnvironment environment;
    CZelDevice device(1, CZelDevice::kModelKind); // no task list to refuse the crowd
    for (int i = 0; i < 9; ++i)
        AddSignal(device, 0x200, 0);
    AddSignal(device, 0x300, 0).SetOn(0);
    // Neither identifier 2048 nor identifier 0 gets a table entry, as the counts below show.
    AddSignal(device, 2048, 0);
    AddSignal(device, 0, 0);
    device.Recalculate();
    const CZelCanIdTable& table = device.CanIdTable();
    EXPECT_EQ(8, table.Count(0x200)); // the ninth is refused
    // Signals are numbered from 1 and table slots from 0, so the eighth signal sits in slot 7.
    EXPECT_EQ(device.Signals().GetAt(8), table.At(0x200, 7));
    EXPECT_EQ(0, table.Count(0x300));
    EXPECT_EQ(0, table.Count(0));
    // Changing the identifier relinks at once: signal 1 moves to 0x300 and 0x200 still holds
    // eight, the refused ninth signal taking the freed place.
    device.Signals().GetAt(1)->SetCanId(0x300);
    EXPECT_EQ(8, table.Count(0x200));
    EXPECT_EQ(1, table.Count(0x300));
}

TEST(SignalList, ChecksumsCountChangedSignals)
{
    CZelSignals signals;
    signals.Add();
    signals.Add();
    // StoreChecksum takes the current state as the baseline; Changed counts signals that differ
    // from it, and a signal added later counts as changed.
    signals.StoreChecksum();
    EXPECT_EQ(0u, signals.Changed());
    signals.GetAt(1)->SetName("a");
    signals.GetAt(2)->SetComment("b");
    EXPECT_EQ(2u, signals.Changed());
    signals.StoreChecksum();
    signals.Add();
    EXPECT_EQ(1u, signals.Changed());
}

TEST(SignalList, CopyFromRenumbersAndCopiesRecords)
{
    CZelSignals source;
    source.Add();
    source.Add();
    source.GetAt(2)->SetName("second");
    CZelSignals copy;
    copy.Add();
    // CopyFrom replaces the existing signal rather than appending, and renumbers the copies from
    // 1.
    copy.CopyFrom(source);
    ASSERT_EQ(2u, copy.Count());
    EXPECT_EQ(2u, copy.GetAt(2)->Number());
    EXPECT_EQ(source.GetAt(2)->Record(), copy.GetAt(2)->Record());
    // Copying a list onto itself must leave its two signals in place.
    copy.CopyFrom(copy);
    EXPECT_EQ(2u, copy.Count());
}

// Builds a frame for the given identifier whose 16-bit value lies big-endian in bytes 2 and 3,
// matching a Motorola signal at offset 16.
CanRxFrame Frame16(uint32_t canId, uint16_t value, uint32_t timeMs = 0)
{
    return {static_cast<int32_t>(canId), {0, 0, static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)}, 8, 0,
            timeMs};
}

// A clock that moves on by a millisecond each time it is asked: decoding takes time.
class CBusyClock : public CFakeClock {
public:
    // Advancing before reading makes every clock query cost a millisecond, so a time budget runs
    // out after a bounded number of frames.
    uint32_t Milliseconds() override
    {
        Advance(1);
        return CFakeClock::Milliseconds();
    }
};

// Counts what reaches a live sink.
class CCountingSink : public ILiveFrameSink {
public:
    // Adds the number of signal values of each decoded frame, so one frame carrying two signals
    // adds 2.
    void OnFrame(double, std::span<const LiveValue> values) override { decoded += values.size(); }
    void OnRawFrame(double, const CanRxFrame&) override { ++raw; }

    std::size_t decoded = 0;
    std::size_t raw = 0;
};

TEST(DeviceReceive, DecodesEveryWaitingFrameAndLeavesTheQueueToTheDriver)
{
    CModelTestEnvironment environment;
    CZelDevice device(1, CZelDevice::kUserKind);
    CZelSignal& signal = AddSignal(device, 0x120, 16);
    device.SetByteOrder(1);
    CFakeChannel channel;
    // Without a channel Receive returns -1.
    EXPECT_EQ(-1, device.Receive());
    device.SetChannel(&channel);
    for (uint16_t i = 0; i < 500; ++i)
        channel.queue.push_back(Frame16(0x120, static_cast<uint16_t>(0x1200 + i)));
    // A frame with identifier -1 goes first. It carries no signal and still counts as decoded and
    // reaches the raw sink.
    channel.queue.insert(channel.queue.begin(), {-1, {}, 8, 0, 0});
    CCountingSink sink;
    device.SetLiveSink(&sink);
    EXPECT_EQ(1, device.Receive());
    EXPECT_EQ(0x1200u + 499u, signal.RawUnsigned());
    EXPECT_EQ(499u, signal.FrameCounter()) << "the first frame starts the count at 0";
    // 500 signal frames plus the -1 frame make 501 decoded frames.
    EXPECT_EQ(501u, device.DecodedFrames());
    EXPECT_EQ(0u, device.DroppedFrames());
    EXPECT_EQ(500u, sink.decoded);
    EXPECT_EQ(501u, sink.raw) << "raw frames include those that carry no signal";
    EXPECT_EQ(0, channel.flushes) << "nothing waiting is thrown away";
}

// The module sends a peak between two ticks: Max shows it, Min the low point.
TEST(DeviceReceive, APeakBetweenTwoTicksShowsInMinAndMax)
{
    CModelTestEnvironment environment;
    CZelDevice device(1, CZelDevice::kUserKind);
    CZelSignal& signal = AddSignal(device, 0x120, 16);
    device.SetByteOrder(1);
    CFakeChannel channel;
    device.SetChannel(&channel);
    const SignalView raw{1, 0};
    for (uint16_t value : {100, 100, 100})
        channel.queue.push_back(Frame16(0x120, value));
    ASSERT_EQ(1, device.Receive());
    for (int i = 0; i < 157; ++i)
        channel.queue.push_back(Frame16(0x120, i == 80 ? 900 : i == 120 ? 7 : 100));
    ASSERT_EQ(1, device.Receive());
    EXPECT_EQ("900", signal.MaxText(raw));
    EXPECT_EQ("7", signal.MinText(raw));
    // 3 + 157 frames with the first counted as 0 gives 159.
    EXPECT_EQ(159u, signal.FrameCounter());
}

// A flood beyond the time budget: the call ends, and every frame is either decoded or counted
// as dropped; the frames left behind never reach a signal or a sink.
TEST(DeviceReceive, AFloodBeyondTheBudgetEndsTheCallAndCountsTheRestAsDropped)
{
    CModelTestEnvironment environment;
    CBusyClock clock;
    // Installing the busy clock makes the live budget end the call long before all 3000 frames are
    // decoded.
    Platform().clock = &clock;
    CZelDevice device(1, CZelDevice::kUserKind);
    CZelSignal& signal = AddSignal(device, 0x120, 16);
    device.SetByteOrder(1);
    CFakeChannel channel;
    device.SetChannel(&channel);
    CCountingSink sink;
    device.SetLiveSink(&sink);
    constexpr uint64_t kSent = 3000;
    for (uint64_t i = 0; i < kSent; ++i)
        channel.queue.push_back(Frame16(0x120, static_cast<uint16_t>(i)));
    ASSERT_EQ(1, device.Receive(CZelDevice::kLiveBudgetMs));
    const uint64_t decoded = device.DecodedFrames();
    EXPECT_GT(decoded, 0u);
    EXPECT_LT(decoded, kSent);
    EXPECT_EQ(device.DroppedFrames(), kSent - decoded);
    // The counter is one below the decoded count because the first frame starts it at 0, and every
    // frame carries this one signal.
    EXPECT_EQ(signal.FrameCounter() + 1u, decoded);
    EXPECT_EQ(sink.decoded, decoded);
    // Frames left when the budget ran out are removed from the queue and counted as dropped rather
    // than decoded later.
    EXPECT_TRUE(channel.queue.empty()) << "the next tick starts with fresh frames";

    // Frames the driver lost on a full queue count as dropped too.
    channel.LoseFrames(5);
    channel.queue.push_back(Frame16(0x120, 1));
    ASSERT_EQ(1, device.Receive(CZelDevice::kLiveBudgetMs));
    EXPECT_EQ(device.DroppedFrames(), kSent - decoded + 5);
    EXPECT_EQ(device.DecodedFrames(), decoded + 1);
}

} // namespace
