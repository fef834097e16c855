#pragma once

#include "ProgramWide.h"

#include <cstdint>
#include <string>

class CPrivateProfile;

// Something that keeps its own section in the options file (the grids' column setups).
class IGridSetupWriter {
public:
    virtual ~IGridSetupWriter() = default;
    // Writes the setup into its own section of the profile; 0 or a negative failure code.
    virtual int WriteSetup(CPrivateProfile& profile) const = 0;
};

// The program options: display options, run-time flags and every file path of the program.
class CProgIniFile {
public:
    static constexpr std::size_t kPathWidth = 260;
    static constexpr std::size_t kTitleWidth = 100;
    static constexpr uint32_t kMaxDecPlaces = 10;
    static constexpr uint32_t kDefaultDecPlaces = 3;
    static constexpr uint32_t kDefaultUpdateInterval = 10;

    bool GetDiagnose() const { return m_diagnose; }
    uint32_t GetDecPlaces() const { return m_decPlaces; }
    bool GetDeleteBeforeSaving() const { return m_deleteBeforeSaving; }
    uint32_t GetUpdateInterval() const { return m_updateInterval; }
    double GetErrorValue() const { return m_errorValue; }
    uint32_t GetResultViewFormat() const { return m_resultViewFormat; }
    bool GetServiceMode() const { return m_serviceMode; }
    bool GetAutostart() const { return m_autostart; }
    const std::string& GetUserFolder() const { return m_userFolder; }
    const std::string& GetConfigurationPath() const { return m_configurationPath; }
    const std::string& GetReportFilePath() const { return m_reportFilePath; }
    const std::string& GetDeviceFilePath() const { return m_deviceFilePath; }
    const std::string& GetOptionsFilePath() const { return m_optionsFilePath; }
    const std::string& GetApplicationTitle() const { return m_applicationTitle; }

    void SetDiagnose(bool on) { m_diagnose = on; }
    // Any value above 10 becomes 10, a negative one too (it compares as a large unsigned value).
    void SetDecPlaces(uint32_t places) { m_decPlaces = places > kMaxDecPlaces ? kMaxDecPlaces : places; }
    void SetDeleteBeforeSaving(bool on) { m_deleteBeforeSaving = on; }
    void SetUpdateInterval(uint32_t interval) { m_updateInterval = interval; }
    void SetErrorValue(double value) { m_errorValue = value; }
    void SetResultViewFormat(uint32_t format) { m_resultViewFormat = format; }
    void SetServiceMode(bool on) { m_serviceMode = on; }
    void SetAutostart(bool on) { m_autostart = on; }
    // Text setters keep at most width - 1 bytes, never half a UTF-8 character.
    void SetUserFolder(const std::string& folder);
    void SetConfigurationPath(const std::string& path);
    void SetReportFilePath(const std::string& path);
    void SetDeviceFilePath(const std::string& path);
    void SetOptionsFilePath(const std::string& path);
    void SetApplicationTitle(const std::string& title);

    // The grid setups written after the options; null ones are skipped.
    void SetGridSetups(const IGridSetupWriter* signalGrid, const IGridSetupWriter* canIdGrid,
                       const IGridSetupWriter* taskListGrid);

    // Report and options file paths from the user folder and the title; nothing with no user folder.
    void BuildPaths();
    // 1 on success, else the code of the report line (-1). A file that cannot be read or is
    // damaged leaves the defaults; it and values brought into range are told to the user, and
    // the file is kept beside itself under another name.
    int ReadOptions(const std::string& path);
    int WriteOptions(const std::string& path) const;

private:
    // Takes the keys of the options section; the values brought into range, in words.
    std::string TakeValues(const CPrivateProfile& profile);

    bool m_diagnose = false;
    uint32_t m_decPlaces = 2;
    bool m_deleteBeforeSaving = true;
    uint32_t m_updateInterval = 10;
    double m_errorValue = 0.0;
    uint32_t m_resultViewFormat = 0;
    bool m_serviceMode = false;
    bool m_autostart = false;
    std::string m_userFolder;
    std::string m_configurationPath;
    std::string m_reportFilePath;
    std::string m_deviceFilePath;
    std::string m_optionsFilePath;
    std::string m_applicationTitle;
    const IGridSetupWriter* m_gridSetups[3] = {nullptr, nullptr, nullptr};
};

inline CProgIniFile& ProgOptions() { return ProgramWide<CProgIniFile>::Get(); }
