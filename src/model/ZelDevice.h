#pragma once

#include "ByteImage.h"
#include "ErrorText.h"
#include "LiveSamples.h"
#include "ZelCanIdTable.h"
#include "ZelConfigBlock.h"
#include "ZelSignals.h"
#include "ZelResult.h"
#include "ZelTaskList.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CCanChannel;
class CCanList;
struct CanRxFrame;
class CCcpSettings;
class CCcpZelCan;
struct CZelWriteImage;
class CPrivateProfile;
struct CZelModuleImage;
struct ZelDifference;

// One Zel measurement module: its settings, configuration block, signals and derived task list.
// What a device's module operations work with, given by their caller: the channel list the
// device's channel is found in, the CCP session, and the CCP settings of the configuration (its
// identifiers go into the session, the module's service block comes back into them).
struct ZelModuleLink {
    CCanList& channels;
    CCcpZelCan& session;
    CCcpSettings& ccp;
};

class CZelDevice : public CErrorText {
public:
    static constexpr std::size_t kNameWidth = 40;
    static constexpr std::size_t kCanChannelWidth = 100;
    static constexpr int32_t kDefaultFrequencyHz = 1570;
    static constexpr uint16_t kUserKind = 1;
    static constexpr uint16_t kModelKind = 2;

    CZelDevice(uint32_t index, uint16_t kind);
    ~CZelDevice();
    CZelDevice(const CZelDevice&) = delete;
    CZelDevice& operator=(const CZelDevice&) = delete;

    void Reset();
    // Name, Desc, settings, configuration block and signals of a template; never its channel.
    void CopySettingsFrom(const CZelDevice& templateDevice);

    uint32_t Index() const { return m_index; }
    void SetIndex(uint32_t index) { m_index = index; }
    uint16_t Kind() const { return m_kind; }

    std::string Name() const { return m_name.GetText(0, kNameWidth); }
    std::string Desc() const { return m_block.Desc(); }
    std::string CanChannel() const { return m_canChannel.GetText(0, kCanChannelWidth); }
    uint16_t FrameSize() const { return m_block.FrameSize(); }
    uint16_t GroupSize() const { return m_block.GroupSize(); }
    uint16_t GroupRepeat() const { return m_block.GroupRepeat(); }
    uint16_t DataReduction() const { return m_block.DataReduction(); }
    uint16_t ByteOrder() const { return m_block.ByteOrder(); }
    uint32_t CanBaudrate() const { return m_block.CanBaudrate(); }
    int32_t FrequencyHz() const { return m_frequencyHz; }

    void SetName(std::string_view text);
    void SetDesc(std::string_view text);
    // A real change of the name first closes the open channel.
    void SetCanChannel(std::string_view text);
    void SetFrameSize(uint16_t value);
    void SetGroupSize(uint16_t value);
    void SetGroupRepeat(uint16_t value);
    void SetByteOrder(uint16_t value);
    // These also recalculate.
    void SetDataReduction(uint16_t value);
    void SetFrequencyHz(int32_t value);
    void SetCanBaudrate(uint32_t value);

    std::string DataReductionText() const;
    void SetDataReductionText(std::string_view text);
    std::string ByteOrderText() const;
    void SetByteOrderText(std::string_view text);
    std::string BaudrateText() const;
    void SetBaudrateText(std::string_view text);

    CZelConfigBlock& ConfigBlock() { return m_block; }
    const CZelConfigBlock& ConfigBlock() const { return m_block; }
    CZelSignals& Signals() { return m_signals; }
    const CZelSignals& Signals() const { return m_signals; }
    CZelTaskList* TaskList() { return m_taskList.get(); }
    const CZelTaskList* TaskList() const { return m_taskList.get(); }
    CZelCanIdTable& CanIdTable() { return m_canIdTable; }
    const CZelCanIdTable& CanIdTable() const { return m_canIdTable; }

