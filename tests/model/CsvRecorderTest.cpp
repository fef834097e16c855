/*
 * Tests CCsvRecorder, which writes chosen decoded signals to a CSV file. The file has a header of
 * column headings, then one row per frame that carries at least one recorded signal, timed from
 * the first row. Results are checked as raw text and as Python's csv module reads them through
 * RunPython. Later tests cover flushing within one second of frame time, and open or write errors
 * that close the recorder and keep the system's reason. Two forked children hit a file-size limit
 * or are killed, and the file left must still hold whole rows.
 */
#include "CsvRecorder.h"
#include "ModelTestSupport.h"
#include "PythonCanReader.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <sstream>
#include <thread>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::vector<CCsvRecorder::Column> TwoColumns()
{
    // Columns for signals 1 and 3; the second heading's comma and quotes force CSV quoting in the
    // header.
    return {{1, CCsvRecorder::Heading("U1", "V")}, {3, CCsvRecorder::Heading("Temp, \"inner\"", "°C")}};
}

void Frame(CCsvRecorder& recorder, double seconds, std::vector<LiveValue> values)
{
    recorder.OnFrame(seconds, values);
}

// What Python's csv module reads from the file: one line per row, cells joined by '|'.
std::string ReadWithPython(const std::string& path)
{
    return RunPython("import csv,sys\n"
                     "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                     "    for row in csv.reader(f): print('|'.join(row))",
                     path);
}

// Every line of a recording complete: ends with a line break and has the header's cell count.
void ExpectWholeRows(const std::string& text, std::size_t cells)
{
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    std::istringstream lines(text);
    std::string line;
    // The header is skipped because its quoted heading holds a comma; the rows hold plain numbers,
    // so commas + 1 equals the cell count.
    std::getline(lines, line);
    while (std::getline(lines, line))
        ASSERT_EQ(static_cast<std::size_t>(std::count(line.begin(), line.end(), ',')), cells - 1) << line;
}

TEST(CsvRecorder, WritesHeaderAndOneRowPerFrameThatCarriesARecordedSignal)
{
    CModelTestEnvironment environment;
    const std::string path = environment.PathOf("rec.csv");
    CCsvRecorder recorder;
    ASSERT_EQ(recorder.Open(path, TwoColumns()), 1) << recorder.Text();
    // 12.5 s becomes time 0. Signal 2 has no column, so the frame at 12.75 writes no row. A value
    // not in a frame leaves its cell empty.
    Frame(recorder, 12.5, {{1, 0.25}, {2, 7.0}});
    Frame(recorder, 12.75, {{2, 8.0}});
    Frame(recorder, 13.0, {{3, -1.5e-7}});
    Frame(recorder, 14.125, {{3, 100.0}, {1, 3.0}});
    EXPECT_EQ(recorder.Rows(), 3u);
    EXPECT_EQ(recorder.Close(), 1);
    EXPECT_EQ(CModelTestEnvironment::ReadFile(path), "Time [s],U1 [V],\"Temp, \"\"inner\"\" [°C]\"\n"
                                                     "0.000000,0.25,\n"
                                                     "0.500000,,-1.5e-07\n"
                                                     "1.625000,3,100\n");
    EXPECT_EQ(ReadWithPython(path), "Time [s]|U1 [V]|Temp, \"inner\" [°C]\n"
                                    "0.000000|0.25|\n"
                                    "0.500000||-1.5e-07\n"
                                    "1.625000|3|100\n");
}

TEST(CsvRecorder, RowsReachTheFileAtLeastOnceASecondOfFrames)
{
    CModelTestEnvironment environment;
    const std::string path = environment.PathOf("rec.csv");
    CCsvRecorder recorder;
    ASSERT_EQ(recorder.Open(path, TwoColumns()), 1);
    // Frames run from 0.00 s to 1.00 s. The file is read while still open, so the row at one
    // second of frame time must already be written.
    for (int i = 0; i <= 100; ++i)
        Frame(recorder, i * 0.01, {{1, static_cast<double>(i)}});
    const std::string written = CModelTestEnvironment::ReadFile(path);
    EXPECT_NE(written.find("\n1.000000,100,\n"), std::string::npos) << written;
    ExpectWholeRows(written, 3);
}

