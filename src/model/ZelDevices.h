#pragma once

#include "CcpSettings.h"
#include "ErrorText.h"
#include "Platform.h"
#include "ZelDevice.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The devices of one configuration (kind 1) with the CCP settings of its file, or the hardware
// models (kind 2).
class CZelDevices : public CErrorText {
public:
    // Above this a device count in a device file is refused.
    static constexpr uint32_t kMaxFileDevices = 1000;

    uint32_t Count() const { return static_cast<uint32_t>(m_devices.size()); }
    CZelDevice* GetAt(uint32_t n);
    const CZelDevice* GetAt(uint32_t n) const;
    // Appends a device of the given kind, a copy of the template's settings when given; the new count.
    uint32_t Add(const CZelDevice* templateDevice, uint16_t kind);
    // -1 when nothing valid is selected, else 1.
    int RemoveSelected();
    // 1 selection changed; 0 already selected; -1 outside 1..Count.
    int Select(uint32_t n);
    uint32_t SelectedNumber() const { return m_selected; }
    CZelDevice* Selected() { return GetAt(m_selected); }
    void Renumber();
    void Clear();
    // Takes device n out of the collection (its channel closed), or null outside 1..Count.
    std::unique_ptr<CZelDevice> Detach(uint32_t n);
    // Puts a device back at position n (1..Count + 1; beyond that at the end).
    void Insert(uint32_t n, std::unique_ptr<CZelDevice> device);

    // The CCP settings of the configuration's file: loaded and saved with its devices (withSystem),
    // counted by ConfigurationChanged. The hardware models have none and keep the defaults.
    CCcpSettings& Ccp() { return m_ccp; }
    const CCcpSettings& Ccp() const { return m_ccp; }

    // 0 unchanged; otherwise how much changed, CCP settings included.
    uint32_t ConfigurationChanged() const;
    void StoreAll();

    // 0 loaded; -1 empty path; -3 the file is missing, unreadable or not a configuration file,
    // has an impossible count, or a device or signal line that cannot be read. All or nothing: a
    // failed load leaves the devices and the CCP settings as they were, its reason in the error text.
    int Load(const std::string& path, uint16_t kind, bool withSystem);
    // The hardware models: every model the file holds that can be read; a broken one is left out
    // and named in a line of the error text. 0 all loaded; -3 the file cannot be used (no models)
    // or models were left out.
    int LoadModels(const std::string& path);
    // What a save does with the keys of the file it replaces that are not the configuration's.
    enum class OtherKeys { Keep, Drop };
    // 1 saved; -1 empty path; -3 a device or the file could not be written (the reason in the error text).
    int Save(const std::string& path, bool withSystem, OtherKeys otherKeys = OtherKeys::Keep);

    // One item per device with its settings as children; -1 without tree or parent.
    int FillSummary(ITreeSink* tree, TreeItem parent) const;

private:
    // A file that cannot be loaded: the reason into the error text and the report; -3.
    int Refuse(const std::string& path, const std::string& reason);
    // The loaded devices replace the collection's and count as unchanged.
    void TakeOver(std::vector<std::unique_ptr<CZelDevice>> devices);

    std::vector<std::unique_ptr<CZelDevice>> m_devices;
    uint32_t m_selected = 0;
    uint32_t m_savedCount = 0;
    CCcpSettings m_ccp;
};
