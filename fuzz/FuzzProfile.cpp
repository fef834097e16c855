// Private-profile reader: any file reads; a value written into it reads back as written and
// adds no key.

#include "FuzzFiles.h"
#include "PrivateProfile.h"

#include <string>

namespace {

// The value as a save stores it: line breaks as blanks, no surrounding blanks.
std::string AsStored(std::string value)
{
    for (char& c : value) {
        if (c == '\n' || c == '\r')
            c = ' ';
    }
    const std::size_t first = value.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return value.substr(first, value.find_last_not_of(" \t") - first + 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    CPrivateProfile profile;
    if (!profile.Load(FuzzFiles::Write("input.ini", data, size)))
        FuzzFiles::Fail("a readable file did not load");
    profile.GetString("DEVICE_1", "Name", "", 79);
    profile.GetInt("SYSTEM", "NumDevices", 0);

    // The last line of the input, from outside, goes into a key beside a known one.
    const std::string value = text.substr(text.find_last_of('\n') == std::string::npos ? 0 : text.find_last_of('\n') + 1);
    profile.WriteString("FUZZ", "Outside", value);
    profile.WriteInt("FUZZ", "Known", 7);
    const std::string saved = FuzzFiles::PathOf("saved.ini");
    if (!profile.Save(saved))
        FuzzFiles::Fail("save failed");
    CPrivateProfile read;
    if (!read.Load(saved))
        FuzzFiles::Fail("the saved file does not load");
    if (read.GetString("FUZZ", "Outside", "-", 1u << 20) != AsStored(value))
        FuzzFiles::Fail("a written value reads back changed");
    if (read.GetInt("FUZZ", "Known", 0) != 7)
        FuzzFiles::Fail("a written value changed another key");
    return 0;
}
