// Options file: read (damaged input is told), write, read, write; the second file must equal the first.

#include "FuzzFiles.h"
#include "ProgIniFile.h"
#include "TestPlatform.h"

namespace {

std::string WriteFresh(const CProgIniFile& options, const std::string& name)
{
    const std::string path = FuzzFiles::PathOf(name);
    if (options.WriteOptions(path) != 1)
        FuzzFiles::Fail("writing " + name + " failed");
    return FuzzFiles::Read(path);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    CTestPlatform platform;
    CProgIniFile options;
    // A damaged file gives the defaults and is told; it must never fail without a word.
    if (options.ReadOptions(FuzzFiles::Write("input.OPT", data, size)) != 1 && platform.notices.Shown().empty())
        FuzzFiles::Fail("an options file did not read and nothing told the user");
    const std::string first = WriteFresh(options, "first.OPT");
    CProgIniFile reread;
    if (reread.ReadOptions(FuzzFiles::PathOf("first.OPT")) != 1)
        FuzzFiles::Fail("the written options file did not read");
    const std::string second = WriteFresh(reread, "second.OPT");
    if (first != second)
        FuzzFiles::Fail("the second write differs from the first:\n" + first + "\n----\n" + second);
    return 0;
}
