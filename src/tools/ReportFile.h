#pragma once

#include "Platform.h"
#include "ProgramWide.h"

#include <cstdint>
#include <string>

// The report log: appends one time-stamped line per Report() call to the report file.
class CReportFile {
public:
    static constexpr long kMaxFileSize = 1000000;

    void SetPath(const std::string& path)
    {
        m_path = path;
        m_openFailureShown = false;
    }
    const std::string& Path() const { return m_path; }
    bool Enabled() const { return m_enabled; }
    uint32_t EntryCount() const { return m_entryCount; }
    // The last entry formatted, with its trailing "\n".
    const std::string& Line() const { return m_line; }

    int Report(int code, const char* message, int line, const char* sourceFile);

private:
    bool TimeStampDue(const LocalTime& now) const;
    void Append();
    void ShowOpenFailure(const std::string& reason);

    bool m_enabled = true;
    bool m_openFailureShown = false; // once per path, not once per entry
    std::string m_path;
    LocalTime m_last;
    uint32_t m_entryCount = 0;
    std::string m_line;
};

inline CReportFile& ReportLog() { return ProgramWide<CReportFile>::Get(); }

inline int Report(int code, const char* message, int line, const char* sourceFile)
{
    return ReportLog().Report(code, message, line, sourceFile);
}
inline int Report(int code, const std::string& message, int line, const char* sourceFile)
{
    return ReportLog().Report(code, message.c_str(), line, sourceFile);
}

// Reports with the calling site's source module and line.
#define ZEL_REPORT(code, message) Report((code), (message), __LINE__, __FILE__)
