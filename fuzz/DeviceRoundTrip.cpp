/*
 * Checks that a device collection survives a save, a load into a fresh collection and a second
 * save. Each save first deletes its target file, and any failed save, failed load or difference
 * between the two saved texts stops the process through FuzzFiles::Fail with the file contents in
 * the message.
 */
#include "DeviceRoundTrip.h"

#include "FuzzFiles.h"
#include "ZelDevices.h"

#include <string>

namespace {

std::string SaveFresh(CZelDevices& devices, const std::string& name, bool withSystem)
{
    // A save keeps foreign keys of the file it replaces; each save here starts from nothing.
    const std::string path = FuzzFiles::PathOf(name);
    // Deleting first means the save cannot carry over keys from an earlier run's file of the same
    // name.
    FuzzFiles::Remove(path);
    // Save reports success as 1; any other value fails.
    if (devices.Save(path, withSystem) != 1)
        FuzzFiles::Fail("save of " + name + " failed");
    return path;
}

} // namespace

void CheckDeviceRoundTrip(CZelDevices& devices, uint16_t kind, bool withSystem)
{
    const std::string first = SaveFresh(devices, "first.cfg", withSystem);
    CZelDevices reloaded;
    // Load reports success as 0, unlike Save; a refused file is printed whole.
    if (reloaded.Load(first, kind, withSystem) != 0)
        FuzzFiles::Fail("a saved configuration does not load:\n" + FuzzFiles::Read(first));
    // The reloaded collection is saved under another name, so both texts exist side by side for
    // the comparison.
    const std::string second = SaveFresh(reloaded, "second.cfg", withSystem);
    const std::string firstText = FuzzFiles::Read(first);
    const std::string secondText = FuzzFiles::Read(second);
    if (firstText != secondText)
        FuzzFiles::Fail("the second save differs from the first:\n" + firstText + "\n----\n" + secondText);
}
