// The whole conversation with the simulated module over the kernel's vcan0: the module served by
// zelcan-simbus on the interface, the command-line program as a user runs it.
#include "KernelRig.h"

#include <gtest/gtest.h>

namespace {

TEST(KernelCcp, IdentifyWriteCompareAndReadRunOverVcan0WithoutAWordOnStderr)
{
    // Puts vcan0 back in its usual state first, whatever an earlier test left behind.
    RestoreVcan0();
    CKernelRig rig;
    ASSERT_TRUE(rig.StartModule("vcan0"));
    const std::string config = rig.Configuration("SocketCAN_vcan0");
    const std::vector<std::string> device = {"--device", "1"};
    // Each run appends "--device 1" after its own arguments.
    auto run = [&](std::vector<std::string> args) {
        args.insert(args.end(), device.begin(), device.end());
        return rig.RunCli(args);
    };

    const ProgramRun identified = run({"identify", config});
    EXPECT_EQ(identified.exitCode, 0) << identified.err;
    EXPECT_NE(identified.out.find("Connection OK\n"), std::string::npos) << identified.out;
    EXPECT_EQ(identified.err, "");

    const ProgramRun written = run({"write", config});
    EXPECT_EQ(written.exitCode, 0) << written.err;
    // The write prints exactly the connection line and then the writing line.
    EXPECT_EQ(written.out, "Connection OK\nDaten Writing OK\n");
    EXPECT_EQ(written.err, "");

    const ProgramRun compared = run({"compare", config});
    EXPECT_EQ(compared.exitCode, 0) << compared.out << compared.err;
    EXPECT_EQ(compared.err, "");

    const ProgramRun read = run({"read", config, "--output", rig.Path("read.cfg")});
    EXPECT_EQ(read.exitCode, 0) << read.err;
    EXPECT_EQ(read.err, "");
    // Shows the file the read produced, which must contain "U1" and "degC".
    const ProgramRun shown = rig.RunCli({"show", rig.Path("read.cfg"), "--device", "1"});
    EXPECT_NE(shown.out.find("U1"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("degC"), std::string::npos) << shown.out;
}

} // namespace