    // Re-links the signals, rebuilds the task list (kind 1), stores the counts, bus load and frame frequency.
    void Recalculate();
    double BusLoad() const { return m_busLoad; }
    double FrameFrequency() const { return m_frameFrequency; }
    // False when the bit rate is 0 and the bus load therefore unknown (shown as 0).
    bool BusLoadKnown() const { return m_busLoadKnown; }
    // Whether a write must ask first: a bus load above 100 % or an unknown one with frames to send.
    bool BusLoadNeedsConfirmation() const;
    // The last recalculation's task-list build: negative (its error code) when it cannot be built.
    int TaskListResult() const { return m_taskListBuilt; }

    bool IsModified() const;
    void SetModified() { m_modified = true; }
    void ClearModified();
    // CRC over the persistent fields, continued over the signals.
    uint16_t ChangeChecksum() const;
    // 1 the device changed; 2 only its signals changed; 0 unchanged.
    int Changed() const;
    void StoreChecksum();

    // Stores the checksum compared with the module's and clears the modified flags.
    uint16_t ComputeConfigurationChecksum();
    uint16_t ConfigurationChecksum() const { return m_configurationChecksum; }
    uint16_t ModuleChecksum() const { return m_moduleChecksum; }
    void SetModuleChecksum(uint16_t checksum) { m_moduleChecksum = checksum; }
    // -1 no comparison possible (a checksum is 0); 1 different; 0 equal.
    int CompareChecksums();
    bool ParametersEqual() const { return m_parametersEqual; }

    CCanChannel* Channel() const { return m_channel; }
    // The open channel's name in a can-utils log (the kernel's interface name for SocketCAN);
    // the channel setting while none is open.
    std::string LogInterfaceName() const;
    void SetChannel(CCanChannel* channel) { m_channel = channel; }
    // Module operations through the session the device was connected with; each tells its end as
    // a result, whose cause holds the failing component's text.
    // Finds and starts the device's channel, without a CCP session (for the live values).
    ZelResult OpenChannel(CCanList& channels);
    // Done: connected and identified, the operations below then go through the link's session.
    ZelResult Connect(const ZelModuleLink& link);
    // Whether the session this device connected still talks for it.
    bool IsConnected() const;
    // Done: configuration read and compared. Refused, with nothing taken over, when the module
    // holds values no configuration can have.
    ZelResult ReadModule();
    // The questions a write of this configuration needs the user's yes to, in the order to ask
    // them (a bus load above 100 %, overlapping signals), each only where it applies. The caller
    // asks them before WriteModule; a no to one of them means no write.
    std::vector<std::string> WriteQuestions() const;
    // Done: written. Refused when the task list cannot be built (nothing is sent then).
    // After a write the module checksum is read again, so the parameters-equal flag tells what
    // the module holds now.
    ZelResult WriteModule();
    // Reads the module's configuration into a copy and lists how it differs from this device,
    // which stays byte for byte as it is.
    ZelResult CompareWithModule(std::vector<ZelDifference>& differences);
    // A complete, verified read: the block (its transfer fields cleared) and the signal records
    // the image holds replace this device's.
    void TakeOver(const CZelModuleImage& image);
    // What a write sends: the block (transfer fields cleared), the signal records, the task list's
    // frames and entries, and the module checksum of this configuration.
    CZelWriteImage WriteImage();
    // Ends the session, then stops the channel: done when closed.
    ZelResult CloseChannel();
    // The live tick's time for decoding, so that a flood of frames cannot freeze the window.
    static constexpr uint32_t kLiveBudgetMs = 20;
    // Decodes every frame waiting on the channel into the signals and the live sink, for at most
    // budgetMs; frames still waiting then are read without decoding (the live sink's raw side
    // still gets them) and counted as dropped, so the next call starts with fresh frames. -1 without channel, 0 when not bus-on, else 1.
    int Receive(uint32_t budgetMs = kLiveBudgetMs);
    // Frames lost since the channel was opened: left behind by the time budget, or lost by the
    // driver because its queue was full. A lower bound while DroppedOverruns is not 0.
    uint64_t DroppedFrames() const;
    // Overruns since the channel was opened that the driver only marked, without telling how many
    // frames each lost (each counts one dropped frame).
    uint64_t DroppedOverruns() const;
    // The dropped frames for the user, the words after the number: "12 frames dropped", or
    // "at least 12 frames dropped (3 overruns)" where the driver only marked some of its losses.
    std::string DroppedText(const std::string& words) const;
    // Frames read and decoded by Receive since the channel was opened.
    uint64_t DecodedFrames() const { return m_decodedFrames; }
    // The driver's text when the live reading found the started channel's interface down or
    // gone; empty while the channel works.
    std::string LostChannelText() const;
    // Decodes every waiting frame without dropping any (up to maxFrames): the number decoded,
    // -1 without channel or when the channel cannot be read.
    int ReceiveWaiting(uint32_t maxFrames);
    // Decodes one received standard data frame into the signals registered under its identifier;
    // every frame reaches the live sink's raw side.
    void DecodeFrame(const CanRxFrame& frame);
    // Where every decoded frame goes besides the signals; none by default. A new sink starts
    // the frame clock over.
    void SetLiveSink(ILiveFrameSink* sink);
    ILiveFrameSink* LiveSink() const { return m_liveSink; }
    // Recalculates and writes the DBC file of the device for the module at the CCP station
    // address (its service block's): 0 written, -1 failed.
    // A file that cannot be written leaves why in reason, when given.
    int ExportDbc(const std::string& path, uint16_t stationAddress, std::string* reason = nullptr);

