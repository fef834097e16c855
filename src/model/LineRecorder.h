#pragma once

#include "ErrorText.h"
#include "LiveSamples.h"

#include <cstdint>
#include <string>

// The file side of a live recording: lines gather in memory and reach the file only whole, so a
// file cut off by a crash or a full disk is valid up to its last line. Lines are handed to the
// file at the latest after kFlushSeconds of frame time or kFlushBytes, and whenever Flush is
// called (the owner does so at least once a second). A write that fails while frames arrive stops
// the recording there; the owner learns of it from the next Flush or Close.
class CLineRecorder : public ILiveFrameSink, public CErrorText {
public:
    static constexpr double kFlushSeconds = 1.0;
    static constexpr std::size_t kFlushBytes = 64 * 1024;

    ~CLineRecorder() override;
    CLineRecorder(const CLineRecorder&) = delete;
    CLineRecorder& operator=(const CLineRecorder&) = delete;

    // Writes the lines gathered so far: 1, 0 when not recording, -1 when the file refused them,
    // now or since the last Flush or Close (a failure is answered once); then the recording has
    // stopped, the file keeps every whole line written and the text says why and how many.
    int Flush();
    // Flushes and closes: the result of the last flush.
    int Close();

    bool IsOpen() const { return m_file >= 0; }
    // The recording stopped on a failure that no Flush or Close has answered yet.
    bool FailureUntold() const { return m_failureUntold; }
    const std::string& Path() const { return m_path; }
    // The lines after the header recorded so far: in the file or on their way to it; after a
    // failure, those the file keeps.
    uint64_t Lines() const { return m_lines + m_pendingLines; }

protected:
    // unit: what a line holds, for the text of a failure ("rows", "frames").
    explicit CLineRecorder(const char* unit) : m_unit(unit) {}

    // Creates the file and writes the header lines (may be empty): 1, or -1 with the reason in the text.
    int Create(const std::string& path, std::string header);
    // Seconds since the first frame of the recording; the first call starts the count.
    double SinceStart(double seconds);
    // Where the next whole lines go.
    std::string& Pending() { return m_pending; }
    // After the count of whole lines was added at the frame time: hands them to the file when due.
    void Added(double seconds, uint64_t lines);

private:
    int Write();
    int Fail(const std::string& what, int error);

    int m_file = -1;
    std::string m_path;
    std::string m_pending; // whole lines not yet in the file
    uint64_t m_written = 0; // bytes in the file, all of them whole lines
    uint64_t m_lines = 0;   // lines in the file after the header
    uint64_t m_pendingLines = 0;
    const char* m_unit;
    bool m_failureUntold = false;
    bool m_started = false;
    double m_startSeconds = 0.0;
    double m_lastFlushSeconds = 0.0;
};
