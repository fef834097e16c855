#pragma once

#include <string>

// Replaces a file as a whole: the content goes to a temporary file in the target's folder, is
// flushed to disk and renamed over the target, so a reader finds the old or the new file, never
// a part of one. A symbolic link stays a link and its target is replaced. An existing file keeps
// its permission bits; a new one gets what the umask allows. Temporary files carry the id of
// the process that made them, so one left by a killed save is removed by a later save in the
// same folder once that process is gone.
class CReplacementFile {
public:
    // Creates the temporary file; IsOpen() tells whether that worked.
    explicit CReplacementFile(const std::string& path);
    // A temporary file that was not committed is removed.
    ~CReplacementFile();
    CReplacementFile(const CReplacementFile&) = delete;
    CReplacementFile& operator=(const CReplacementFile&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    // Writes the content, flushes it and renames the temporary file over the target.
    bool Commit(const std::string& content);

    // Names of temporary files begin with this.
    static constexpr const char* kTempPrefix = ".zelcan-tmp-";

private:
    void Discard();

    std::string m_target; // the file itself, after following symbolic links
    std::string m_temp;
    int m_fd = -1;
};

// Replaces the file at path with the content in one step (see CReplacementFile). What is no
// regular file is never replaced: a FIFO, or the program's own standard output or error
// (/dev/stdout), is written into; a folder or a device node is refused. On failure false, with
// why in reason when given ("it is a folder", "No such file or directory").
bool ReplaceFileContent(const std::string& path, const std::string& content, std::string* reason = nullptr);