    // Device file section; -1 empty path is the collection's, -2 empty or missing section, 0 no
    // Name or Desc, -3 element failure; why a read failed is the error text.
    int ReadSection(const CPrivateProfile& profile, const std::string& section, bool withSystem,
                    uint32_t signalCapacity);
    int WriteSection(CPrivateProfile& profile, const std::string& section, bool withSystem) const;

    // The device's own settings as they are held, byte for byte; the signals are separate.
    struct Settings {
        uint32_t reserved = 0;
        ByteImage<kNameWidth> name;
        ByteImage<kCanChannelWidth> canChannel;
        CZelConfigBlock block;
        int32_t frequencyHz = 0;
        bool operator==(const Settings&) const = default;
    };
    Settings HeldSettings() const;
    // Puts settings back (another channel name closes the open channel first) and recalculates.
    void RestoreSettings(const Settings& settings);

private:
    int BuildTaskList();
    // The frame to the live sink's raw side: its seconds on the frame clock (0 without a sink).
    double HandRawFrame(const CanRxFrame& frame);
    // A section that cannot be read: the reason into the error text and the report; the result.
    int Refuse(const std::string& reason, int result);
    // The refusal of an operation that needs a connection this device does not have.
    ZelResult NotConnected(const char* operation) const;
    ZelResult ReadAndCompareModuleChecksum(CCcpZelCan& session);
    void CompareWithModuleChecksum(uint16_t checksum);
    // After a failed write: the parameter state from the module, if it still answers.
    void RecheckAfterFailedWrite(CCcpZelCan& session);

    uint32_t m_reserved = 0;
    ByteImage<kNameWidth> m_name;
    ByteImage<kCanChannelWidth> m_canChannel;
    CZelConfigBlock m_block;
    int32_t m_frequencyHz = kDefaultFrequencyHz;
    std::unique_ptr<CZelTaskList> m_taskList;
    // Result of the last task list build; negative when the list is only partly built.
    int m_taskListBuilt = 0;
    uint32_t m_index = 0;
    CZelSignals m_signals;
    uint16_t m_kind = kUserKind;
    CCanChannel* m_channel = nullptr;
    // The session this device connected and its connection then: another connect ends ours.
    CCcpZelCan* m_session = nullptr;
    uint64_t m_sessionConnection = 0;
    uint16_t m_savedChecksum = 0;
    uint16_t m_configurationChecksum = 0;
    uint16_t m_moduleChecksum = 0;
    bool m_parametersEqual = false;
    bool m_modified = true;
    CZelCanIdTable m_canIdTable;
    double m_busLoad = 0.0;
    double m_frameFrequency = 0.0;
    bool m_busLoadKnown = true;
    ILiveFrameSink* m_liveSink = nullptr;
    CFrameClock m_frameClock;
    uint64_t m_decodedFrames = 0;
    uint64_t m_skippedFrames = 0;
    uint64_t m_driverLostAtOpen = 0;
    uint64_t m_driverOverrunsAtOpen = 0;
};
