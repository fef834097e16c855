#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

// Section-and-key text file with the semantics of Windows private-profile files:
// case-insensitive section and key names, values trimmed of surrounding blanks,
// a changed key replaced in place or appended at the end of its section, a new
// section appended at the end of the file, everything else kept.
// The file is read once and written once; every save replaces it atomically.
class CPrivateProfile {
public:
    // Reads the file (LF or CR LF line ends); a carriage return inside a value reads as a blank,
    // as a save writes it. A missing file gives an empty profile and true;
    // false when the file exists but cannot be read.
    // Only a regular file is read (see OpenRegularFile).
    bool Load(const std::string& path);
    // Takes the content as if it had been read from a file.
    void Read(const std::string& content);
    // Why the last Load failed, in words; empty after a successful one.
    const std::string& LoadFailure() const { return m_loadFailure; }

    // The value, or the default when the key is missing, cut to bufferSize - 1 bytes.
    std::string GetString(const std::string& section, const std::string& key, const std::string& defaultValue,
                          std::size_t bufferSize = 256) const;
    // Leading decimal integer of the value (optional sign); the default when the key is
    // missing, 0 when the value has no leading number.
    long GetInt(const std::string& section, const std::string& key, long defaultValue) const;
    bool HasSection(const std::string& section) const;
    bool HasKey(const std::string& section, const std::string& key) const;
    // Where the file read had the key or the section's header: its line number from 1; 0 when
    // it had none.
    std::size_t LineOf(const std::string& section, const std::string& key) const;
    std::size_t SectionLineOf(const std::string& section) const;
    // The number of lines read, and whether the last one had its line end (a file cut short
    // has not); true for an empty file.
    std::size_t LinesRead() const { return m_linesRead; }
    bool LastLineEnded() const { return m_lastLineEnded; }

    // The value is stored as it will read back: line breaks become blanks, surrounding blanks go.
    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    void WriteInt(const std::string& section, const std::string& key, long value);

    // Writes with CR LF line ends and replaces the file as a whole (CReplacementFile).
    // On failure why in reason, when given.
    bool Save(const std::string& path, std::string* reason = nullptr) const;

private:
    // Lines of the file as read, and indexes from lower-case names to them.
    struct Line {
        std::string text;     // written back as is; rebuilt when the value changes
        std::string key;      // empty for comments, blank and unknown lines
        std::string value;    // trimmed
        std::size_t number = 0; // in the file read, from 1; 0 for a line written since
    };
    struct Section {
        std::string name;
        std::string header;   // the header line as read
        std::size_t headerNumber = 0;
        std::vector<Line> lines;
        std::map<std::string, std::size_t> keys; // lower-case key -> index into lines
    };

    void Clear();
    void Parse(const std::string& content);
    void AddLine(const std::string& text, std::size_t number);
    Section& AddSection(const std::string& name, const std::string& header, std::size_t number = 0);
    const Line* Find(const std::string& section, const std::string& key) const;
    std::string Text() const;

    std::string m_loadFailure;
    bool m_bom = false;
    std::size_t m_linesRead = 0;
    bool m_lastLineEnded = true;
    std::vector<Line> m_preamble;
    std::vector<Section> m_sections;
    std::map<std::string, std::size_t> m_sectionIndex; // lower-case name -> index into m_sections
};
