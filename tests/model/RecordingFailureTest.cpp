// Recordings that hit a file-size limit while frames arrive: the failure is told at the next Flush
// with the lines the file really keeps.
#include "CanutilsRecorder.h"
#include "CsvRecorder.h"
#include "ModelTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sstream>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// What a recording did in a child process whose files may grow to the limit only.
struct LimitedRun {
    int flushed = 0;      // the first Flush after the frames
    int flushedAgain = 0; // the next one
    uint64_t lines = 0;   // Lines() then
    std::string text;
};

// Runs record in a forked child whose soft and hard file-size limits are both bytes. The child
// sends three numbers, a newline and the text back through the pipe. The parent reads until end of
// file, reaps the child and parses the report. A failed pipe returns a default LimitedRun.
LimitedRun InChildWithFileLimit(rlim_t bytes, const std::function<LimitedRun()>& record)
{
    int ends[2];
    if (::pipe(ends) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ends[0]);
        // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of killing the
        // child.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, bytes};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const LimitedRun run = record();
        std::ostringstream report;
        report << run.flushed << ' ' << run.flushedAgain << ' ' << run.lines << '\n' << run.text;
        const std::string text = report.str();
        // _exit skips the exit handlers and stream flushing that the child copied from the test
        // process.
        [[maybe_unused]] const ssize_t wrote = ::write(ends[1], text.data(), text.size());
        ::_exit(0);
    }
    ::close(ends[1]);
    std::string text;
    char buffer[512];
    for (ssize_t got; (got = ::read(ends[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(got));
    ::close(ends[0]);
    ::waitpid(child, nullptr, 0);
    std::istringstream report(text);
    LimitedRun run;
    report >> run.flushed >> run.flushedAgain >> run.lines;
    // ignore skips the newline after the numbers. Reading up to '\0' then takes the rest of the
    // text, even across several lines.
    report.ignore();
    std::getline(report, run.text, '\0');
    return run;
}

TEST(RecordingFailure, AFileSizeLimitHitWhileFramesArriveIsToldWithTheLinesTheFileKeeps)
{
    CModelTestEnvironment environment;
    constexpr int kFrames = 1000;
    // Flush is called twice to see the failure reported only once. The line count comes from the
    // caller because each recorder counts in its own unit, Rows or Frames.
    const auto finish = [](CLineRecorder& recorder, uint64_t lines) {
        LimitedRun run;
        run.flushed = recorder.Flush();
        run.flushedAgain = recorder.Flush();
        run.lines = lines;
        run.text = recorder.Text();
        return run;
    };
    struct Case {
        const char* unit;
        const char* file;
        std::size_t headerLines;
        std::function<LimitedRun(const std::string& path)> record;
    };
    const Case recordings[] = {
        {"rows", "rec.csv", 1,
         [&](const std::string& path) {
             CCsvRecorder recorder;
             recorder.Open(path, {{1, CCsvRecorder::Heading("U1", "V")}});
             for (int n = 0; n < kFrames; ++n)
                 recorder.OnFrame(n * 0.01, std::vector<LiveValue>{{1, n * 1.25}});
             return finish(recorder, recorder.Rows());
         }},
        {"frames", "frames.log", 0,
         [&](const std::string& path) {
             CCanutilsRecorder recorder;
             recorder.Open(path, "can0");
             CanRxFrame frame;
             frame.id = 0x64;
             frame.dlc = 8;
             for (int n = 0; n < kFrames; ++n)
                 recorder.OnRawFrame(n * 0.01, frame);
             return finish(recorder, recorder.Frames());
         }},
    };
    for (const Case& c : recordings) {
        SCOPED_TRACE(c.file);
        const std::string path = environment.PathOf(c.file);
        // The test expects 4096 bytes to hold more than ten but fewer than 1000 lines of either
        // format, so the limit is hit while frames are still arriving.
        const LimitedRun run = InChildWithFileLimit(4096, [&] { return c.record(path); });
        const std::string kept = CModelTestEnvironment::ReadFile(path);
        ASSERT_FALSE(kept.empty());
        EXPECT_EQ(kept.back(), '\n') << "the file ends with a whole line";
        // Header lines are left out of the count: the CSV file has one, the canutils log none.
        const auto keptLines = static_cast<uint64_t>(std::count(kept.begin(), kept.end(), '\n')) - c.headerLines;
        EXPECT_GT(keptLines, 10u);
        EXPECT_LT(keptLines, static_cast<uint64_t>(kFrames));
        EXPECT_EQ(run.flushed, -1) << "the failure inside a frame is told at the next Flush";
        EXPECT_EQ(run.flushedAgain, 0) << "and only once";
        EXPECT_EQ(run.lines, keptLines);
        EXPECT_NE(run.text.find("File too large"), std::string::npos) << run.text;
        const std::string stopped = "stopped after " + std::to_string(keptLines) + " " + c.unit;
        EXPECT_NE(run.text.find(stopped), std::string::npos) << run.text;
    }
}

} // namespace
