// Lost and late replies, and failed steps, against the simulated module.
#include "SimDeviceTest.h"

#include <chrono>
#include <functional>
#include <thread>
#include "ResultAssertions.h"

namespace {

constexpr uint32_t kShortTimeoutMs = 20;

// A device of one signal on one frame, connected; replies are waited for only briefly.
class LostReplyTest : public SimDeviceTest {
protected:
    void SetUp() override
    {
        SimDeviceTest::SetUp();
        FillDevice(device, 1, 1);
        ASSERT_TRUE(Done(device.Connect(link)));
        session.SetConnectTimeout(kShortTimeoutMs);
    }

    // What the module keeps is what the device holds: block, signal records, frames and tasks.
    ::testing::AssertionResult ModuleHoldsTheDevice()
    {
        const ZelSimModuleMemory& stored = bus.Module().Stored();
        if (!std::equal(stored.block.begin(), stored.block.end(), device.ConfigBlock().Data()))
            return ::testing::AssertionFailure() << "configuration block";
        const CZelSignalRecord& signal = device.Signals().GetAt(1)->Record();
        if (stored.signalCount != 1 || !std::equal(stored.signals[0].begin(), stored.signals[0].end(), signal.Data()))
            return ::testing::AssertionFailure() << "signal record";
        const auto frame = device.TaskList()->GetFrame(1)->Record();
        if (stored.frameCount != 1 || !std::equal(stored.frames[0].begin(), stored.frames[0].end(), frame.Data()))
            return ::testing::AssertionFailure() << "CAN frame";
        const CZelTask& task = *device.TaskList()->GetEntry(1);
        if (stored.taskCount != 1 || !std::equal(stored.tasks[0].begin(), stored.tasks[0].end(), task.Data()))
            return ::testing::AssertionFailure() << "task entry";
        return ::testing::AssertionSuccess();
    }

    // Each reply of a write, then of a read, in turn faulted as the fault says; every transfer
    // must then still succeed with the right data, a lost CONNECT answer included.
    void EveryReplyOfAWriteAndARead(const std::function<void(ZelSimFaults&, uint32_t reply)>& fault)
    {
        const uint32_t writeReplies = RepliesOf([this] { ASSERT_TRUE(Done(WriteDevice(session, device))); });
        for (uint32_t n = 1; n <= writeReplies; ++n) {
            device.SetDesc("write " + std::to_string(n));
            ZelSimFaults faults;
            fault(faults, n);
            bus.Module().SetFaults(faults);
            EXPECT_TRUE(Done(WriteDevice(session, device))) << "reply " << n;
            EXPECT_TRUE(ModuleHoldsTheDevice()) << "reply " << n;
        }
        bus.Module().SetFaults({});
        ASSERT_TRUE(Done(WriteDevice(session, device)));
        const uint16_t moduleChecksum = bus.Module().Checksum();
        const uint32_t readReplies = RepliesOf([this] { ASSERT_TRUE(Done(ReadDevice(session, device))); });
        for (uint32_t n = 1; n <= readReplies; ++n) {
            device.SetDesc("changed");
            device.Signals().GetAt(1)->SetName("changed");
            ZelSimFaults faults;
            fault(faults, n);
            bus.Module().SetFaults(faults);
            EXPECT_TRUE(Done(ReadDevice(session, device))) << "reply " << n;
            EXPECT_EQ(device.ComputeConfigurationChecksum(), moduleChecksum) << "reply " << n;
        }
    }
};

TEST_F(LostReplyTest, ALateReplyIsNeverTakenAsTheAnswerOfTheNextCommand)
{
    EveryReplyOfAWriteAndARead([](ZelSimFaults& faults, uint32_t n) { faults.lateReply = n; });
}

TEST_F(LostReplyTest, ADroppedReplyIsAskedAgainAndNothingLandsInAWrongPlace)
{
    EveryReplyOfAWriteAndARead([](ZelSimFaults& faults, uint32_t n) { faults.dropReply = n; });
}

// The reply that a failing step gets, counted from the CONNECT of the operation.
constexpr uint32_t kFirstStepReply = 6; // CONNECT, EXCHANGE_ID, two UPLOADs of the ID, SET_MTA

TEST_F(LostReplyTest, EveryFailedPathEndsTheSessionAndTheModuleSendsItsFramesAgain)
{
    ASSERT_TRUE(Done(WriteDevice(session, device)));
    const struct {
        const char* what;
        std::function<ZelResult()> operation;
    } cases[] = {
        {"service block read", [this] {
             ServiceParameterBlock block;
             return session.ReadServiceBlock(block);
         }},
        {"service block write", [this] { return session.WriteServiceBlock(ServiceParameterBlock{}); }},
        {"command word", [this] { return session.WriteCommand(5); }},
    };
    for (const auto& c : cases) {
        ZelSimFaults faults;
        faults.returnCode = 0x32;
        faults.returnCodeFrom = kFirstStepReply;
        faults.returnCodeCount = 1;
        bus.Module().SetFaults(faults);
        const ZelResult failed = c.operation();
        EXPECT_LT(failed.code, 0) << c.what;
        EXPECT_FALSE(failed.replyLost) << c.what << ": the module answered, with a refusal";
        EXPECT_EQ(failed.ccpCode, 0x32) << c.what;
        EXPECT_FALSE(bus.Module().InSession()) << c.what;
        EXPECT_FALSE(session.IsConnected()) << c.what;

        bus.Channel()->FlushReceive();
        CanRxFrame frame;
        int received = -1;
        for (int wait = 0; wait < 100 && received != 0; ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            received = bus.Channel()->Read(&frame);
        }
        EXPECT_EQ(received, 0) << c.what << ": no measurement frame";
    }
}

TEST_F(LostReplyTest, AStoreWhoseAcknowledgementStaysLostIsDecidedByTheModuleChecksum)
{
    const uint32_t writeReplies = RepliesOf([this] { ASSERT_TRUE(Done(WriteDevice(session, device))); });
    // The store request's DNLOAD is the fourth reply from the end: SET_MTA, UPLOAD and DISCONNECT follow.
    ZelSimFaults faults;
    faults.dropReply = writeReplies - 3;
    faults.dropCount = 1 + CCcpMaster::kLostReplyRepeats;
    device.SetDesc("stored all the same");
    bus.Module().SetFaults(faults);
    const ZelResult written = WriteDevice(session, device);
    EXPECT_TRUE(Done(written));
    EXPECT_EQ(written.note, "The module's acknowledgement of the store was lost; its checksum shows the configuration");
    EXPECT_TRUE(ModuleHoldsTheDevice());
    EXPECT_TRUE(platform.notices.Shown().empty());

    // A module that refuses the store and whose acknowledgement is lost: the checksum shows the old one.
    faults.refuseStore = true;
    device.SetDesc("never stored");
    bus.Module().SetFaults(faults);
    const ZelResult refused = WriteDevice(session, device);
    EXPECT_EQ(refused.code, -40);
    EXPECT_TRUE(refused.replyLost);
    EXPECT_EQ(refused.note, "");
    ASSERT_EQ(platform.notices.Shown().size(), 1u);
    EXPECT_NE(platform.notices.Shown()[0].find("its checksum shows another configuration"), std::string::npos)
        << platform.notices.Shown()[0];
}

} // namespace
