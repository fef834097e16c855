/*
 * Tests CCanutilsRecorder, which writes received CAN frames as a candump log: one line per raw
 * frame, holding the frame's own timestamp, the channel and id#data. Decoded values passed to
 * OnFrame add no line. The first test reads the log back with python-can's CanutilsLogReader
 * through RunPython and compares what it sees. The second shows that open and write errors return
 * -1, put the system's reason in Text() and close the recorder.
 */
#include "CanutilsRecorder.h"
#include "ModelTestSupport.h"
#include "PythonCanReader.h"

#include <gtest/gtest.h>

namespace {

constexpr uint64_t kSecond = 1000000000;
// 2023-11-14 22:13:20 UTC in nanoseconds.
constexpr uint64_t kEpoch = 1700000000 * kSecond;

// dlc is the byte count of data, time is nanoseconds since the Unix epoch, and kind goes into
// flags.
CanRxFrame Frame(int32_t id, std::vector<uint8_t> data, uint64_t time = kEpoch, uint32_t kind = 0)
{
    CanRxFrame frame;
    frame.id = id;
    frame.dlc = static_cast<uint32_t>(data.size());
    frame.flags = kind;
    frame.time = time;
    std::copy(data.begin(), data.end(), frame.data);
    return frame;
}

// The frame's own stamp to the microsecond (cut, as the kernel cuts it for candump), whatever the
// frame clock says; digits and markers by the frame's kind.
TEST(CanutilsRecorder, WritesEveryFrameAsCandumpDoesAndPythonCanReadsItBack)
{
    CModelTestEnvironment environment;
    const std::string path = environment.PathOf("frames.log");
    CCanutilsRecorder recorder;
    ASSERT_EQ(recorder.Open(path, "Kvaser Leaf 1"), 1) << recorder.Text();
    // Blanks in the channel name become underscores. 1999 ns past the half second gives .500001,
    // so the stamp is cut, not rounded. Standard ids take three hex digits and extended ids eight.
    // A remote frame writes R and its length. The error frame's id 0x80 is written as 20000080.
    const struct {
        CanRxFrame frame;
        const char* line;
        const char* python;
    } cases[] = {
        {Frame(0x64, {1, 2, 3, 4, 5, 6, 7, 8}, kEpoch + kSecond / 2), "(1700000000.500000) Kvaser_Leaf_1 064#0102030405060708",
         "1700000000.500000 Kvaser_Leaf_1 64 0102030405060708 -"},
        {Frame(0x7FF, {0xAB}, kEpoch + kSecond / 2 + 1999), "(1700000000.500001) Kvaser_Leaf_1 7FF#AB",
         "1700000000.500001 Kvaser_Leaf_1 7FF ab -"},
        {Frame(0x12345, {}, kEpoch + 1750000000, kCanFrameExtended), "(1700000001.750000) Kvaser_Leaf_1 00012345#",
         "1700000001.750000 Kvaser_Leaf_1 12345  X"},
        {Frame(0x64, {1}, kEpoch + 2 * kSecond, kCanFrameExtended), "(1700000002.000000) Kvaser_Leaf_1 00000064#01",
         "1700000002.000000 Kvaser_Leaf_1 64 01 X"},
        {Frame(0x100, {0, 0, 0, 0}, kEpoch + 3 * kSecond, kCanFrameRemote), "(1700000003.000000) Kvaser_Leaf_1 100#R4",
         "1700000003.000000 Kvaser_Leaf_1 100  R"},
        {Frame(0x80, {0, 0, 0, 0, 0, 0, 0, 0}, kEpoch + 4 * kSecond, kCanFrameError),
         "(1700000004.000000) Kvaser_Leaf_1 20000080#0000000000000000",
         // python-can takes a bus error only as "an error frame", without channel or details.
         "1700000004.000000 None 0  E"},
    };
    std::string lines;
    std::string python;
    for (const auto& each : cases) {
        // The seconds of the frame clock play no part in the stamp.
        recorder.OnRawFrame(12.0, each.frame);
        lines += std::string(each.line) + "\n";
        python += std::string(each.python) + "\n";
    }
    // A decoded frame writes nothing, so Frames() counts only the six raw frames.
    recorder.OnFrame(14.5, std::vector<LiveValue>{{1, 2.0}});
    EXPECT_EQ(recorder.Frames(), std::size(cases));
    ASSERT_EQ(recorder.Close(), 1);
    EXPECT_EQ(CModelTestEnvironment::ReadFile(path), lines);
    // The script's last column is one letter per frame type (E, R, X or -), so the types are
    // compared too.
    EXPECT_EQ(RunPython("import can,sys\n"
                        "for m in can.CanutilsLogReader(sys.argv[1]):\n"
                        "    kind = 'E' if m.is_error_frame else 'R' if m.is_remote_frame else 'X' if m.is_extended_id else '-'\n"
                        "    print('%.6f %s %X %s %s' % (m.timestamp, m.channel, m.arbitration_id, m.data.hex(), kind))",
                        path),
              python);
}

TEST(CanutilsRecorder, AFileThatCannotBeWrittenStopsTheRecordingWithItsReason)
{
    CModelTestEnvironment environment;
    CCanutilsRecorder recorder;
    // A missing folder fails at Open with the system's message.
    EXPECT_EQ(recorder.Open(environment.PathOf("missing/frames.log"), "can0"), -1);
    EXPECT_NE(recorder.Text().find("No such file or directory"), std::string::npos) << recorder.Text();
    ASSERT_EQ(recorder.Open("/dev/full", "can0"), 1) << "an empty log is written at the first flush";
    recorder.OnRawFrame(1.0, Frame(0x64, {1}));
    // Writing /dev/full fails only when the buffered line is flushed; the recorder then closes
    // itself.
    EXPECT_EQ(recorder.Flush(), -1);
    EXPECT_NE(recorder.Text().find("No space left on device"), std::string::npos) << recorder.Text();
    EXPECT_FALSE(recorder.IsOpen());
}

} // namespace