TEST(CsvRecorder, AFileThatCannotBeCreatedOrFillsUpStopsTheRecordingWithItsReason)
{
    CModelTestEnvironment environment;
    CCsvRecorder recorder;
    EXPECT_EQ(recorder.Open(environment.PathOf("missing/rec.csv"), TwoColumns()), -1);
    EXPECT_NE(recorder.Text().find("No such file or directory"), std::string::npos) << recorder.Text();
    // /dev/full fails already at Open, because the header is written there.
    EXPECT_EQ(recorder.Open("/dev/full", TwoColumns()), -1);
    EXPECT_NE(recorder.Text().find("No space left on device"), std::string::npos) << recorder.Text();
    EXPECT_FALSE(recorder.IsOpen());
    // A frame after the failure writes nothing, and Flush on a closed recorder returns 0.
    Frame(recorder, 1.0, {{1, 1.0}});
    EXPECT_EQ(recorder.Flush(), 0);
}

// The disk fills in the middle of a row: the rows before it stay, whole.
TEST(CsvRecorder, AFullDiskKeepsEveryWholeRowWritten)
{
    CModelTestEnvironment environment;
    const std::string path = environment.PathOf("rec.csv");
    // Forked so the size limit and the ignored signal apply only to the child.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // With SIGXFSZ ignored, a write beyond the limit fails with "File too large" instead of
        // ending the process.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{1000, 1000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        CCsvRecorder recorder;
        recorder.Open(path, TwoColumns());
        int flushed = 1;
        // Flushing after every frame makes the failure show up in a return value.
        for (int i = 0; i < 200 && flushed == 1; ++i) {
            Frame(recorder, i * 0.01, {{1, i * 1.25}, {3, 1.0 / 3.0}});
            flushed = recorder.Flush();
        }
        // The child reports through its exit code: 0 only if the failure was returned, closed the
        // recorder and was named; _exit skips the test framework's exit handlers.
        const bool reported = recorder.Text().find("File too large") != std::string::npos;
        ::_exit(flushed == -1 && !recorder.IsOpen() && reported ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the recorder went on or did not say why";
    const std::string kept = CModelTestEnvironment::ReadFile(path);
    // More than 900 bytes shows rows went on nearly to the limit; at most 1000 bytes of whole rows
    // shows that the row that did not fit was left out.
    EXPECT_GT(kept.size(), 900u);
    EXPECT_LE(kept.size(), 1000u);
    ExpectWholeRows(kept, 3);
}

// A recording process killed at any moment leaves a file that reads up to its last line.
TEST(CsvRecorder, ARecordingCutOffByAKillIsValidUpToItsLastLine)
{
    CModelTestEnvironment environment;
    const std::string path = environment.PathOf("rec.csv");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        CCsvRecorder recorder;
        recorder.Open(path, TwoColumns());
        // The child writes rows until it is killed.
        for (int i = 0;; ++i)
            Frame(recorder, i * 0.001, {{1, i * 0.5}, {3, -1.0 * i}});
    }
    // Waits at most 500 × 10 ms for the file to pass 200000 bytes.
    for (int wait = 0; wait < 500 && CModelTestEnvironment::ReadFile(path).size() < 200000; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    const std::string kept = CModelTestEnvironment::ReadFile(path);
    ASSERT_GT(kept.size(), 200000u);
    // The kernel stops a write between two pages when the process is killed, so the kill may
    // cut the row being written; every row before it is whole.
    const std::size_t wholeRows = kept.rfind('\n') + 1;
    ExpectWholeRows(kept.substr(0, wholeRows), 3);
    const std::string cutRow = kept.substr(wholeRows);
    // A cut row holds at most the two commas of a whole row.
    EXPECT_LE(std::count(cutRow.begin(), cutRow.end(), ','), 2) << cutRow;
    const std::string read = ReadWithPython(path);
    // Python's csv reader counts a cut final row as one more row.
    EXPECT_EQ(std::count(read.begin(), read.end(), '\n'),
              std::count(kept.begin(), kept.end(), '\n') + (cutRow.empty() ? 0 : 1));
}

} // namespace
