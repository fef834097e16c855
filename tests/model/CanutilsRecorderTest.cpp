#include "CanutilsRecorder.h"
#include "ModelTestSupport.h"
#include "PythonCanReader.h"

#include <gtest/gtest.h>

namespace {

CanRxFrame Frame(int32_t id, std::vector<uint8_t> data)
{
    CanRxFrame frame;
    frame.id = id;
    frame.dlc = static_cast<uint32_t>(data.size());
    std::copy(data.begin(), data.end(), frame.data);
    return frame;
}

TEST(CanutilsRecorder, WritesEveryFrameAsCandumpDoesAndPythonCanReadsItBack)
{
    CModelTestEnvironment environment;
    const std::string path = environment.PathOf("frames.log");
    CCanutilsRecorder recorder;
    ASSERT_EQ(recorder.Open(path, "Kvaser Leaf 1", 1700000000.5), 1) << recorder.Text();
    recorder.OnRawFrame(12.0, Frame(0x64, {1, 2, 3, 4, 5, 6, 7, 8}));
    recorder.OnRawFrame(12.000001, Frame(0x7FF, {0xAB}));
    recorder.OnRawFrame(13.25, Frame(0x12345, {}));
    recorder.OnRawFrame(14.5, Frame(0x100, {0, 0xFF, 0x10}));
    recorder.OnFrame(14.5, std::vector<LiveValue>{{1, 2.0}});
    EXPECT_EQ(recorder.Frames(), 4u);
    ASSERT_EQ(recorder.Close(), 1);
    EXPECT_EQ(CModelTestEnvironment::ReadFile(path), "(1700000000.500000) Kvaser_Leaf_1 064#0102030405060708\n"
                                                     "(1700000000.500001) Kvaser_Leaf_1 7FF#AB\n"
                                                     "(1700000001.750000) Kvaser_Leaf_1 00012345#\n"
                                                     "(1700000003.000000) Kvaser_Leaf_1 100#00FF10\n");
    EXPECT_EQ(ReadWithPythonCan(path), "1700000000.500000 Kvaser_Leaf_1 64 0102030405060708\n"
                                       "1700000000.500001 Kvaser_Leaf_1 7FF ab\n"
                                       "1700000001.750000 Kvaser_Leaf_1 12345 \n"
                                       "1700000003.000000 Kvaser_Leaf_1 100 00ff10\n");
}

TEST(CanutilsRecorder, AFileThatCannotBeWrittenStopsTheRecordingWithItsReason)
{
    CModelTestEnvironment environment;
    CCanutilsRecorder recorder;
    EXPECT_EQ(recorder.Open(environment.PathOf("missing/frames.log"), "can0", 0.0), -1);
    EXPECT_NE(recorder.Text().find("No such file or directory"), std::string::npos) << recorder.Text();
    ASSERT_EQ(recorder.Open("/dev/full", "can0", 0.0), 1) << "an empty log is written at the first flush";
    recorder.OnRawFrame(1.0, Frame(0x64, {1}));
    EXPECT_EQ(recorder.Flush(), -1);
    EXPECT_NE(recorder.Text().find("No space left on device"), std::string::npos) << recorder.Text();
    EXPECT_FALSE(recorder.IsOpen());
}

} // namespace
