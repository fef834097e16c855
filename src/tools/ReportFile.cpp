/*
 * Formats each report into one line and appends it to the report file. A time stamp goes on the
 * first entry and on any entry whose minute differs from the previous one. Lines are written with
 * CR LF ends until the file reaches kMaxFileSize, after which appending stops for the rest of the
 * run with a notice. A file that cannot be opened is told to the user once per path.
 */
#include "ReportFile.h"
#include "FileTools.h"
#include "TextFormat.h"

#include <cstdio>
#include <filesystem>

namespace {

std::string ModuleName(const char* sourceFile)
{
    if (sourceFile == nullptr)
        return {};
    return std::filesystem::path(sourceFile).stem().string();
}

} // namespace

bool CReportFile::TimeStampDue(const LocalTime& now) const
{
    // Entries at 10:15 and again at 10:15 share one stamp; a later one at 10:16 gets its own.
    return m_entryCount == 0 || now.year != m_last.year || now.month != m_last.month || now.day != m_last.day
        || now.hour != m_last.hour || now.minute != m_last.minute;
}

int CReportFile::Report(int code, const char* message, int line, const char* sourceFile)
{
    const LocalTime now = Platform().clock->Now();
    const bool stamp = TimeStampDue(now);
    // The time and count advance even when nothing is written, so Line() and EntryCount() follow
    // every call.
    m_last = now;
    ++m_entryCount;

    const char* text = message != nullptr ? message : "";
    if (code == 0)
        m_line = Format("%s ", text);
    else
        m_line = Format("%s (%d) - Datei: %s (Zeile %d)", text, code, ModuleName(sourceFile).c_str(), line);
    if (stamp)
        m_line += Format("Zeit: %.2d.%.2d.%.2d-%.2d:%.2d", now.day, now.month, now.year, now.hour, now.minute);
    m_line += '\n';

    if (m_enabled && !m_path.empty())
        Append();
    return code;
}

void CReportFile::ShowOpenFailure(const std::string& reason)
{
    if (m_openFailureShown)
        return;
    m_openFailureShown = true;
    Platform().notices->Notice(NoticeLevel::Warning,
                               Format("Report file <%s> cannot be written: %s", m_path.c_str(), reason.c_str()));
}

void CReportFile::Append()
{
    std::string reason;
    std::FILE* file = OpenRegularFile(m_path, FileAccess::Append, reason);
    if (file == nullptr) {
        ShowOpenFailure(reason);
        return;
    }
    std::fseek(file, 0, SEEK_END);
    // The size is measured before this entry, so the file can pass the limit by up to one line.
    if (std::ftell(file) >= kMaxFileSize) {
        std::fclose(file);
        m_enabled = false;
        Platform().notices->Notice(NoticeLevel::Warning,
                                   "Maximale Größe für Logfile erreicht. Keine Eintragungen mehr möglich!");
        return;
    }
    std::string out;
    // Each "\n" becomes "\r\n" only in the file; m_line keeps the bare "\n".
    for (char c : m_line) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    std::fwrite(out.data(), 1, out.size(), file);
    std::fclose(file);
}
