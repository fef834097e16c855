#include "SimWorld.h"

#include "ZelDevices.h"

#include <dlfcn.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

constexpr const char* kModelsFile = "Config/zelconfig_devices.ini";

// The hardware models file beside this library, as the build folder has it, else the installed one.
std::string ModelsPath()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&LoadDemoContent), &info) == 0 || info.dli_fname == nullptr)
        return kModelsFile;
    const std::filesystem::path folder = std::filesystem::path(info.dli_fname).parent_path();
    const std::filesystem::path beside = folder / kModelsFile;
    std::error_code error;
    if (std::filesystem::exists(beside, error))
        return beside.string();
    return (folder / ZELSIM_DATA_FROM_LIBRARY / kModelsFile).lexically_normal().string();
}

template <std::size_t N>
void CopyRecord(std::array<uint8_t, N>& to, const uint8_t* from)
{
    std::copy(from, from + N, to.begin());
}

} // namespace

// The demo module holds the first hardware model as the program adds it for a user (its signals
// placed one after the other on consecutive identifiers), with the task list derived from them.
bool LoadDemoContent(SimPersisted* content, uint32_t* frequencyHz)
{
    CZelDevices models;
    if (models.Load(ModelsPath(), CZelDevice::kModelKind, false) != 0 || models.GetAt(1) == nullptr)
        return false;
    CZelDevices configuration;
    if (configuration.Add(models.GetAt(1), CZelDevice::kUserKind) != 1)
        return false;
    CZelDevice& device = *configuration.GetAt(1);
    device.Recalculate();
    const CZelTaskList* tasks = device.TaskList();
    if (tasks == nullptr || device.Signals().Count() > ZelSimModuleMemory::kMaxSignals)
        return false;

    ZelSimModuleMemory& memory = content->memory;
    memory = ZelSimModuleMemory{};
    device.ConfigBlock().ClearTransferFields();
    CopyRecord(memory.block, device.ConfigBlock().Data());
    for (uint32_t n = 1; n <= device.Signals().Count(); ++n)
        CopyRecord(memory.signals[n - 1], device.Signals().GetAt(n)->Record().Data());
    for (uint32_t n = 1; n <= tasks->FrameCount(); ++n)
        CopyRecord(memory.frames[n - 1], tasks->GetFrame(n)->Record().Data());
    for (uint32_t n = 1; n <= tasks->EntryCount(); ++n)
        CopyRecord(memory.tasks[n - 1], tasks->GetEntry(n)->Data());
    memory.signalCount = device.ConfigBlock().SignalCount();
    memory.taskCount = device.ConfigBlock().TaskCount();
    memory.frameCount = device.ConfigBlock().FrameCount();
    *frequencyHz = static_cast<uint32_t>(std::max(device.FrequencyHz(), 0));
    return true;
}
